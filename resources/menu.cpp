#include "resources/menu.h"

#include <cstring>
#include <iterator>

namespace {

const MenuItemTemplate kFileItems[] = {
    {"&Open...", 102},
    {"&Save As...", 113},
    {nullptr, 0},
    {"E&xit", 101},
};

const MenuItemTemplate kHelpItems[] = {
    {"&Help...", 111},
    {"&Find Errors...", 110},
    {"&About...", 103},
};

const MenuPopupTemplate kPopups[] = {
    {"&File", kFileItems, static_cast<int>(std::size(kFileItems))},
    {"&Help", kHelpItems, static_cast<int>(std::size(kHelpItems))},
};

// Keypad Enter counts as Return; both cases of a letter have an entry.
// Home, End, Page Up, Page Down and Ctrl+C come beside the first keys.
const AccelEntry kAccels[] = {
    {AccelKind::VirtKey, VK_UP, 104},    {AccelKind::VirtKey, VK_DOWN, 105},   {AccelKind::VirtKey, VK_LEFT, 106},
    {AccelKind::VirtKey, VK_RIGHT, 107}, {AccelKind::VirtKey, VK_RETURN, 108}, {AccelKind::Char, 'r', 109},
    {AccelKind::Char, 'R', 109},         {AccelKind::Char, 't', 112},          {AccelKind::Char, 'T', 112},
    {AccelKind::VirtKey, VK_HOME, 114},  {AccelKind::VirtKey, VK_END, 115},    {AccelKind::VirtKey, VK_PRIOR, 116},
    {AccelKind::VirtKey, VK_NEXT, 117},  {AccelKind::CtrlKey, 'C', 118},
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
