#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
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
    int stop;               // where the replay stops
    const char* token;      // what the diagnosis is about, at its offset
};

const CountCase kCountCases[] = {
    {"1. e4 e5 2. Nf3 Nc6 1-0", 5, 0, nullptr, nullptr, 4, nullptr},
    {"1. e4 e5 2. Nf3", 3, 1, "No game result at move 3", "No game result at move 2", 3, "Nf3"},
    {"1. e4 e5 3. Nf3 1-0", 2, 2, "Bad move number at move 2", "Bad move number at move 1", 2, "3"},
    {"1. e4 e5 1-0 2. d4", 3, 3, "Moves after game over at move 3", "Moves after game over at move 2", 2, "2"},
    {"1. e4 {comment} 1... e5 2. Nf3 *", 4, 0, nullptr, nullptr, 3, nullptr},
    {"1-0", 1, 0, nullptr, nullptr, 0, nullptr},
    {"", 0, 1, "No game result at move 0", "No game result at move 0", 0, nullptr},
    {"{Opening remark} 1. e4 e5 *", 3, 0, nullptr, nullptr, 2, nullptr},
    {"1. e4 e5 2. Ke3 Nc6 1-0", 5, 0, "White's move 2 illegal", "White's move 2 illegal", 2, "Ke3"},
    {"1. e4 Ke7 2. d4 1-0", 4, 0, "Black's move 1 illegal", "Black's move 1 illegal", 1, "Ke7"},
    // Black castling written with zeros is a move, not a move number.
    {"1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. 0-0 0-0 5. d3 d6 1/2-1/2", 11, 0, nullptr, nullptr, 10, nullptr},
    {"1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. O-O 4... O-O *", 9, 0, nullptr, nullptr, 8, nullptr},
    // A shape error is found before any move is tried.
    {"1. Ke2 e5 2.", 2, 1, "No game result at move 2", "No game result at move 1", 2, "2"},
    // The shape is judged before the moves; a missing result names the last
    // token, the comment after it lifted.
    {"1. e4 Ke7 2. d4 {left open", 3, 1, "No game result at move 3", "No game result at move 2", 3, "d4"},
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
        const Diagnosis diagnosis = DiagnoseGame(g.engine);
        EXPECT_EQ(diagnosis.halfMove, c.stop);
        EXPECT_EQ(diagnosis.Faulty(), c.diagnosis != nullptr);
        char text[80] = "stale";
        const char* d = FormatDiagnosis(diagnosis, text, sizeof text);
        if (c.diagnosis) {
            EXPECT_EQ(d, text);
            EXPECT_STREQ(d, c.diagnosis);
        } else {
            EXPECT_EQ(d, nullptr) << d;
            EXPECT_STREQ(text, "");
        }
        if (c.token) {
            ASSERT_LT(diagnosis.tokenOffset, std::strlen(c.text));
            EXPECT_EQ(std::string(c.text + diagnosis.tokenOffset, std::strlen(c.token)), c.token);
        } else {
            EXPECT_EQ(diagnosis.tokenOffset, kNoToken);
        }
        // Restarted on the same game.
        EXPECT_STREQ(g.engine.GetCurtok(), "Start");
        EXPECT_EQ(g.engine.GetPosition().board[kE4], EMPTY);
        EXPECT_EQ(g.engine.GetPosition().board[kE2], PAWN);
    }
}

// What a reset leaves that later calls can see.
struct Restarted {
    std::string tokens, comment, current;
    short board[64], color[64];
    explicit Restarted(ParseAndPlayEngine& e)
        : tokens(e.WorkCopy()), comment(e.comment), current(e.curtok ? e.curtok : "(none)") {
        std::memcpy(board, e.GetPosition().board, sizeof board);
        std::memcpy(color, e.GetPosition().color, sizeof color);
    }
    bool operator==(const Restarted& o) const {
        return tokens == o.tokens && comment == o.comment && current == o.current &&
               std::memcmp(board, o.board, sizeof board) == 0 && std::memcmp(color, o.color, sizeof color) == 0;
    }
};

// Games cut, doubled and sprinkled with comments, numbers and results,
// from starts of every kind.
class RandomGames {
public:
    explicit RandomGames(unsigned seed) : rng(seed) {}

    // The next game's header and movetext.
    std::pair<std::string, std::string> Next() {
        std::string text;
        const size_t n = std::size(kMoves);
        size_t stop = rng() % 4 == 0 ? rng() % n : n;
        for (size_t i = 0; i < stop; ++i) {
            unsigned roll = rng() % 24;
            if (roll == 0) continue;
            if (roll == 1) text += Extra();
            if (roll == 2) text += kMoves[rng() % n];
            text += kMoves[i];
            if (roll == 3) text += Extra();
            if (rng() % 16) text += ' ';
        }
        return {kHeaders[rng() % std::size(kHeaders)], text};
    }

private:
    std::string Extra() {
        const size_t i = rng() % (std::size(kExtras) + 2);
        // Longer than the one-byte steps from token to token reach.
        if (i == std::size(kExtras)) return "{" + std::string(300, 'c') + "}";
        if (i == std::size(kExtras) + 1) return "(" + std::string(300, 'v') + ")";
        return kExtras[i];
    }

    static constexpr const char* kMoves[] = {"1.",  "e4",  "e5",  "2.",  "Nf3", "Nc6", "3.", "Bb5",  "a6",  "4.", "Ba4",
                                             "Nf6", "5.",  "O-O", "Be7", "6.",  "Re1", "b5", "7.",   "Bb3", "d6", "8.",
                                             "c3",  "O-O", "9.",  "h3",  "Nb8", "10.", "d4", "Nbd7", "1-0"};
    static constexpr const char* kExtras[] = {"{c}",         "{",
                                              "}",           "(1. d4 {x)} d5)",
                                              "(",           ")",
                                              ";x\n",        "$1",
                                              "$",           "1-0",
                                              "0-1",         "*",
                                              "1/2-1/2",     "1/2",
                                              "0-0",         "e8=Q",
                                              "1-0=Q",       ".",
                                              "...",         "+",
                                              "#",           "!?",
                                              "\n",          "\r",
                                              "\t",          "\v",
                                              "5",           "12",
                                              "-3",          "+2",
                                              "99999999999", "4...",
                                              "Nf3+",        "{[%clk 0:00:59]}",
                                              "\n[",         "",
                                              "1",           "2",
                                              "3",           "$7\tNf3",
                                              "$3\rd4",      "(a {b} (c) ;d\n)",
                                              "(a {b",       ";",
                                              "e4{x}",       "{a}{b}",
                                              "$1$2"};
    // Starts of every kind: the initial position, Black to move at move 1
    // or 30, a Chess960 array, and the two that cannot be played from.
    static constexpr const char* kHeaders[] = {
        "",
        "[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\"]\n",
        "[FEN \"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 30\"]\n",
        "[FEN \"rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 30\"]\n",
        "[Variant \"Chess960\"]\n",
        "[Variant \"Atomic\"]\n",
        "[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n",
    };
    std::mt19937 rng;
};

// The one-pass diagnosis must agree with counting and then replaying, and
// leave the engine as a reset does.
TEST(Replay, DiagnosisAgreesWithCountingAndReplaying) {
    RandomGames games(20261222);
    ParseAndPlayEngine engine;
    for (int round = 0; round < 20000; ++round) {
        auto [header, text] = games.Next();
        SCOPED_TRACE(header + text);
        engine.Reset(text.data(), header.data(), header.size());
        std::string expected = ComposedDiagnosis(engine);
        char stopped[kFenSize];
        WriteFen(engine.GetPosition(), stopped, sizeof stopped);
        const size_t expectedOffset = ComposedTokenOffset(engine, header.data(), header.size());
        engine.Reset();
        Restarted fresh(engine);
        char line[80];
        const Diagnosis first = DiagnoseGame(engine);
        const char* d = FormatDiagnosis(first, line, sizeof line);
        ASSERT_EQ(d ? d : "", expected);
        ASSERT_EQ(first.tokenOffset, expectedOffset);
        ASSERT_TRUE(Restarted(engine) == fresh);
        // The stop named is where the long way left the board.
        engine.SetPositionToMove(first.halfMove);
        char at[kFenSize];
        WriteFen(engine.GetPosition(), at, sizeof at);
        ASSERT_STREQ(at, stopped);
        engine.Reset();
        // Staying where the replay stopped leaves the board the long way left.
        d = FormatDiagnosis(DiagnoseGame(engine, AfterDiagnosis::StayWhereStopped), line, sizeof line);
        ASSERT_EQ(d ? d : "", expected);
        char here[kFenSize];
        WriteFen(engine.GetPosition(), here, sizeof here);
        ASSERT_STREQ(here, stopped);
        // The checker's way, given the game and leaving it spent, agrees too.
        const Diagnosis next = DiagnoseNextGame(engine, text.data(), header.data(), header.size());
        d = FormatDiagnosis(next, line, sizeof line);
        ASSERT_EQ(d ? d : "", expected);
        ASSERT_EQ(next.tokenOffset, expectedOffset);
        WriteFen(engine.GetPosition(), here, sizeof here);
        ASSERT_STREQ(here, stopped);
        engine.Reset();
        // And the next replay finds what a fresh one finds.
        int after = engine.SetPositionToMove(8);
        engine.Reset();
        ASSERT_EQ(after, engine.SetPositionToMove(8));
    }
}

// What the checker takes from a diagnosis: its line, where it stops and
// points, and the board there.
struct Outcome {
    std::string line;
    int halfMove;
    size_t tokenOffset;
    std::string fen;
    bool operator==(const Outcome&) const = default;
};

Outcome DiagnoseAsTheChecker(ParseAndPlayEngine& engine, std::string& text, const std::string& header) {
    const Diagnosis d = DiagnoseNextGame(engine, text.data(), header.data(), header.size());
    char line[80], fen[kFenSize];
    FormatDiagnosis(d, line, sizeof line);
    WriteFen(engine.GetPosition(), fen, sizeof fen);
    return {line, d.halfMove, d.tokenOffset, fen};
}

// One engine a thread: games diagnosed on several threads at once, each
// thread from a game of its own, come out as on one thread.
TEST(Replay, DiagnosesOnThreadsAsOnOne) {
    RandomGames random(7);
    std::vector<std::pair<std::string, std::string>> games;
    // Nearly every random game is faulty; every fourth game is a sound one.
    const std::string sound = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O";
    for (int i = 0; i < 3000; ++i) {
        if (i % 4 == 0)
            games.push_back({"", sound.substr(0, sound.find(' ', 10 + i % 60)) + " *"});
        else
            games.push_back(random.Next());
    }
    std::vector<Outcome> alone;
    ParseAndPlayEngine engine;
    for (auto& [header, text] : games) alone.push_back(DiagnoseAsTheChecker(engine, text, header));
    int faulty = 0;
    for (const Outcome& o : alone) faulty += !o.line.empty();
    ASSERT_GT(faulty, 100);
    ASSERT_LT(faulty, 2900);

    constexpr size_t kThreads = 8;
    std::vector<std::vector<Outcome>> seen(kThreads, std::vector<Outcome>(games.size()));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&games, &seen, t] {
            ParseAndPlayEngine own;
            for (size_t k = 0; k < games.size(); ++k) {
                const size_t i = (k + t * games.size() / kThreads) % games.size();
                seen[t][i] = DiagnoseAsTheChecker(own, games[i].second, games[i].first);
            }
        });
    for (std::thread& t : threads) t.join();
    for (size_t t = 0; t < kThreads; ++t)
        for (size_t i = 0; i < games.size(); ++i) {
            SCOPED_TRACE("thread " + std::to_string(t) + ": " + games[i].first + games[i].second);
            ASSERT_TRUE(seen[t][i] == alone[i]) << seen[t][i].line << " | " << alone[i].line;
        }
}

// A game from a set-up counts its moves from the set-up's fullmove number,
// Black's first when Black is to move; the set-up and the variant are
// judged before the movetext.
struct SetUpCase {
    const char* header;
    const char* text;
    int count;
    short code;
    const char* diagnosis;
};

#define BLACK_AT_32 "[FEN \"4k3/8/8/8/8/8/8/4K2R b K - 0 32\"]\n"
#define WHITE_AT_30 "[SetUp \"0\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 30\"]\n"
#define LAST_MOVE "[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 2147483647\"]\n"
#define LAST_MOVE_BLACK "[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 2147483647\"]\n"

const SetUpCase kSetUpCases[] = {
    {BLACK_AT_32, "32... Kd7 33. O-O Ke6 1-0", 4, 0, nullptr},
    {BLACK_AT_32, "32. ... Kd7 33. O-O Ke6 *", 4, 0, nullptr},
    {BLACK_AT_32, "32... Kd7 {c} 33. O-O 33... Ke6 *", 4, 0, nullptr},
    {BLACK_AT_32, "1... Kd7 2. O-O *", 0, 2, "Bad move number at move 32"},
    {BLACK_AT_32, "32... Kd7 34. O-O *", 1, 2, "Bad move number at move 32"},
    {BLACK_AT_32, "32... Kd7 33. Kd2 Kd6", 3, 1, "No game result at move 33"},
    {BLACK_AT_32, "32... Kd7 33. O-O Kc6 1-0 34.", 4, 3, "Moves after game over at move 34"},
    {BLACK_AT_32, "32... Qe7 33. O-O *", 3, 0, "Black's move 32 illegal"},
    {BLACK_AT_32, "32... Kd7 33. Qd1 Kc6 *", 4, 0, "White's move 33 illegal"},
    {BLACK_AT_32, "32... Kd7 33. O-O Kc6 34. O-O *", 5, 0, "White's move 34 illegal"},
    {WHITE_AT_30, "30. O-O Kd7 31. Re1 *", 4, 0, nullptr},
    {WHITE_AT_30, "30. Kd2 Qd7 *", 3, 0, "Black's move 30 illegal"},
    {WHITE_AT_30, "1. O-O Kd7 *", 0, 2, "Bad move number at move 29"},
    // A Chess960 array and a standard game written as set up.
    {"[Variant \"fischerandom\"]\n[FEN \"rk4r1/8/8/8/8/8/8/RK4R1 w KQkq - 0 1\"]\n", "1. O-O-O O-O-O *", 3, 0, nullptr},
    {"[Variant \"CHESS 960\"]\n", "1. e4 e5 2. O-O *", 4, 0, "White's move 2 illegal"},
    {"[Variant \"From Position\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 30\"]\n", "30. O-O *", 2, 0, nullptr},
    {"[Variant \"standard\"]\n", "1. e4 e5 *", 3, 0, nullptr},
    {"[Variant \"normal\"]\n", "1. e4 e5 *", 3, 0, nullptr},
    // Move numbers are compared exactly, however many digits they have:
    // none wraps at 32 bits, none overflows past the set-up's last move.
    {LAST_MOVE, "2147483647. Kd2 Kd7 2147483648. Ke3 2147483648... Ke6 2147483649. Kf4 *", 6, 0, nullptr},
    {LAST_MOVE_BLACK, "2147483647... Kd7 2147483648. Kd2 *", 3, 0, nullptr},
    {LAST_MOVE, "2147483647. Kd2 Kd7 2147483647. Ke3 *", 2, 2, "Bad move number at move 2147483647"},
    {LAST_MOVE, "2147483647. Kd2 Kd7 4294967296. Ke3 *", 2, 2, "Bad move number at move 2147483647"},
    {LAST_MOVE, "2147483647. Kd2 Kd7 2147483648. Ke3 Qd1 *", 5, 0, "Black's move 2147483648 illegal"},
    {"", "1. e4 e5 4294967298. Nf3 *", 2, 2, "Bad move number at move 1"},
    {"", "1. e4 e5 18446744073709551618. Nf3 *", 2, 2, "Bad move number at move 1"},
    {"", "1. e4 e5 99999999999999999999. Nf3 *", 2, 2, "Bad move number at move 1"},
    {"", "1. e4 e5 0000000000000000000002. Nf3 *", 4, 0, nullptr},
    // A set-up's fullmove number 0 is the first move.
    {"[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 0\"]\n", "1. Kd2 Kd7 *", 3, 0, nullptr},
    {"[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 0\"]\n", "1... Kd7 2. Kd2 Qd8 *", 4, 0, "Black's move 2 illegal"},
    // Judged before the movetext, whatever it holds.
    {"[FEN \"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1\"]\n", "1. e4 e5 3.", 2, 2, "Bad set-up position"},
    {"[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n", "1. Kd2 *", 2, 0, nullptr},
    {"[FEN \"\"]\n", "*", 1, 0, "Bad set-up position"},
    {"[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1]\n", "1. Kd2 *", 2, 0, "Bad set-up position"},
    {"[Variant \"Crazyhouse\"]\n", "1. e4 e5 *", 3, 0, "Unsupported variant"},
    {"[Variant \"Atomic\"]\n[FEN \"no FEN at all\"]\n", "1. e4 *", 2, 0, "Unsupported variant"},
    {"[Variant \"\"]\n", "1. e4 *", 2, 0, "Unsupported variant"},
    // A tag of another name, or a FEN in a comment, is no set-up.
    {"[FENX \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n[Event \"FEN\"]\n", "1. e4 e5 *", 3, 0, nullptr},
};

TEST(Replay, NumbersMovesFromTheSetUp) {
    for (const auto& c : kSetUpCases) {
        SCOPED_TRACE(std::string(c.header) + c.text);
        std::string text = c.text;
        ParseAndPlayEngine engine;
        engine.Reset(text.data(), c.header, std::strlen(c.header));
        short code = -1;
        EXPECT_EQ(engine.CountMoves(&code), c.count);
        EXPECT_EQ(code, c.code);
        char message[80];
        const Diagnosis diagnosis = DiagnoseGame(engine);
        const char* d = FormatDiagnosis(diagnosis, message, sizeof message);
        if (c.diagnosis)
            EXPECT_STREQ(d, c.diagnosis);
        else
            EXPECT_EQ(d, nullptr) << d;
        // A refused start names the value of its tag.
        if (diagnosis.kind == FaultKind::BadSetUp || diagnosis.kind == FaultKind::UnsupportedVariant) {
            const std::string before(c.header, diagnosis.tokenOffset);
            const char* tag = diagnosis.kind == FaultKind::BadSetUp ? "[FEN \"" : "[Variant \"";
            EXPECT_EQ(before.substr(before.rfind('[')), tag);
        }
        engine.Reset();
        const char* found = engine.FindError();
        // The engine's own message gives a shape fault's count as it is.
        if (!c.diagnosis) {
            EXPECT_EQ(found, nullptr) << found;
        } else if (engine.StartFault() || std::strstr(c.diagnosis, "illegal")) {
            EXPECT_STREQ(found, c.diagnosis);
        }
    }
}

// The window shows position 0 as the set-up, and a start that cannot be
// played from as the initial position with no move played.
TEST(Replay, StartsFromTheSetUpOrNowhere) {
    const char header[] = "[FEN \"4k3/8/8/8/8/8/8/4K2R b K - 3 32\"]\n";
    std::string text = "32... Kd7 33. O-O *";
    ParseAndPlayEngine engine;
    engine.Reset(text.data(), header, sizeof header - 1);
    EXPECT_TRUE(engine.BlackMovesFirst());
    char fen[kFenSize];
    WriteFen(engine.GetPosition(), fen, sizeof fen);
    EXPECT_STREQ(fen, "4k3/8/8/8/8/8/8/4K2R b K - 3 32");
    EXPECT_EQ(engine.SetPositionToMove(2), 0);
    WriteFen(engine.GetPosition(), fen, sizeof fen);
    EXPECT_STREQ(fen, "8/3k4/8/8/8/8/8/5RK1 b - - 5 33");
    EXPECT_EQ(engine.SetPositionToMove(0), 0);
    WriteFen(engine.GetPosition(), fen, sizeof fen);
    EXPECT_STREQ(fen, "4k3/8/8/8/8/8/8/4K2R b K - 3 32");

    for (const char* bad : {"[FEN \"4k3/8/8/8/8/8/8/4K2R b KQ - 3 32\"]", "[Variant \"Antichess\"]"}) {
        SCOPED_TRACE(bad);
        text = "1. e4 e5 *";
        engine.Reset(text.data(), bad, std::strlen(bad));
        EXPECT_NE(engine.StartFault(), nullptr);
        EXPECT_FALSE(engine.BlackMovesFirst());
        EXPECT_EQ(engine.SetPositionToMove(2), 1);
        EXPECT_STREQ(engine.GetCurtok(), "Start");
        WriteFen(engine.GetPosition(), fen, sizeof fen);
        EXPECT_STREQ(fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    }
    // A new game without a header starts from the initial position again.
    text = "1. e4 *";
    engine.Reset(text.data());
    EXPECT_EQ(engine.StartFault(), nullptr);
    EXPECT_EQ(engine.SetPositionToMove(1), 0);
    EXPECT_EQ(engine.GetPosition().board[kE4], PAWN);
}

TEST(Replay, PlaysToAPositionAfterAReset) {
    Game g("1. e4 e5 2. Nf3 Nc6 1-0");
    short code;
    ASSERT_EQ(g.engine.CountMoves(&code), 5);
    // The counted stream is used up, and CountMoves left movenum at 1.
    EXPECT_EQ(g.engine.SetPositionToMove(4), 1);
    g.engine.Reset();
    EXPECT_EQ(g.engine.SetPositionToMove(4), 0);
    EXPECT_EQ(g.engine.GetPosition().board[kF3], KNIGHT);
    EXPECT_EQ(g.engine.GetPosition().color[kF3], WHITE);
    EXPECT_EQ(g.engine.GetPosition().board[kC6], KNIGHT);
    EXPECT_EQ(g.engine.GetPosition().color[kC6], BLACK);
    EXPECT_STREQ(g.engine.GetCurtok(), "Nc6");
    EXPECT_EQ(g.engine.GetPosition().sideToMove, WHITE);
}

TEST(Replay, GoesBackByReplayingFromTheStart) {
    Game g("1. e4 e5 2. d4 exd4 *");
    EXPECT_EQ(g.engine.SetPositionToMove(4), 0);
    EXPECT_EQ(g.engine.GetPosition().board[kD4], PAWN);
    EXPECT_EQ(g.engine.GetPosition().color[kD4], BLACK);
    EXPECT_EQ(g.engine.SetPositionToMove(1), 0);
    EXPECT_EQ(g.engine.GetPosition().board[kE4], PAWN);
    EXPECT_EQ(g.engine.GetPosition().board[kD4], EMPTY);
    EXPECT_EQ(g.engine.GetPosition().board[kE7], PAWN);
    EXPECT_STREQ(g.engine.GetCurtok(), "e4");
    EXPECT_EQ(g.engine.SetPositionToMove(0), 0);
    EXPECT_EQ(g.engine.GetPosition().board[kE4], EMPTY);
    EXPECT_STREQ(g.engine.GetCurtok(), "Start");
    // The same target twice replays from the start both times.
    EXPECT_EQ(g.engine.SetPositionToMove(3), 0);
    EXPECT_EQ(g.engine.SetPositionToMove(3), 0);
    EXPECT_EQ(g.engine.GetPosition().board[kD4], PAWN);
    EXPECT_EQ(g.engine.GetPosition().color[kD4], WHITE);
    EXPECT_EQ(g.engine.GetPosition().sideToMove, BLACK);
}

TEST(Replay, ContinuesPastAFailedMove) {
    Game g("1. e4 Ke7 2. e5 *");
    EXPECT_EQ(g.engine.SetPositionToMove(4), 2);
    EXPECT_STREQ(g.engine.GetCurtok(), "Ke7");
    EXPECT_EQ(g.engine.GetPosition().board[kE4], PAWN);
    EXPECT_EQ(g.engine.GetPosition().board[kE7], PAWN);
    // The failed move counts as delivered, and Black is still to move, so
    // White's next token is played as Black's.
    EXPECT_EQ(g.engine.SetPositionToMove(3), 0);
    EXPECT_EQ(g.engine.GetPosition().board[kE5], PAWN);
    EXPECT_EQ(g.engine.GetPosition().color[kE5], BLACK);
    EXPECT_EQ(g.engine.GetPosition().board[kE7], EMPTY);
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
    EXPECT_EQ(g.engine.GetPosition().board[kG8], KING);
    EXPECT_EQ(g.engine.GetPosition().board[kF8], ROOK);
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
    EXPECT_STREQ(FormatDiagnosis(DiagnoseGame(engine), text, sizeof text), "No game result at move 0");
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
        // The diagnosis lifts no comment; it says nothing when the copy failed.
        EXPECT_EQ(DiagnoseGame(engine).kind, c.copy ? FaultKind::Sound : FaultKind::OutOfMemory);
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
        EXPECT_EQ(DiagnoseGame(engine).kind, FaultKind::Sound);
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
    EXPECT_EQ(g.engine.GetPosition().board[kF3], EMPTY);
    EXPECT_EQ(g.engine.GetPosition().board[kG8], EMPTY);
    EXPECT_EQ(DiagnoseGame(g.engine).kind, FaultKind::Sound);
}

}  // namespace
