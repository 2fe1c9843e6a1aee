#include "resources/menu.h"

#include <cstring>
#include <iterator>

namespace {

// The window fills it with the files last opened, before Clear List.
const MenuItemTemplate kRecentItems[] = {
    {"Clear List", 144, nullptr},
};
const MenuPopupTemplate kRecentPopup = {"Open &Recent", kRecentItems, static_cast<int>(std::size(kRecentItems))};

const MenuItemTemplate kFileItems[] = {
    {"&Open...", 102, "Ctrl+O"},
    {"Open &Recent", 143, nullptr, &kRecentPopup},
    {"Re&load", 160, nullptr},
    {"Save &As...", 113, "Ctrl+Shift+S"},
    {nullptr, 0, nullptr},
    {"E&xit", 101, "Ctrl+Q"},
};

const MenuItemTemplate kEditItems[] = {
    {"&Copy", 118, "Ctrl+C"},
    {"Copy &Position", 140, "Ctrl+Shift+C"},
    {"Copy &Game", 141, nullptr},
};

// A pair of which one is checked: the game text as a move list or as the
// file writes it; then the choice of the pieces' drawing.
const MenuItemTemplate kViewItems[] = {
    {"&Formatted Game Text", 130, nullptr},
    {"Game Text as &Written", 131, nullptr},
    {nullptr, 0, nullptr},
    {"Classic Pieces", 142, nullptr},
};

const MenuItemTemplate kGoItems[] = {
    {"Go to &Game...", 119, "Ctrl+G"},   {"Game &List...", 161, "Ctrl+L"},    {"Find &Next", 120, "F3"},
    {"Find &Previous", 121, "Shift+F3"}, {nullptr, 0, nullptr},
    {"Next &Faulty Game", 122, "F4"},    {"Previous Faulty Game", 123, "Shift+F4"},
};

const MenuItemTemplate kHelpItems[] = {
    {"&Help...", 111, nullptr},
    {"&Find Errors...", 110, nullptr},
    {"&About...", 103, nullptr},
};

const MenuPopupTemplate kPopups[] = {
    {"&File", kFileItems, static_cast<int>(std::size(kFileItems))},
    {"&Edit", kEditItems, static_cast<int>(std::size(kEditItems))},
    {"&View", kViewItems, static_cast<int>(std::size(kViewItems))},
    {"&Go", kGoItems, static_cast<int>(std::size(kGoItems))},
    {"&Help", kHelpItems, static_cast<int>(std::size(kHelpItems))},
};

// Keypad Enter counts as Return; both cases of a letter have an entry.
// Home, End, Page Up, Page Down and Ctrl+C come beside the first keys,
// then the Go menu's, then the File and Edit menus', and Escape, which stops a scan.
const AccelEntry kAccels[] = {
    {AccelKind::VirtKey, VK_UP, 104},    {AccelKind::VirtKey, VK_DOWN, 105},   {AccelKind::VirtKey, VK_LEFT, 106},
    {AccelKind::VirtKey, VK_RIGHT, 107}, {AccelKind::VirtKey, VK_RETURN, 108}, {AccelKind::Char, 'r', 109},
    {AccelKind::Char, 'R', 109},         {AccelKind::Char, 't', 112},          {AccelKind::Char, 'T', 112},
    {AccelKind::VirtKey, VK_HOME, 114},  {AccelKind::VirtKey, VK_END, 115},    {AccelKind::VirtKey, VK_PRIOR, 116},
    {AccelKind::VirtKey, VK_NEXT, 117},  {AccelKind::CtrlKey, 'C', 118},       {AccelKind::CtrlKey, 'G', 119},
    {AccelKind::VirtKey, VK_F3, 120},    {AccelKind::ShiftKey, VK_F3, 121},    {AccelKind::VirtKey, VK_F4, 122},
    {AccelKind::ShiftKey, VK_F4, 123},   {AccelKind::CtrlKey, 'L', 161},       {AccelKind::CtrlKey, 'O', 102},
    {AccelKind::CtrlShiftKey, 'S', 113}, {AccelKind::CtrlKey, 'Q', 101},       {AccelKind::CtrlShiftKey, 'C', 140},
    {AccelKind::VirtKey, VK_ESCAPE, 162},
};

}  // namespace

// Counted from the arrays, so an item added to one is never left out.
const MenuTemplate ZelMenuTemplate = {"ZelMenu", kPopups, static_cast<int>(std::size(kPopups))};
const AccelTable ZelAccelTable = {"ACCELTABLE", kAccels, static_cast<int>(std::size(kAccels))};

const MenuTemplate* FindMenuTemplate(const char* name) {
    return name && std::strcmp(name, ZelMenuTemplate.name) == 0 ? &ZelMenuTemplate : nullptr;
}

const AccelTable* FindAccelTable(const char* name) {
    return name && std::strcmp(name, ZelAccelTable.name) == 0 ? &ZelAccelTable : nullptr;
}
