// The menu bar and the accelerator table as data.
#pragma once

#include "platform/menutemplate.h"

extern const MenuTemplate ZelMenuTemplate;
extern const AccelTable ZelAccelTable;

// The menu with that resource name ("ZelMenu"), or null.
const MenuTemplate* FindMenuTemplate(const char* name);
// The accelerator table with that resource name ("ACCELTABLE"), or null.
const AccelTable* FindAccelTable(const char* name);
