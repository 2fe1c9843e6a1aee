// A menu bar and an accelerator table described as data, as resource
// scripts give them. The platform layer builds the menu from it and
// translates keys through the table.
#pragma once

struct MenuPopupTemplate;

struct MenuItemTemplate {
    const char* text;  // null for a separator
    // For a submenu, the number that names it to the window's menu calls.
    int command;
    // The accelerator as the menu names it beside the text ("Ctrl+G");
    // null for none. Only a hint: the accelerator table does the work.
    const char* keys;
    // The items of a submenu; null for a command.
    const MenuPopupTemplate* popup = nullptr;
};

struct MenuPopupTemplate {
    const char* text;
    const MenuItemTemplate* items;
    int itemCount;
};

struct MenuTemplate {
    const char* name;
    const MenuPopupTemplate* popups;
    int popupCount;
};

// Virtual keys an accelerator can name; a letter's is its capital ('C').
enum : int {
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_F3 = 0x72,
    VK_F4 = 0x73,
};

enum class AccelKind {
    VirtKey,       // key is a VK_ code; matches only without Shift, Ctrl or Alt
    CtrlKey,       // key is a VK_ code pressed with Ctrl and no other modifier
    ShiftKey,      // key is a VK_ code pressed with Shift and no other modifier
    CtrlShiftKey,  // key is a VK_ code pressed with Ctrl and Shift and no other
    Char,          // key is the character typed, case and all
};

struct AccelEntry {
    AccelKind kind;
    int key;
    int command;
};

struct AccelTable {
    const char* name;
    const AccelEntry* entries;
    int entryCount;
};
