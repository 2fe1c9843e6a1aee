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
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        SetFen(c.fen);
        const Snapshot before = Snapshot::Take();
        EXPECT_EQ(Perft(c.depth), c.leaves);
        EXPECT_TRUE(before.SamePosition(Snapshot::Take()));
        EXPECT_TRUE(ListsConsistent());
    }
}

TEST(Perft, InitialPositionByInitProgram) {
    InitProgram();
    EXPECT_EQ(Perft(3), 8902);
}
