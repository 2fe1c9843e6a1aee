// The move list on the shared corpus: every game lists exactly the moves
// its replay plays, and the clocks and evaluations of real exports read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "pgn/dataman.h"
#include "pgn/diagnose.h"
#include "pgn/explanation.h"
#include "pgn/movelist.h"
#include "pgn/pape.h"
#include "tests/corpus.h"
#include "tests/pgn/replayed_tokens.h"

namespace fs = std::filesystem;

namespace {

class MoveListCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(CorpusDir())) GTEST_SKIP() << "no corpus at " << CorpusDir();
    }
    // Game g of the file last loaded, listed; the engine holds it.
    MoveList List(int g) {
        char* header = store.GetpHeader(g);
        char* movetext = store.GetpGame(g);
        engine.Reset(movetext, header, static_cast<size_t>(movetext - header));
        return FormatMoveList(engine);
    }
    bool Load(const fs::path& file) { return store.LoadGames(file.c_str()) == StoreStatus::Loaded; }
    pgnDataMan store;
    ParseAndPlayEngine engine;
};

TEST_F(MoveListCorpus, EveryGameListsTheMovesItsReplayPlays) {
    int games = 0;
    long long halfMoves = 0;
    for (const auto& file : PgnFilesUnder(CorpusDir())) {
        ASSERT_TRUE(Load(file)) << file;
        for (int g = 1; g <= store.GetGameCount(); ++g) {
            const MoveList list = List(g);
            ASSERT_FALSE(list.outOfMemory);
            const auto moves = ListedMoves(list);
            ASSERT_EQ(moves, ReplayedTokens(engine)) << file << " game " << g;
            ++games;
            halfMoves += static_cast<long long>(moves.size());
        }
    }
    EXPECT_GT(games, 61364);
    EXPECT_GT(halfMoves, 61364LL * 60);
}

// A chess.com export: a clock after every half-move, tenths mostly given.
TEST_F(MoveListCorpus, ClocksOfAChessComGame) {
    ASSERT_TRUE(Load(CorpusDir() / "mixed" / "chesscom_MagnusCarlsen_games.pgn"));
    const MoveList list = List(1);
    EXPECT_EQ(list.text.substr(0, 30), "1. e4 g6 2. Nf3 d6 3. d4 Bg7 4");
    EXPECT_EQ(list.DescribeNotes(0), "");
    EXPECT_EQ(list.DescribeNotes(1), "White 0:24:55.5");
    EXPECT_EQ(list.DescribeNotes(2), "White 0:24:55.5  Black 0:24:03.5");
    EXPECT_EQ(list.DescribeNotes(7), "White 0:25:02  Black 0:24:13.6");
    EXPECT_EQ(list.DescribeNotes(12), "White 0:25:07.5  Black 0:24:53.8");
}

// An engine match: "book" as words, then the evaluation and depth of each move.
TEST_F(MoveListCorpus, EvaluationsOfAnEngineGame) {
    ASSERT_TRUE(Load(CorpusDir() / "peer" / "stockfish-learning.pgn"));
    const MoveList list = List(1);
    EXPECT_EQ(list.text.substr(0, 36), "1. e4 book 1... a6 book 2. c4 book 2");
    ASSERT_EQ(list.HalfMoveCount(), 154);
    EXPECT_EQ(list.DescribeNotes(3), "");
    EXPECT_EQ(list.DescribeNotes(4), "0.00/31");
    EXPECT_EQ(list.DescribeNotes(5), "+0.69/29");
    EXPECT_EQ(list.DescribeNotes(154), "-8.11/24");
    EXPECT_NE(list.text.find("White wins by adjudication 1-0"), std::string::npos);
}

}  // namespace

namespace {

// The faulty games among a rules library's files, explained.
TEST_F(MoveListCorpus, FaultyGamesAreExplained) {
    const struct {
        const char* file;
        const char* said;
    } cases[] = {
        {"anastasian-lewis.pgn", "Z0 names no legal move"},
        {"uci-moves.pgn", "\"g1f3\" on line 9 of the game stands where the number of move 1 belongs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(Load(CorpusDir() / "peer" / c.file));
        char* header = store.GetpHeader(1);
        char* movetext = store.GetpGame(1);
        const size_t headerLength = static_cast<size_t>(movetext - header);
        engine.Reset(movetext, header, headerLength);
        const Diagnosis d = DiagnoseGame(engine);
        EXPECT_EQ(ExplainDiagnosis(engine, d, header, headerLength + std::strlen(movetext), headerLength), c.said);
    }
}

}  // namespace
