/*
 * Counts legal move trees too large for the quick run and compares them with known leaf totals.
 * One test goes five plies deep from the initial position and checks that the position survives;
 * the other is parameterised over slices of the suite files, which Slices builds and the
 * instantiation at the end names.
 */
#include "tests/corpus.h"
#include "tests/engine/perft_suite.h"
#include "tests/engine/position.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace enginetest;

TEST(PerftSlow, InitialPositionDepthFive) {
    Position pos;
    InitProgram(pos);
    const Position before = pos;
    EXPECT_EQ(Perft(pos, 5), 4865609);
    EXPECT_TRUE(SamePosition(before, pos));
    EXPECT_TRUE(ListsConsistent(pos));
}

namespace {

struct Slice {
    const char* file;
    bool chess960;
    // Counted from 0 and below parts; it is also the index of the slice's first position.
    int part;
    int parts;
};

// As CTest lists the slices.
void PrintTo(const Slice& s, std::ostream* out) { *out << s.file << " part " << s.part + 1 << " of " << s.parts; }

constexpr int kParts = 8;

// Every position of the three suites to depth 3 (the hard ones to every
// depth they give), cut into slices that CTest runs side by side.
class PerftSuites : public ::testing::TestWithParam<Slice> {};

TEST_P(PerftSuites, EveryPosition) {
    Position pos;
    const Slice s = GetParam();
    const auto suite = ReadPerftSuite((CorpusDir() / "perft" / s.file).string());
    // An absent or empty suite file skips the slice instead of failing it.
    if (suite.empty()) GTEST_SKIP() << "no perft suites under " << CorpusDir();
    const bool hard = std::string(s.file) == "tricky.perft";
    // Striding by parts keeps slices disjoint: part 2 of 8 takes positions 2, 10, 18 and so on.
    for (size_t i = static_cast<size_t>(s.part); i < suite.size(); i += static_cast<size_t>(s.parts)) {
        const PerftPosition& p = suite[i];
        const int deepest = hard ? static_cast<int>(p.leaves.size()) : 3;
        ASSERT_EQ(ReadFen(pos, p.fen.c_str(), s.chess960), FEN_OK) << p.id << " " << p.fen;
        // The FEN is read once for all depths, so each Perft call must leave pos as it found it.
        for (int depth = 1; depth <= deepest && depth <= static_cast<int>(p.leaves.size()); ++depth)
            ASSERT_EQ(Perft(pos, depth), p.leaves[depth - 1]) << p.id << " depth " << depth;
    }
}

// Gives 17 slices: the hard suite whole, then eight each of the other two.
std::vector<Slice> Slices() {
    std::vector<Slice> slices{{"tricky.perft", false, 0, 1}};
    for (int part = 0; part < kParts; ++part) {
        slices.push_back({"random.perft", false, part, kParts});
        slices.push_back({"chess960.perft", true, part, kParts});
    }
    return slices;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Corpus, PerftSuites, ::testing::ValuesIn(Slices()),
                         [](const ::testing::TestParamInfo<Slice>& info) {
                             // Test names may not contain a dot, so the extension is cut:
                             // "random.perft" with part 3 becomes "random_3".
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             return name + "_" + std::to_string(info.param.part);
                         });
