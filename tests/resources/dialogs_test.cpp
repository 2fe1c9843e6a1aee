/*
 * Checks the About and Help dialog templates against fixed boxes, control kinds, ids and wording.
 * Controls are addressed by index, so their order in a template is part of what is fixed:
 * inserting or moving one shifts the numbers used here. The last test covers the lookup by name
 * that leads to these two templates.
 */
#include "resources/dialogs.h"

#include "version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

// A std::string makes EXPECT_EQ compare characters, where two char pointers would be compared by
// address. The item's text must not be null.
std::string Text(const DialogTemplate& t, int i) { return t.items[i].text; }

}  // namespace

TEST(AboutDialog, BoxAndControlsInResourceOrder) {
    const DialogTemplate& t = AboutDialogTemplate;
    EXPECT_STREQ(t.name, "AboutDialog");
    EXPECT_STREQ(t.caption, "About Kavrin");
    EXPECT_EQ(t.x, 71);
    EXPECT_EQ(t.y, 25);
    EXPECT_EQ(t.w, 155);
    EXPECT_EQ(t.h, 196);
    EXPECT_TRUE(t.sizable);
    ASSERT_EQ(t.itemCount, 14);

    // Kinds of the first eight items; the six after them, 8 to 13, are the lines of the passage
    // and must be TextLeft.
    const DialogItemKind kinds[] = {DialogItemKind::PushButton, DialogItemKind::Icon,
                                    DialogItemKind::TextCentre, DialogItemKind::TextCentreBorder,
                                    DialogItemKind::TextCentre, DialogItemKind::TextRight,
                                    DialogItemKind::TextCentre, DialogItemKind::TextCentre};
    for (int i = 0; i < t.itemCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.items[i].kind, i < 8 ? kinds[i] : DialogItemKind::TextLeft);
        // Only the button carries an id of its own, 1, which is IDOK in Windows; the rest share
        // -1.
        EXPECT_EQ(t.items[i].id, i == 0 ? 1 : -1);
        ASSERT_NE(t.items[i].text, nullptr);
    }

    EXPECT_EQ(Text(t, 0), "OK");
    EXPECT_EQ(Text(t, 1), "IDI_ZelApp");
    // The version is joined in from its macro, so a new version needs no change here.
    EXPECT_EQ(Text(t, 2), "Kavrin " KAVRIN_VERSION);
    EXPECT_EQ(Text(t, 3), "Reads chess games in Portable Game Notation (.pgn) format.");
    EXPECT_EQ(Text(t, 6), "please help those in need:");
    EXPECT_EQ(Text(t, 7), std::string(24, '_'));

    const DialogItem& ok = t.items[0];
    // The outer parentheses keep the preprocessor from splitting the braced lists at their commas
    // into extra macro arguments.
    EXPECT_EQ((std::array{ok.x, ok.y, ok.w, ok.h}), (std::array{113, 6, 24, 14}));
    const DialogItem& reference = t.items[5];
    EXPECT_EQ((std::array{reference.x, reference.y, reference.w, reference.h}), (std::array{4, 185, 145, 9}));
    EXPECT_FALSE(Text(t, 5).empty());
    const DialogItem& credit = t.items[4];
    EXPECT_EQ((std::array{credit.x, credit.y, credit.w, credit.h}), (std::array{10, 65, 138, 28}));
    const std::string creditText = Text(t, 4);
    EXPECT_EQ(std::count(creditText.begin(), creditText.end(), '\n'), 2) << creditText;
}

TEST(AboutDialog, PassageHasSixClausesThatFitTheirLines) {
    const DialogTemplate& t = AboutDialogTemplate;
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const DialogItem& line = t.items[8 + k];
        EXPECT_EQ(line.x, 15);
        EXPECT_EQ(line.y, 129 + 9 * k);
        EXPECT_EQ(line.w, 144);
        EXPECT_EQ(line.h, 8);
        const std::string text = line.text;
        // The system font averages four dialog units a character.
        EXPECT_GT(text.size(), 0u);
        // A width of 144 units at 4 a character has room for 144 / 4 = 36.
        EXPECT_LE(text.size(), 36u) << text;
    }
}

TEST(HelpDialog, BoxAndControls) {
    const DialogTemplate& t = HelpDialogTemplate;
    EXPECT_STREQ(t.name, "HelpDialog");
    EXPECT_STREQ(t.caption, "Kavrin Help");
    // Seven lines taller than the first box, for the keys and the View menu
    // added since.
    EXPECT_EQ((std::array{t.x, t.y, t.w, t.h}), (std::array{18, 18, 225, 120}));
    EXPECT_FALSE(t.sizable);
    ASSERT_EQ(t.itemCount, 11);

    const DialogItem& ok = t.items[0];
    EXPECT_EQ(ok.kind, DialogItemKind::PushButton);
    EXPECT_EQ(ok.id, 2);  // the Cancel id, yet it closes the box like OK
    EXPECT_EQ((std::array{ok.x, ok.y, ok.w, ok.h}), (std::array{101, 102, 24, 14}));
    EXPECT_EQ(Text(t, 0), "OK");

    // Entry k belongs to item k + 1, as item 0 is the button. A change to the help text must be
    // made both here and in the template.
    const char* lines[] = {"Use the following keys to navigate through PGN files:",
                           "<up>, <down>, <left>, <right>, <enter>, \"T\" and \"R\".",
                           "<home>, <end>, <page up>, <page down>, the wheel",
                           "over the board, and <ctrl>+\"C\" to copy selected text.",
                           "<ctrl>+\"G\" to go to a game or find a name, <F3> to find it",
                           "again, <F4> the next faulty game; with <shift>, back.",
                           "View: the game text as a list of moves (click a move",
                           "to go there) or as the file writes it.",
                           "<ctrl>+\"L\" the list of games; <esc> stops a search.",
                           ""};
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        const DialogItem& line = t.items[1 + k];
        EXPECT_EQ(line.kind, DialogItemKind::TextLeft);
        EXPECT_EQ(line.id, -1);
        // Lines are 8 units high and 8 apart, so they touch; the tenth runs from 87 to 95, above
        // the button at 102.
        EXPECT_EQ((std::array{line.x, line.y, line.w, line.h}), (std::array{10, 15 + 8 * k, 205, 8}));
        ASSERT_NE(line.text, nullptr);
        EXPECT_STREQ(line.text, lines[k]);
    }
}

TEST(FindDialogTemplate, FindsBothBoxesByNameAndNothingElse) {
    // Addresses are compared, so the lookup must return the template itself and not a copy.
    EXPECT_EQ(FindDialogTemplate("AboutDialog"), &AboutDialogTemplate);
    EXPECT_EQ(FindDialogTemplate("HelpDialog"), &HelpDialogTemplate);
    // The match is exact: a change of case, a trailing space or a mere prefix makes it fail.
    for (const char* other : {"", "aboutdialog", "HelpDialog ", "ZelMenu", "About"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(FindDialogTemplate(other), nullptr);
    }
    EXPECT_EQ(FindDialogTemplate(nullptr), nullptr);
}
