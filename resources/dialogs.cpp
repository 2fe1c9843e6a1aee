#include "resources/dialogs.h"

#include "version.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

using K = DialogItemKind;

const DialogItem AboutItems[] = {
    {K::PushButton, 1, 113, 6, 24, 14, "OK"},
    {K::Icon, -1, 20, 6, 16, 16, "IDI_ZelApp"},
    {K::TextCentre, -1, 42, 25, 72, 8, "Kavrin " KAVRIN_VERSION},
    {K::TextCentreBorder, -1, 7, 39, 141, 19, "Reads chess games in Portable Game Notation (.pgn) format."},
    {K::TextCentre, -1, 10, 65, 138, 28,
     "Written by the Kavrin developers.\n"
     "Free to copy and pass on;\n"
     "no fee may be charged for it."},
    {K::TextRight, -1, 4, 185, 145, 9, "Matthew 25:35-36"},
    {K::TextCentre, -1, 7, 111, 138, 8, "please help those in need:"},
    {K::TextCentre, -1, 7, 94, 140, 8, "________________________"},
    // One clause a line; each fits the 144-unit width.
    {K::TextLeft, -1, 15, 129, 144, 8, "I was hungry, and you fed me;"},
    {K::TextLeft, -1, 15, 138, 144, 8, "I was thirsty, you gave me water;"},
    {K::TextLeft, -1, 15, 147, 144, 8, "I was a stranger, you took me in;"},
    {K::TextLeft, -1, 15, 156, 144, 8, "I had no clothes, you clothed me;"},
    {K::TextLeft, -1, 15, 165, 144, 8, "I was sick, and you looked after me;"},
    {K::TextLeft, -1, 15, 174, 144, 8, "I was in prison, and you came to me."},
};

// The Help box's one button carries the Cancel id (2), so Escape and the
// button close it alike. The keys added to the first ones have lines of
// their own, two for the window, two for the Go menu and one for the
// list and Escape, and the View menu two, before the empty one.
const DialogItem HelpItems[] = {
    {K::PushButton, 2, 101, 102, 24, 14, "OK"},
    {K::TextLeft, -1, 10, 15, 205, 8, "Use the following keys to navigate through PGN files:"},
    {K::TextLeft, -1, 10, 23, 205, 8, "<up>, <down>, <left>, <right>, <enter>, \"T\" and \"R\"."},
    {K::TextLeft, -1, 10, 31, 205, 8, "<home>, <end>, <page up>, <page down>, the wheel"},
    {K::TextLeft, -1, 10, 39, 205, 8, "over the board, and <ctrl>+\"C\" to copy selected text."},
    {K::TextLeft, -1, 10, 47, 205, 8, "<ctrl>+\"G\" to go to a game or find a name, <F3> to find it"},
    {K::TextLeft, -1, 10, 55, 205, 8, "again, <F4> the next faulty game; with <shift>, back."},
    {K::TextLeft, -1, 10, 63, 205, 8, "View: the game text as a list of moves (click a move"},
    {K::TextLeft, -1, 10, 71, 205, 8, "to go there) or as the file writes it."},
    {K::TextLeft, -1, 10, 79, 205, 8, "<ctrl>+\"L\" the list of games; <esc> stops a search."},
    {K::TextLeft, -1, 10, 87, 205, 8, ""},
};

}  // namespace

const DialogTemplate AboutDialogTemplate = {
    "AboutDialog", "About Kavrin", 71, 25, 155, 196, true, AboutItems, static_cast<int>(std::size(AboutItems)),
};

const DialogTemplate HelpDialogTemplate = {
    "HelpDialog", "Kavrin Help", 18, 18, 225, 120, false, HelpItems, static_cast<int>(std::size(HelpItems)),
};

const DialogTemplate* FindDialogTemplate(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const DialogTemplate* t : {&AboutDialogTemplate, &HelpDialogTemplate}) {
        if (std::strcmp(name, t->name) == 0) {
            return t;
        }
    }
    return nullptr;
}
