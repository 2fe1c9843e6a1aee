#include "tests/corpus.h"
#include "tests/engine/perft_suite.h"
#include "tests/engine/position.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

struct PerftCase {
    const char* fen;
    int depth;
    long long leaves;
};

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const char* const kCastles = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
const char* const kEndgame = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -";

const PerftCase kCases[] = {
    {kStart, 1, 20},    {kStart, 2, 400},    {kStart, 3, 8902},    {kStart, 4, 197281},
    {kCastles, 1, 48},  {kCastles, 2, 2039}, {kCastles, 3, 97862}, {kEndgame, 1, 14},
    {kEndgame, 2, 191}, {kEndgame, 3, 2812}, {kEndgame, 4, 43238},
};

}  // namespace

// The tree must come out right and every counter and list must survive the
// round trip of apply and retract.
TEST(Perft, CountsLeavesAndRestoresState) {
    Position pos;
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        SetFen(pos, c.fen);
        const Position before = pos;
        EXPECT_EQ(Perft(pos, c.depth), c.leaves);
        EXPECT_TRUE(SamePosition(before, pos));
        EXPECT_TRUE(ListsConsistent(pos));
    }
}

TEST(Perft, InitialPositionByInitProgram) {
    Position pos;
    InitProgram(pos);
    EXPECT_EQ(Perft(pos, 3), 8902);
}

// Chess960 starts with their castling rooks named by file, king and rook
// swapping squares among the moves counted.
TEST(Perft, Chess960Positions) {
    Position pos;
    const struct {
        const char* fen;
        long long leaves[3];
    } cases[] = {
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", {21, 528, 12189}},
        {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", {21, 807, 18002}},
        {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", {20, 479, 10471}},
    };
    for (const auto& c : cases) {
        for (int depth = 1; depth <= 3; ++depth) {
            SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(depth));
            ASSERT_EQ(ReadFen(pos, c.fen, true), FEN_OK);
            const Position before = pos;
            EXPECT_EQ(Perft(pos, depth), c.leaves[depth - 1]);
            EXPECT_TRUE(SamePosition(before, pos));
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers the trees are cut small; the plain build counts them.
constexpr long long kLeafBudget = 20000;
#else
constexpr long long kLeafBudget = 150000;
#endif

// Every hard position of the public suites, and every 40th of the random
// and Chess960 ones, each to the deepest count within the budget.
TEST(Perft, SuitesOfTheCorpus) {
    Position pos;
    const struct {
        const char* file;
        size_t every;
        bool chess960;
    } suites[] = {
        {"tricky.perft", 1, false},
        {"random.perft", 40, false},
        {"chess960.perft", 40, true},
    };
    for (const auto& s : suites) {
        const auto suite = ReadPerftSuite((CorpusDir() / "perft" / s.file).string());
        if (suite.empty()) GTEST_SKIP() << "no perft suites under " << CorpusDir();
        for (size_t i = 0; i < suite.size(); i += s.every) {
            const PerftPosition& p = suite[i];
            int depth = 1;
            while (depth < static_cast<int>(p.leaves.size()) && p.leaves[depth] <= kLeafBudget) ++depth;
            SCOPED_TRACE(std::string(s.file) + " " + p.id + " depth " + std::to_string(depth));
            ASSERT_EQ(ReadFen(pos, p.fen.c_str(), s.chess960), FEN_OK) << p.fen;
            EXPECT_EQ(Perft(pos, depth), p.leaves[depth - 1]);
            EXPECT_TRUE(ListsConsistent(pos));
        }
    }
}
