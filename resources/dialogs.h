// The About and Help boxes as data, in dialog units and resource order.
#pragma once

#include "platform/dialogtemplate.h"

extern const DialogTemplate AboutDialogTemplate;
extern const DialogTemplate HelpDialogTemplate;

// The box with that resource name ("AboutDialog", "HelpDialog"), or null.
const DialogTemplate* FindDialogTemplate(const char* name);
