// A dialog box described as data: positions and sizes in dialog units,
// as resource scripts give them. The platform layer builds the box from it.
#pragma once

enum class DialogItemKind {
    PushButton,  // tab stop; closes the box with its id as the result
    Icon,        // text names the icon resource
    TextLeft,
    TextCentre,
    TextCentreBorder,
    TextRight,
};

struct DialogItem {
    DialogItemKind kind;
    int id;
    int x, y, w, h;
    const char* text;
};

struct DialogTemplate {
    const char* name;
    const char* caption;
    int x, y, w, h;
    bool sizable;
    const DialogItem* items;
    int itemCount;
};
