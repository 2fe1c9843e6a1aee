#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "pgn/diagnose.h"
#include "pgn/pape.h"
#include "tests/pgn/composed_diagnosis.h"

namespace {

constexpr short kE2 = 12, kE4 = 28, kE5 = 36, kD4 = 27, kF3 = 21, kC6 = 42, kE7 = 52, kG8 = 62, kF8 = 61;

// Holds a game's text for as long as the engine reads it.
struct Game {
    std::string text;
    ParseAndPlayEngine engine;
    explicit Game(const char* movetext) : text(movetext) { engine.Reset(text.data()); }
};

struct CountCase {
    const char* text;
    int count;
    short code;
    const char* findError;  // the engine's own message, counts as they are
    const char* diagnosis;  // the window's message, full moves
};

const CountCase kCountCases[] = {
    {"1. e4 e5 2. Nf3 Nc6 1-0", 5, 0, nullptr, nullptr},
    {"1. e4 e5 2. Nf3", 3, 1, "No game result at move 3", "No game result at move 2"},
    {"1. e4 e5 3. Nf3 1-0", 2, 2, "Bad move number at move 2", "Bad move number at move 1"},
    {"1. e4 e5 1-0 2. d4", 3, 3, "Moves after game over at move 3", "Moves after game over at move 2"},
    {"1. e4 {comment} 1... e5 2. Nf3 *", 4, 0, nullptr, nullptr},
    {"1-0", 1, 0, nullptr, nullptr},
    {"", 0, 1, "No game result at move 0", "No game result at move 0"},
    {"{Opening remark} 1. e4 e5 *", 3, 0, nullptr, nullptr},
    {"1. e4 e5 2. Ke3 Nc6 1-0", 5, 0, "White's move 2 illegal", "White's move 2 illegal"},
    {"1. e4 Ke7 2. d4 1-0", 4, 0, "Black's move 1 illegal", "Black's move 1 illegal"},
    // Black castling written with zeros is a move, not a move number.
    {"1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. 0-0 0-0 5. d3 d6 1/2-1/2", 11, 0, nullptr, nullptr},
    {"1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. O-O 4... O-O *", 9, 0, nullptr, nullptr},
    // A shape error is found before any move is tried.
    {"1. Ke2 e5 2.", 2, 1, "No game result at move 2", "No game result at move 1"},
};

TEST(Replay, CountsMovesAndDiagnoses) {
    for (const auto& c : kCountCases) {
        SCOPED_TRACE(c.text);
        Game g(c.text);
        short code = -1;
        EXPECT_EQ(g.engine.CountMoves(&code), c.count);
        EXPECT_EQ(code, c.code);

        g.engine.Reset();
        const char* found = g.engine.FindError();
        if (c.findError)
            EXPECT_STREQ(found, c.findError);
        else
            EXPECT_EQ(found, nullptr) << found;

        g.engine.Reset();
        char text[80] = "stale";
        const char* d = DiagnoseGame(g.engine, text, sizeof text);
        if (c.diagnosis) {
            EXPECT_EQ(d, text);
            EXPECT_STREQ(d, c.diagnosis);
        } else {
            EXPECT_EQ(d, nullptr) << d;
            EXPECT_STREQ(text, "");
        }
        // Restarted on the same game.
        EXPECT_STREQ(g.engine.GetCurtok(), "Start");
        EXPECT_EQ(board[kE4], EMPTY);
        EXPECT_EQ(board[kE2], PAWN);
    }
}

// What a reset leaves that later calls can see.
struct Restarted {
    std::string tokens, comment, current;
    short board[64], color[64];
    explicit Restarted(ParseAndPlayEngine& e)
        : tokens(e.tokbuf.data(), std::strlen(e.pGame ? e.pGame : "") + 1),
          comment(e.comment),
          current(e.curtok ? e.curtok : "(none)") {
        std::memcpy(board, ::board, sizeof board);
        std::memcpy(color, ::color, sizeof color);
    }
    bool operator==(const Restarted& o) const {
        return tokens == o.tokens && comment == o.comment && current == o.current &&
               std::memcmp(board, o.board, sizeof board) == 0 && std::memcmp(color, o.color, sizeof color) == 0;
    }
};

// Games cut, doubled and sprinkled with comments, numbers and results:
// the one-pass diagnosis must agree with counting and then replaying, and
// leave the engine as a reset does.
TEST(Replay, DiagnosisAgreesWithCountingAndReplaying) {
    // Longer than the one-byte steps from token to token reach.
    const std::string longComment = "{" + std::string(300, 'c') + "}";
    const std::string longVariation = "(" + std::string(300, 'v') + ")";
    const char* moves[] = {"1.",  "e4",  "e5",  "2.",  "Nf3", "Nc6", "3.", "Bb5",  "a6",  "4.", "Ba4",
                           "Nf6", "5.",  "O-O", "Be7", "6.",  "Re1", "b5", "7.",   "Bb3", "d6", "8.",
                           "c3",  "O-O", "9.",  "h3",  "Nb8", "10.", "d4", "Nbd7", "1-0"};
    const char* extras[] = {"{c}",
                            "{",
                            "}",
                            "(1. d4 {x)} d5)",
                            "(",
                            ")",
                            ";x\n",
                            "$1",
                            "$",
                            "1-0",
                            "0-1",
                            "*",
                            "1/2-1/2",
                            "1/2",
                            "0-0",
                            "e8=Q",
                            "1-0=Q",
                            ".",
                            "...",
                            "+",
                            "#",
                            "!?",
                            "\n",
                            "\r",
                            "\t",
                            "\v",
                            "5",
                            "12",
                            "-3",
                            "+2",
                            "99999999999",
                            "4...",
                            "Nf3+",
                            "{[%clk 0:00:59]}",
                            "\n[",
                            "",
                            "1",
                            "2",
                            "3",
                            "$7\tNf3",
                            "$3\rd4",
                            "(a {b} (c) ;d\n)",
                            "(a {b",
                            ";",
                            "e4{x}",
                            "{a}{b}",
                            "$1$2",
                            longComment.c_str(),
                            longVariation.c_str()};
    std::mt19937 rng(20261222);
    ParseAndPlayEngine engine;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        size_t n = sizeof moves / sizeof moves[0];
        size_t stop = rng() % 4 == 0 ? rng() % n : n;
        for (size_t i = 0; i < stop; ++i) {
            unsigned roll = rng() % 24;
            if (roll == 0) continue;
            if (roll == 1) text += extras[rng() % (sizeof extras / sizeof extras[0])];
            if (roll == 2) text += moves[rng() % n];
            text += moves[i];
            if (roll == 3) text += extras[rng() % (sizeof extras / sizeof extras[0])];
            if (rng() % 16) text += ' ';
        }
        SCOPED_TRACE(text);
        engine.Reset(text.data());
        std::string expected = ComposedDiagnosis(engine);
        engine.Reset();
        Restarted fresh(engine);
        char diagnosis[80];
        const char* d = DiagnoseGame(engine, diagnosis, sizeof diagnosis);
        ASSERT_EQ(d ? d : "", expected);
        ASSERT_TRUE(Restarted(engine) == fresh);
        // And the next replay finds what a fresh one finds.
        int after = engine.SetPositionToMove(8);
        engine.Reset();
        ASSERT_EQ(after, engine.SetPositionToMove(8));
    }
}

TEST(Replay, PlaysToAPositionAfterAReset) {
    Game g("1. e4 e5 2. Nf3 Nc6 1-0");
    short code;
    ASSERT_EQ(g.engine.CountMoves(&code), 5);
    // The counted stream is used up, and CountMoves left movenum at 1.
    EXPECT_EQ(g.engine.SetPositionToMove(4), 1);
    g.engine.Reset();
    EXPECT_EQ(g.engine.SetPositionToMove(4), 0);
    EXPECT_EQ(board[kF3], KNIGHT);
    EXPECT_EQ(color[kF3], WHITE);
    EXPECT_EQ(board[kC6], KNIGHT);
    EXPECT_EQ(color[kC6], BLACK);
    EXPECT_STREQ(g.engine.GetCurtok(), "Nc6");
    EXPECT_EQ(sideToMove, WHITE);
}

TEST(Replay, GoesBackByReplayingFromTheStart) {
    Game g("1. e4 e5 2. d4 exd4 *");
    EXPECT_EQ(g.engine.SetPositionToMove(4), 0);
    EXPECT_EQ(board[kD4], PAWN);
    EXPECT_EQ(color[kD4], BLACK);
    EXPECT_EQ(g.engine.SetPositionToMove(1), 0);
    EXPECT_EQ(board[kE4], PAWN);
    EXPECT_EQ(board[kD4], EMPTY);
    EXPECT_EQ(board[kE7], PAWN);
    EXPECT_STREQ(g.engine.GetCurtok(), "e4");
    EXPECT_EQ(g.engine.SetPositionToMove(0), 0);
    EXPECT_EQ(board[kE4], EMPTY);
    EXPECT_STREQ(g.engine.GetCurtok(), "Start");
    // The same target twice replays from the start both times.
    EXPECT_EQ(g.engine.SetPositionToMove(3), 0);
    EXPECT_EQ(g.engine.SetPositionToMove(3), 0);
    EXPECT_EQ(board[kD4], PAWN);
    EXPECT_EQ(color[kD4], WHITE);
    EXPECT_EQ(sideToMove, BLACK);
}

TEST(Replay, ContinuesPastAFailedMove) {
    Game g("1. e4 Ke7 2. e5 *");
    EXPECT_EQ(g.engine.SetPositionToMove(4), 2);
    EXPECT_STREQ(g.engine.GetCurtok(), "Ke7");
    EXPECT_EQ(board[kE4], PAWN);
    EXPECT_EQ(board[kE7], PAWN);
    // The failed move counts as delivered, and Black is still to move, so
    // White's next token is played as Black's.
    EXPECT_EQ(g.engine.SetPositionToMove(3), 0);
    EXPECT_EQ(board[kE5], PAWN);
    EXPECT_EQ(color[kE5], BLACK);
    EXPECT_EQ(board[kE7], EMPTY);
    EXPECT_STREQ(g.engine.GetCurtok(), "e5");
}

TEST(Replay, ResultTokenStaysCurrent) {
    Game g("1. e4 e5 1-0");
    EXPECT_EQ(g.engine.SetPositionToMove(5), 3);
    EXPECT_STREQ(g.engine.GetNextMove(), "1-0");
    EXPECT_STREQ(g.engine.GetNextMove(), "1-0");
    Game none("1. e4");
    EXPECT_EQ(none.engine.SetPositionToMove(2), 2);
    EXPECT_EQ(none.engine.GetNextMove(), nullptr);
}

TEST(Replay, GetNextMoveSkipsOnlyDigitRuns) {
    Game g("1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. 0-0 0-0 5. d3 *");
    const char* expected[] = {"e4", "e5", "Nf3", "Nf6", "Bc4", "Bc5", "0-0", "0-0", "d3", "*", "*"};
    for (const char* move : expected) {
        char* got = g.engine.GetNextMove();
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, move);
        if (!g.engine.PTermToken(got)) {
            EXPECT_EQ(g.engine.MakeMove(got), 1) << move;
        }
    }
    EXPECT_EQ(board[kG8], KING);
    EXPECT_EQ(board[kF8], ROOK);
    EXPECT_EQ(g.engine.movenum, 10);
}

TEST(Replay, ExplainsEachCode) {
    ParseAndPlayEngine engine;
    const std::pair<short, const char*> cases[] = {
        {0, "No error"},
        {1, "No game result"},
        {2, "Bad move number"},
        {3, "Moves after game over"},
        {4, "Bad argument to ExplainError"},
        {7, "Bad argument to ExplainError"},
        {-1, "Bad argument to ExplainError"},
        {-32768, "Bad argument to ExplainError"},
    };
    for (const auto& [code, text] : cases) EXPECT_STREQ(engine.ExplainError(code), text) << code;
}

TEST(Replay, NullMovetextIsAnEmptyGame) {
    ParseAndPlayEngine engine;
    engine.Reset(nullptr);
    EXPECT_EQ(engine.curtok, nullptr);
    char text[80];
    EXPECT_STREQ(DiagnoseGame(engine, text, sizeof text), "No game result at move 0");
}

// Memory that runs out for a game's work buffers: the engine says so and
// holds only what it can replay safely; the next game clears it.
TEST(Replay, OutOfMemoryIsSaidAndSafe) {
    const std::string big = "1. e4 {" + std::string(5000, 'c') + "} e5 2. Nf3 *";
    std::string small = "1. d4 d5 *";
    struct Case {
        size_t limit;
        bool copy;     // the work copy fits
        bool comment;  // the comment after e4 fits (lifted, it needs twice its size)
    };
    const Case cases[] = {{100, false, false}, {6000, true, false}, {20000, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        std::string text = big;
        ParseAndPlayEngine engine;
        engine.SetMemoryLimit(c.limit);
        engine.Reset(text.data());
        EXPECT_EQ(engine.OutOfMemory(), !c.copy);
        char diagnosis[80];
        // The diagnosis lifts no comment; it is null when the copy failed.
        EXPECT_EQ(DiagnoseGame(engine, diagnosis, sizeof diagnosis), nullptr);
        EXPECT_EQ(engine.OutOfMemory(), !c.copy);
        short code = 0;
        int count = engine.CountMoves(&code);
        EXPECT_EQ(engine.OutOfMemory(), !c.comment);
        // Cut where memory ran out: nothing is counted or played past it.
        EXPECT_EQ(count, c.comment ? 4 : c.copy ? 1 : 0);
        engine.Reset();
        EXPECT_EQ(engine.SetPositionToMove(3), c.comment ? 0 : c.copy ? 2 : 1);
        engine.Reset(small.data());
        EXPECT_FALSE(engine.OutOfMemory());
        EXPECT_EQ(DiagnoseGame(engine, diagnosis, sizeof diagnosis), nullptr);
        EXPECT_EQ(engine.SetPositionToMove(2), 0);
    }
}

// Knights out and back: more half-moves than a 16-bit counter holds.
TEST(Replay, LongGameDoesNotWrap) {
    std::string text;
    const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    const int halfMoves = 40000;
    for (int h = 0; h < halfMoves; ++h) {
        if (h % 2 == 0) text += std::to_string(h / 2 + 1) + ". ";
        text += cycle[h % 4];
        text += ' ';
    }
    text += "1/2-1/2";
    Game g(text.c_str());
    short code;
    EXPECT_EQ(g.engine.CountMoves(&code), halfMoves + 1);
    EXPECT_EQ(code, 0);
    g.engine.Reset();
    EXPECT_EQ(g.engine.SetPositionToMove(halfMoves - 1), 0);
    EXPECT_EQ(board[kF3], EMPTY);
    EXPECT_EQ(board[kG8], EMPTY);
    char message[80];
    EXPECT_EQ(DiagnoseGame(g.engine, message, sizeof message), nullptr);
}

}  // namespace
