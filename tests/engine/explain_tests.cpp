/*
 * Runs a table of move texts through ExplainMoveText and checks the sentence returned for each.
 * Each row pairs a FEN with a text; the position is read afresh, copied, explained and then
 * compared with the copy. The rows cover wrong targets, ambiguity, missing or needless capture
 * marks, king safety and castling, along with texts that can be played and so expect an empty
 * answer.
 */
#include "engine/explain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/fen.h"
#include "engine/position.h"

namespace {

constexpr char kInitial[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The expected sentence repeats the text as typed, so the row that asks for "0-0" expects an
// answer beginning with zeros, not letters.
struct ExplainCase {
    const char* fen;
    const char* text;
    const char* said;  // "" when the text would be played
};

const ExplainCase kExplainCases[] = {
    {kInitial, "e4", ""},
    {kInitial, "e8=Q", "e8=Q names no legal move; no pawn can go to e8"},
    // Two knights reach d7.
    {"rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR b KQkq - 1 4", "Nd7",
     "Nd7 names two legal moves: Nbd7 and Nfd7"},
    {"rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR b KQkq - 1 4", "Nbd7", ""},
    {kInitial, "Kxe2", "Kxe2 names no legal move; the king on e1 cannot capture on e2"},
    {kInitial, "Qh5", "Qh5 names no legal move; the queen on d1 cannot go to h5"},
    {kInitial, "Qeh5", "Qeh5 names no legal move"},
    {kInitial, "Nd4", "Nd4 names no legal move; no knight can go to d4"},
    {kInitial, "e5", "e5 names no legal move; no pawn can go to e5"},
    {kInitial, "Z0", "Z0 names no legal move"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "Qh5", "Qh5 names no legal move; White has no queen"},
    // The capture mark missing, or where nothing is taken.
    {"rnbqkbnr/ppp2ppp/3p4/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3", "Ne5",
     "Ne5 names no legal move; it could mean Nxe5"},
    {kInitial, "Nxf3", "Nxf3 names no legal move; it could mean Nf3"},
    {"rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR b KQkq - 1 4", "Nxd7",
     "Nxd7 names no legal move; it could mean Nbd7 or Nfd7"},
    // The king's safety.
    {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "Nc3",
     "Nc3 names no legal move; the knight on e2 cannot go to c3: its king would be in check"},
    {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "Kd1",
     "Kd1 names no legal move; the king on e1 cannot go to d1: it would be in check there"},
    // Castling.
    {kInitial, "O-O",
     "O-O names no legal move; White cannot castle king-side: the squares between king and rook are "
     "not empty"},
    {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "0-0",
     "0-0 names no legal move; White cannot castle king-side: the right is gone"},
    {"4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", "O-O",
     "O-O names no legal move; White cannot castle king-side: the king would cross or land on an attacked square, "
     "or is in check"},
    {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "O-O-O", ""},
};

TEST(Explain, SaysWhyATextIsNotPlayed) {
    for (const auto& c : kExplainCases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.text);
        Position pos;
        // A FEN that fails to read ends the whole test here, so the rows after it do not run.
        ASSERT_EQ(ReadFen(pos, c.fen, false), FEN_OK);
        const Position before = pos;
        // The match is on the whole string, so wording, punctuation and the order of suggested
        // moves (Nbd7 before Nfd7) all count.
        EXPECT_EQ(ExplainMoveText(pos, c.text, std::strlen(c.text)), c.said);
        // Comparing every byte also covers the piece lists and square sets, so a trial move that
        // is taken back must restore their order too.
        EXPECT_EQ(std::memcmp(&pos, &before, sizeof pos), 0);
    }
}

}  // namespace
