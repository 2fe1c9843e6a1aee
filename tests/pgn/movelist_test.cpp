#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pgn/clocks.h"
#include "pgn/diagnose.h"
#include "pgn/explanation.h"
#include "pgn/movelist.h"
#include "pgn/pape.h"
#include "tests/pgn/replayed_tokens.h"

namespace {

// Black to move, full move 32.
constexpr char kBlackFirst[] = "[FEN \"3q2k1/5ppp/8/8/8/8/4QPPP/R5K1 b - - 0 32\"]\n";

// A game's movetext (and header) held for as long as the engine reads it.
struct Listed {
    std::string text, header;
    ParseAndPlayEngine engine;
    MoveList list;
    explicit Listed(const char* movetext, const char* head = "") : text(movetext), header(head) {
        engine.Reset(text.data(), header.c_str(), header.size());
        list = FormatMoveList(engine);
    }
};

// The text with "_" for each blank that must not break a line.
std::string WithKeptBlanks(const MoveList& list) {
    std::string shown = list.text;
    for (const TextRun& r : list.runs)
        if (r.keepWithPrevious && r.begin > 0 && shown[r.begin - 1] == ' ') shown[r.begin - 1] = '_';
    return shown;
}

struct FormatCase {
    const char* movetext;
    const char* header;
    const char* shown;
};

const FormatCase kFormatCases[] = {
    {"1. e4 e5 2. Nf3 Nc6 1-0", "", "1. e4 e5 2. Nf3 Nc6 1-0"},
    // Clocks alone are no comment: no "1..." and nothing shown.
    {"1. e4 {[%clk 0:24:55.5]} 1... g6 {[%clk 0:24:03.5]} 2. Nf3 {[%clk 0:25:13.7]} 1-0", "", "1. e4 g6 2. Nf3 1-0"},
    {"1. e4 {[%cal Ge2e4] [%csl Rd5][%emt 0:00:03]} e5 *", "", "1. e4 e5 *"},
    // A comment with words keeps them, and Black's move is numbered again.
    {"1. e4 {[%clk 0:10:00] Best by\n  test} 1... e5 {[%clk 0:09:58]} 2. Nf3 *", "",
     "1. e4 Best by test 1... e5 2. Nf3 *"},
    {"1. e4 ; the king's pawn\ne5 *", "", "1. e4 the king's pawn 1... e5 *"},
    // Judgements glued to their move, position NAGs after it, the rest as written.
    {"1. e4 $1 e5 $2 2. Nf3 $3 Nc6 $4 3. Bb5 $5 a6 $6 4. Ba4 $10 Nf6 $13 5. O-O $14 Be7 $15 6. Re1 $16 b5 $17 "
     "7. Bb3 $18 d6 $19 8. c3 $22 *",
     "",
     "1. e4! e5? 2. Nf3!! Nc6?? 3. Bb5!? a6?! 4. Ba4 = Nf6 \u221e 5. O-O \u2a72 Be7 \u2a71 6. Re1 \u00b1 b5 \u2213 "
     "7. Bb3 +\u2212 d6 \u2212+ 8. c3 $22 *"},
    // The file's own marks stay on the move.
    {"1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6?? 4. Qxf7# 1-0", "", "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6?? 4. Qxf7# 1-0"},
    {"1. e4 e5 (1... c5 2. Nf3 (2. c3 d5) d6) 2. Nf3 *", "", "1. e4 e5 (1... c5 2. Nf3 (2. c3 d5) d6) 2. Nf3 *"},
    {"1. e4 (1. d4 {a) b} d5 $1) e5 *", "", "1. e4 (1. d4 a) b d5!) 1... e5 *"},
    {"1. e4 (1.d4 d5 2.c4)(1.c4) 1...e5 *", "", "1. e4 (1. d4 d5 2. c4) (1. c4) 1... e5 *"},
    {"{Opening remark} 1. e4 e5 *", "", "Opening remark 1. e4 e5 *"},
    {"{only a comment}", "", "only a comment"},
    {"", "", ""},
    {"*", "", "*"},
    // An engine's figures go beside the label; its words stay.
    {"1. e4 {+0.20/15 0.073s} e5 {-8.11/24 5.0s, White wins by adjudication} *", "",
     "1. e4 e5 White wins by adjudication *"},
    {"1. e4 {book} e5 {book} *", "", "1. e4 book 1... e5 book *"},
    // Bytes as the file gives them.
    {"1. e4 {caf\xe9} e5 *", "", "1. e4 caf\xe9 1... e5 *"},
    {"32... Qe7 33. Rf1 Kh8 *", kBlackFirst, "32... Qe7 33. Rf1 Kh8 *"},
    {"32. ... Qe7 {x} 33. Rf1 *", kBlackFirst, "32... Qe7 x 33. Rf1 *"},
    // Faulty games show what the replay takes: an illegal move in place,
    // the numbers the replay counts, what follows the result as written.
    {"1. e4 e5 2. Ke3 Nc6 1-0", "", "1. e4 e5 2. Ke3 Nc6 1-0"},
    {"1. e4 e5 2. Nf3", "", "1. e4 e5 2. Nf3"},
    {"1. e4 e5 3. Nf3 Nc6 *", "", "1. e4 e5 2. Nf3 Nc6 *"},
    {"1. e4 e5 1-0 2. d4", "", "1. e4 e5 1-0 2. d4"},
    // Behind a move number the replay takes a result for White's move.
    {"1. e4 e5 2. 1-0", "", "1. e4 e5 2. 1-0"},
    // Played, a move is cut at its "=", and one cut to a result ends them.
    {"1. e4 e5 2. 1-0=Q 3. d4 *", "", "1. e4 e5 2. 1-0=Q 3. d4 *"},
    {"e4 e5 Nf3 *", "", "e4 1. e5 Nf3 *"},
    {"1. e4 {never closed e5 *", "", "1. e4 never closed e5 *"},
    {"1. e4 (1. d4 d5", "", "1. e4 (1. d4 d5)"},
    {"1. e4 (1. d4 } d5) e5 *", "", "1. e4 (1. d4 } d5) 1... e5 *"},
};

TEST(MoveList, FormatsTheMoveText) {
    for (const auto& c : kFormatCases) {
        SCOPED_TRACE(c.movetext);
        Listed g(c.movetext, c.header);
        EXPECT_EQ(g.list.text, c.shown);
        EXPECT_EQ(ListedMoves(g.list), ReplayedTokens(g.engine));
        // Runs in order, within the text, none empty.
        size_t end = 0;
        for (const TextRun& r : g.list.runs) {
            EXPECT_LE(end, r.begin);
            EXPECT_LT(r.begin, r.end);
            end = r.end;
        }
        EXPECT_LE(end, g.list.text.size());
        EXPECT_STREQ(g.engine.GetCurtok(), "Start");
    }
}

TEST(MoveList, KeepsNumbersAndGlyphsWithTheirMoves) {
    Listed g("1. e4 $1 $14 e5 (1... c5 2. Nf3) 2. Nf3 {a b} Nc6 *");
    EXPECT_EQ(WithKeptBlanks(g.list), "1._e4!_\u2a72 e5 (1..._c5 2._Nf3) 2._Nf3 a b 2..._Nc6 *");
}

TEST(MoveList, FindsEachHalfMove) {
    Listed g("{Start} 1. e4 {[%clk 0:01:00]} e5 {Black answers} (1... c5 {Sicilian}) 2. Nf3+! $14 Nc6 *");
    ASSERT_EQ(g.list.HalfMoveCount(), 4);
    const std::string& t = g.list.text;
    auto at = [&t](const char* s) { return t.find(s); };
    EXPECT_EQ(g.list.MoveBegin(1), at("e4"));
    EXPECT_EQ(g.list.MoveEnd(3), at("Nf3") + 3);
    // What stays in view with each move: its marks and the comments behind
    // it, not a variation.
    EXPECT_EQ(g.list.halfMoves[0].shownEnd, at("e4") + 2);
    EXPECT_EQ(g.list.halfMoves[1].shownEnd, at("answers") + 7);
    EXPECT_EQ(g.list.halfMoves[2].shownEnd, at("\u2a72") + std::string("\u2a72").size());
    // Clicks: the number, the move and its marks belong to the half-move;
    // comments, variations and blanks to none.
    EXPECT_EQ(g.list.HalfMoveAt(at("1.")), 1);
    EXPECT_EQ(g.list.HalfMoveAt(at("e5")), 2);
    EXPECT_EQ(g.list.HalfMoveAt(at("+!")), 3);
    EXPECT_EQ(g.list.HalfMoveAt(at("Nc6") + 2), 4);
    EXPECT_EQ(g.list.HalfMoveAt(at("Start")), 0);
    EXPECT_EQ(g.list.HalfMoveAt(at("c5")), 0);
    EXPECT_EQ(g.list.HalfMoveAt(at("Sicilian")), 0);
    EXPECT_EQ(g.list.HalfMoveAt(at("e4") + 2), 0);
    EXPECT_EQ(g.list.HalfMoveAt(t.size()), 0);
}

struct NoteCase {
    const char* comment;
    const char* clock;  // FormatClock; "" for none
    const char* eval;   // FormatEvaluation; "" for none
};

const NoteCase kNoteCases[] = {
    {"[%clk 0:24:55.5]", "0:24:55.5", ""},
    {"[%clk 1:05:00]", "1:05:00", ""},
    {" [%eval 0.17] [%clk 0:03:00] ", "0:03:00", "+0.17"},
    {"[%eval -1.5]", "", "-1.50"},
    {"[%eval 0.0]", "", "0.00"},
    {"[%eval #3]", "", "#3"},
    {"[%eval #-2]", "", "-#2"},
    {"[%eval 0.21,18]", "", "+0.21/18"},
    {"+0.20/15 0.073s", "", "+0.20/15"},
    {"0.00/31 48s", "", "0.00/31"},
    {"-M3/20 1.2s", "", "-#3/20"},
    {"-8.11/24 5.0s, White wins by adjudication", "", "-8.11/24"},
    {"Played at [%clk 0:00:09.87] in a hurry", "0:00:09.8", ""},
    // Forms that do not read whole are not taken.
    {"[%clk 0:61:00] [%eval abc] [%eval 0.5", "", ""},
    {"[%clk 12]", "", ""},
    {"book", "", ""},
    {"the score was +0.20/15", "", ""},
    {"+0.20/15x", "", ""},
};

TEST(MoveList, ReadsClocksAndEvaluations) {
    for (const auto& c : kNoteCases) {
        SCOPED_TRACE(c.comment);
        const std::string comment = c.comment;
        MoveNote note;
        ReadMoveNote(comment.data(), comment.size(), note);
        EXPECT_EQ(FormatClock(note.clock), c.clock);
        EXPECT_EQ(FormatEvaluation(note.eval), c.eval);
    }
}

TEST(MoveList, DescribesClocksAtEachPosition) {
    Listed g(
        "1. e4 {[%clk 0:03:00] [%eval 0.17]} 1... c5 {[%clk 0:02:59.5]} 2. Nf3 {[%eval 0.2]} "
        "2... d6 {[%clk 0:02:50] [%eval #-2]} 3. d4 {a comment} *");
    const char* kShown[] = {
        "",
        "White 0:03:00  +0.17",
        "White 0:03:00  Black 0:02:59.5",
        "White 0:03:00  Black 0:02:59.5  +0.20",
        "White 0:03:00  Black 0:02:50  -#2",
        "White 0:03:00  Black 0:02:50",
    };
    for (int p = 0; p <= 5; ++p) EXPECT_EQ(g.list.DescribeNotes(p), kShown[p]) << p;
    EXPECT_EQ(Listed("1. e4 {x} e5 *").list.DescribeNotes(1), "");
    // Black moving first: half-move 1 is Black's.
    EXPECT_EQ(Listed("32... Qe7 {[%clk 0:01:00]} 33. Rf1 {[%clk 0:02:00]} *", kBlackFirst).list.DescribeNotes(2),
              "White 0:02:00  Black 0:01:00");
}

}  // namespace

namespace {

struct ExplainCase {
    const char* movetext;
    const char* said;
};

const ExplainCase kExplainCases[] = {
    {"1. e4 e5 2. Nf3 Nc6 1-0", ""},
    {"1. e4 e5 2. Ke3 Nc6 1-0", "Ke3 names no legal move; the king on e1 cannot go to e3"},
    {"1. d4 Nf6 2. c4 e6 3. Nc3 d5 4. Bg5 Nd7 *", "Nd7 names two legal moves: Nbd7 and Nfd7"},
    {"1. e4 e5 2. Nf3 d6 3. Ne5 *", "Ne5 names no legal move; it could mean Nxe5"},
    {"1. e4 e5 3. Nf3 1-0", "\"3\" on line 3 of the game stands where the number of move 2 belongs"},
    {"1. e4 e5\n2. Nf3",
     "The moves end with \"Nf3\" on line 4 of the game, and no result follows: 1-0, 0-1, "
     "1/2-1/2 or *"},
    {"", "The game has no moves and no result: 1-0, 0-1, 1/2-1/2 or *"},
    {"1. e4 e5 1-0 2. d4", "\"2\" on line 3 of the game follows the result, which ends the game"},
};

TEST(Explanation, SaysWhyTheDiagnosisHolds) {
    for (const auto& c : kExplainCases) {
        SCOPED_TRACE(c.movetext);
        const std::string header = "[Event \"E\"]\n\n";
        std::string game = header + c.movetext;
        ParseAndPlayEngine engine;
        engine.Reset(game.data() + header.size(), game.data(), header.size());
        const Diagnosis d = DiagnoseGame(engine);
        EXPECT_EQ(ExplainDiagnosis(engine, d, game.data(), game.size(), header.size()), c.said);
        EXPECT_STREQ(engine.GetCurtok(), "Start");
    }
}

}  // namespace
