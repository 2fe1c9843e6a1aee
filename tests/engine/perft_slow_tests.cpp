#include "tests/engine/position.h"

#include <gtest/gtest.h>

using namespace enginetest;

TEST(PerftSlow, InitialPositionDepthFive) {
    InitProgram();
    const Snapshot before = Snapshot::Take();
    EXPECT_EQ(Perft(5), 4865609);
    EXPECT_TRUE(before.SamePosition(Snapshot::Take()));
    EXPECT_TRUE(ListsConsistent());
}
