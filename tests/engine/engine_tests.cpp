#include "engine/dsp.h"
#include "engine/engine.h"
#include "engine/generate.h"
#include "tests/engine/position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

// Plays space-separated move texts; the index of the first refused one, or -1.
int Play(Position& pos, const std::string& moves) {
    std::istringstream in(moves);
    std::string token;
    for (int i = 0; in >> token; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", token.c_str());
        if (!MakeStringMove(pos, buf)) return i;
    }
    return -1;
}

short Try(Position& pos, const char* text) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", text);
    return MakeStringMove(pos, buf);
}

}  // namespace

TEST(Position, InitProgramSetsTheInitialPosition) {
    Position pos;
    InitProgram(pos);
    EXPECT_EQ(pos.board[4], KING);
    EXPECT_EQ(pos.color[4], WHITE);
    EXPECT_EQ(pos.board[59], QUEEN);
    EXPECT_EQ(pos.color[59], BLACK);
    for (int s = 16; s < 48; ++s) {
        EXPECT_EQ(pos.board[s], EMPTY);
        EXPECT_EQ(pos.color[s], NOCOLOR);
    }
    EXPECT_EQ(pos.sideToMove, WHITE);
    EXPECT_EQ(pos.opponent, BLACK);
    EXPECT_EQ(pos.epSquare, -1);

    const short white[16] = {4, 0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const short black[16] = {60, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 61, 62, 63};
    EXPECT_EQ(pos.pieceCount[WHITE], 15);
    EXPECT_EQ(pos.pieceCount[BLACK], 15);
    EXPECT_TRUE(std::equal(white, white + 16, pos.pieceList[WHITE]));
    EXPECT_TRUE(std::equal(black, black + 16, pos.pieceList[BLACK]));
    EXPECT_TRUE(ListsConsistent(pos));
}

TEST(Position, FrameTables) {
    Position pos;
    for (short s = 0; s < 64; ++s) {
        EXPECT_EQ(mailIndex[s], 26 + 12 * (s / 8) + s % 8);
        EXPECT_EQ(mailbox[mailIndex[s]], s);
    }
    EXPECT_EQ(std::count(mailbox, mailbox + 144, -1), 80);
    EXPECT_EQ(mailbox[mailIndex[7] + 1], -1);
    EXPECT_EQ(mailbox[mailIndex[0] - 25], -1);
}

TEST(Position, InitProgramMidGameRestarts) {
    Position pos;
    InitProgram(pos);
    ASSERT_EQ(Play(pos, "e4 e5 Ke2 Ke7 Ke1 Nf6 d4 exd4 Qxd4 Nc6"), -1);
    EXPECT_EQ(pos.kingMoves[WHITE], 2);
    InitProgram(pos);
    const Position fresh = pos;
    // The lists are those a rebuild of the initial position gives.
    RebuildPieceLists(pos);
    const Position rebuilt = pos;
    EXPECT_EQ(std::memcmp(fresh.pieceList, rebuilt.pieceList, sizeof fresh.pieceList), 0);
    EXPECT_EQ(std::memcmp(fresh.pieceIndex, rebuilt.pieceIndex, sizeof fresh.pieceIndex), 0);
    EXPECT_EQ(pos.kingMoves[WHITE], 0);
    EXPECT_EQ(pos.kingMoves[BLACK], 0);
    EXPECT_EQ(pos.sideToMove, WHITE);
    InitProgram(pos);
    EXPECT_TRUE(SamePosition(fresh, pos));
}

TEST(Position, KingIsFirstInEveryList) {
    Position pos;
    SetFen(pos, "K7/8/8/8/8/8/8/pppp3k w - -");
    EXPECT_EQ(pos.pieceList[WHITE][0], Sq("a8"));
    EXPECT_EQ(pos.pieceList[BLACK][0], Sq("h1"));
    EXPECT_EQ(pos.pieceList[BLACK][1], Sq("a1"));
    EXPECT_EQ(pos.pieceCount[BLACK], 4);
    EXPECT_TRUE(ListsConsistent(pos));
}

TEST(Generation, TwentyFirstMoves) {
    Position pos;
    Generator g(pos);
    InitProgram(pos);
    g.ComputeAttacks(WHITE);
    g.ComputeAttacks(BLACK);
    const int n = g.GenerateMoves(WHITE);
    std::vector<std::string> got;
    for (int i = 0; i < n; ++i) {
        char mvstr[5][7];
        algbrGnu(pos, g.moveList[i].from, g.moveList[i].to, mvstr);
        got.push_back(mvstr[0]);
        EXPECT_EQ(g.moveList[i].flags, 0);
    }
    std::sort(got.begin(), got.end());
    const std::vector<std::string> want = {"a2a3", "a2a4", "b1a3", "b1c3", "b2b3", "b2b4", "c2c3",
                                           "c2c4", "d2d3", "d2d4", "e2e3", "e2e4", "f2f3", "f2f4",
                                           "g1f3", "g1h3", "g2g3", "g2g4", "h2h3", "h2h4"};
    EXPECT_EQ(got, want);
    for (const auto& text : want) {
        InitProgram(pos);
        EXPECT_EQ(Try(pos, text.c_str()), 1) << text;
    }
}

TEST(Generation, AttackMapHoldsTheCheapestAttacker) {
    Position pos;
    Generator g(pos);
    InitProgram(pos);
    g.ComputeAttacks(WHITE);
    EXPECT_EQ(g.attackMap[WHITE][Sq("e3")], PAWN);
    EXPECT_EQ(g.attackMap[WHITE][Sq("f3")], PAWN);
    EXPECT_EQ(g.attackMap[WHITE][Sq("h3")], PAWN);
    EXPECT_EQ(g.attackMap[WHITE][Sq("a3")], PAWN);
    EXPECT_EQ(g.attackMap[WHITE][Sq("d2")], KNIGHT);  // knight, bishop, queen and king all reach d2
    EXPECT_EQ(g.attackMap[WHITE][Sq("e4")], 0);
    EXPECT_EQ(g.attackMap[WHITE][Sq("a1")], 0);
}

struct CastleCase {
    const char* fen;
    const char* moves;  // played before the text, may be empty
    const char* text;
    short ok;
};

const CastleCase kCastleCases[] = {
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", "O-O", 1},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", "o-o", 1},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", "0-0", 1},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", "O-O-O", 1},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", "o-o-o", 1},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", "0-0-0", 1},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "", "O-O", 1},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "", "O-O-O", 1},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", "e1g1", 0},  // not a form
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", "O-0", 0},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", "OO", 0},
    {"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq -", "", "O-O", 0},     // g1 occupied
    {"r3k2r/8/8/8/8/8/8/R3KB1R w KQkq -", "", "O-O", 0},     // f1 occupied
    {"r3k1nr/8/8/8/8/8/8/R3K2R b KQkq -", "", "0-0", 0},     // g8 occupied
    {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq -", "", "O-O-O", 0},   // b1 occupied
    {"r3k2r/8/8/8/8/8/8/R1B1K2R w KQkq -", "", "O-O-O", 0},  // c1 occupied
    {"r3k2r/8/8/8/8/8/8/R2QK2R w KQkq -", "", "O-O-O", 0},   // d1 occupied
    {"rn2k2r/8/8/8/8/8/8/R3K2R b KQkq -", "", "O-O-O", 0},   // b8 occupied
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", "O-O", 1},
    {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQ -", "", "O-O", 0},  // in check
    {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQ -", "", "O-O-O", 0},
    {"r3k2r/8/8/8/5r2/8/8/R3K2R w KQ -", "", "O-O", 0},                 // f1 attacked
    {"r3k2r/8/8/8/6r1/8/8/R3K2R w KQ -", "", "O-O", 0},                 // g1 attacked
    {"r3k2r/8/8/8/3r4/8/8/R3K2R w KQ -", "", "O-O-O", 0},               // d1 attacked
    {"r3k2r/8/8/8/2r5/8/8/R3K2R w KQ -", "", "O-O-O", 0},               // c1 attacked
    {"r3k2r/8/8/8/1r6/8/8/R3K2R w KQ -", "", "O-O-O", 1},               // b1 only
    {"r3k2r/8/8/8/8/8/2p5/R3K2R w KQ -", "", "O-O-O", 0},               // a pawn guards d1
    {"r3k2r/8/8/8/8/8/p7/R3K2R w KQ -", "", "O-O-O", 1},                // a pawn guards b1
    {"r3k2r/8/8/8/8/8/7p/R3K2R w KQ -", "", "O-O", 0},                  // a pawn guards g1
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "Kf1 Kf8 Ke1 Ke8", "O-O", 0},  // king went and came back
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "Kf1 Kf8 Ke1 Ke8", "O-O-O", 0},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "Rh2 Rh7 Rh1 Rh8", "O-O", 0},  // rook went and came back
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "Rh2 Rh7 Rh1 Rh8", "O-O-O", 1},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "Rh2 Rh7 Rh1 Rh8 O-O-O", "O-O", 0},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "Rb1 Rb8 Ra1 Ra8", "O-O-O", 0},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "Rb1 Rb8 Ra1 Ra8", "O-O", 1},
    {"4k2r/7r/8/8/8/8/1B6/4K3 b k -", "", "O-O", 1},
    {"4k2r/7r/8/8/8/8/1B6/4K3 w k -", "Bxh8 Rxh8 Kd2", "O-O", 0},  // own rook back on a taken corner
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "O-O", "O-O-O", 1},
};

TEST(Castling, AllowedOrRefused) {
    Position pos;
    for (const auto& c : kCastleCases) {
        SCOPED_TRACE(std::string(c.fen) + " | " + c.moves + " | " + c.text);
        SetFen(pos, c.fen);
        ASSERT_EQ(Play(pos, c.moves), -1);
        const Position before = pos;
        const short mover = pos.sideToMove;
        EXPECT_EQ(Try(pos, c.text), c.ok);
        if (c.ok == 0) {
            EXPECT_TRUE(std::equal(before.board, before.board + 64, pos.board));
            EXPECT_TRUE(std::equal(before.color, before.color + 64, pos.color));
            EXPECT_EQ(pos.sideToMove, mover);
        }
        EXPECT_TRUE(ListsConsistent(pos));
    }
}

TEST(Castling, MovesKingAndRook) {
    Position pos;
    SetFen(pos, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    ASSERT_EQ(Play(pos, "O-O O-O-O"), -1);
    EXPECT_EQ(pos.board[Sq("g1")], KING);
    EXPECT_EQ(pos.board[Sq("f1")], ROOK);
    EXPECT_EQ(pos.board[Sq("e1")], EMPTY);
    EXPECT_EQ(pos.board[Sq("h1")], EMPTY);
    EXPECT_EQ(pos.board[Sq("c8")], KING);
    EXPECT_EQ(pos.board[Sq("d8")], ROOK);
    EXPECT_EQ(pos.board[Sq("a8")], EMPTY);
    EXPECT_EQ(pos.color[Sq("d8")], BLACK);
    EXPECT_EQ(pos.kingMoves[WHITE], 0);
    // Castling spends both rights of its side.
    for (int r = 0; r < 4; ++r) EXPECT_EQ(pos.rookMoves[r], 1) << r;
    EXPECT_TRUE(ListsConsistent(pos));
}

// The rook on the corner must be the castling side's own, even where no
// attack would forbid castling.
TEST(Castling, TestNeedsOwnRookOnUntouchedCorner) {
    Position pos;
    Generator g(pos);
    struct Case {
        const char* fen;
        short corner;  // to mark as moved, or -1
        short ok;
    } const cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K -", -1, 1},
        {"4k3/8/8/8/8/8/8/4K2r w K -", -1, 0},
        {"4k3/8/8/8/8/8/8/4K2R w K -", 1, 0},
        {"4k3/8/8/8/8/8/8/4K2B w K -", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        SetFen(pos, c.fen);
        pos.kingMoves[WHITE] = 0;
        pos.rookMoves[1] = c.corner == 1 ? 1 : 0;
        std::fill(g.attackMap[BLACK], g.attackMap[BLACK] + 64, 0);
        EXPECT_EQ(g.Castling(WHITE, KING_SIDE, CASTLE_TEST), c.ok);
    }
}

// The counts behind the castling rights do not wrap: after 65,536 king or
// rook moves there and back the right is still gone.
TEST(Castling, RefusedAfter65536KingOrRookMoves) {
    Position pos;
    const struct {
        const char* there;
        const char* back;
        const int* count;
    } cases[] = {
        {"Kf1", "Ke1", &pos.kingMoves[WHITE]},
        {"Rg1", "Rh1", &pos.rookMoves[1]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.there);
        InitProgram(pos);
        ASSERT_EQ(Play(pos, "Nf3 Nf6 g3 g6 Bg2 Bg7"), -1);
        for (int i = 0; i < 65536; ++i) {
            ASSERT_EQ(Try(pos, i % 2 ? c.back : c.there), 1) << "move " << i;
            ASSERT_EQ(Try(pos, i % 2 ? "Nb8" : "Nc6"), 1) << "move " << i;
        }
        EXPECT_EQ(*c.count, 65536);
        EXPECT_EQ(Try(pos, "O-O"), 0);
    }
}

// Chess960: king and rook end on g1 and f1 (c1 and d1) from wherever they
// start, may stay or swap, and need only their own paths clear and the
// king's squares unattacked.
struct Castle960Case {
    const char* fen;
    const char* moves;  // played before the text, may be empty
    const char* text;
    const char* king;  // where the castling side's king and rook stand after, when played
    const char* rook;
};

const Castle960Case kCastle960Cases[] = {
    {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "", "O-O", "g1", "f1"},      // they swap
    {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "", "O-O-O", "c1", "d1"},     // the rook jumps the king
    {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "", "0-0", "g1", "f1"},       // the king stays
    {"4k3/8/8/8/8/8/8/R1K5 w A - 0 1", "", "o-o-o", "c1", "d1"},    // the king stays
    {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "", "O-O", "g1", "f1"},      // the rook stays
    {"4k3/8/8/8/8/8/8/3RK3 w D - 0 1", "", "O-O-O", "c1", "d1"},    // the rook stays
    {"k7/8/8/8/8/8/8/3KR3 w E - 0 1", "", "O-O", "g1", "f1"},       // the king passes the rook
    {"1r2k3/8/8/8/8/8/8/R4K2 w A - 0 1", "", "O-O-O", "c1", "d1"},  // b1, on the rook's path only, is attacked
    {"rk4r1/8/8/8/8/8/8/4K3 b ga - 0 1", "", "O-O", "g8", "f8"},
    {"rk4r1/8/8/8/8/8/8/4K3 b ga - 0 1", "", "O-O-O", "c8", "d8"},
    {"4k3/8/8/8/8/8/8/RK1N4 w A - 0 1", "", "O-O-O", nullptr, nullptr},  // d1 blocked
    {"4k3/8/8/8/8/8/8/5KBR w H - 0 1", "", "O-O", nullptr, nullptr},     // g1 blocked
    {"4k3/8/8/8/8/8/8/1K1N3R w H - 0 1", "", "O-O", nullptr, nullptr},   // d1 on the king's path
    {"4r1k1/8/8/8/8/8/8/1K5R w H - 0 1", "", "O-O", nullptr, nullptr},   // e1 on the king's path attacked
    {"4k3/8/8/8/8/7n/8/1K5R w H - 0 1", "", "O-O", nullptr, nullptr},    // g1, the king's target, attacked
    {"4k3/8/8/8/8/8/8/rR3K2 w B - 0 1", "", "O-O-O", nullptr, nullptr},  // the rook's leaving exposes c1
    {"5k2/8/8/8/8/8/8/5KR1 w G - 0 1", "", "Kg1", nullptr, nullptr},     // onto its own rook: no castling
    {"5k2/8/8/8/8/8/8/5KR1 w G - 0 1", "", "f1g1", nullptr, nullptr},
    {"5k2/8/8/8/8/8/8/5KR1 w G - 0 1", "", "Kxg1", nullptr, nullptr},
    {"5k2/8/8/8/8/8/8/5KR1 w G - 0 1", "", "O-O-O", nullptr, nullptr},  // no right on that wing
    // Castling spends both rights, though the king may stand where it began.
    {"4k3/8/8/8/8/8/8/1R4KR w HB - 0 1", "O-O Kd8 Rf2 Ke8", "O-O-O", nullptr, nullptr},
    {"4k3/8/8/8/8/8/8/1R4KR w HB - 0 1", "Rb2 Kd8 Rb1 Ke8", "O-O-O", nullptr, nullptr},  // the rook came back
    {"4k3/8/8/8/8/8/8/1R4KR w HB - 0 1", "Rb2 Kd8 Rb1 Ke8", "O-O", "g1", "f1"},
};

TEST(Castling, Chess960FromAnyStart) {
    Position pos;
    for (const auto& c : kCastle960Cases) {
        SCOPED_TRACE(std::string(c.fen) + " | " + c.moves + " | " + c.text);
        ASSERT_EQ(ReadFen(pos, c.fen, true), FEN_OK);
        ASSERT_EQ(Play(pos, c.moves), -1);
        const short mover = pos.sideToMove;
        const Position before = pos;
        const bool ok = c.king != nullptr;
        ASSERT_EQ(Try(pos, c.text), ok);
        EXPECT_TRUE(ListsConsistent(pos));
        if (!ok) {
            EXPECT_TRUE(std::equal(before.board, before.board + 64, pos.board));
            EXPECT_TRUE(std::equal(before.color, before.color + 64, pos.color));
            continue;
        }
        EXPECT_EQ(pos.board[Sq(c.king)], KING);
        EXPECT_EQ(pos.color[Sq(c.king)], mover);
        EXPECT_EQ(pos.board[Sq(c.rook)], ROOK);
        EXPECT_EQ(pos.color[Sq(c.rook)], mover);
        // The rest of the back rank is as it was.
        const short b = mover == WHITE ? 0 : 56;
        int men = 0, menBefore = 0;
        for (short sq = b; sq < b + 8; ++sq) {
            men += pos.color[sq] == mover;
            menBefore += before.color[sq] == mover;
        }
        EXPECT_EQ(men, menBefore);
        // Nor can the side castle again.
        EXPECT_FALSE(CastlingRight(pos, mover, KING_SIDE));
        EXPECT_FALSE(CastlingRight(pos, mover, QUEEN_SIDE));
    }
}

TEST(EnPassant, SetByTheDoubleStepAndCleared) {
    Position pos;
    InitProgram(pos);
    ASSERT_EQ(Try(pos, "e4"), 1);
    EXPECT_EQ(pos.board[28], PAWN);
    EXPECT_EQ(pos.color[28], WHITE);
    EXPECT_EQ(pos.board[12], EMPTY);
    EXPECT_EQ(pos.color[12], NOCOLOR);
    EXPECT_EQ(pos.epSquare, 20);
    EXPECT_EQ(pos.sideToMove, BLACK);
    ASSERT_EQ(Try(pos, "e6"), 1);
    EXPECT_EQ(pos.epSquare, -1);
    ASSERT_EQ(Try(pos, "d4"), 1);
    EXPECT_EQ(pos.epSquare, Sq("d3"));
    ASSERT_EQ(Try(pos, "d5"), 1);
    EXPECT_EQ(pos.epSquare, Sq("d6"));
}

TEST(EnPassant, CaptureInEveryForm) {
    Position pos;
    Generator g(pos);
    for (const char* text : {"dxe3", "de", "de3", "d4e3", "fxe3", "fe", "fe3", "f4e3"}) {
        SCOPED_TRACE(text);
        SetFen(pos, "4k3/8/8/8/3p1p2/8/4P3/4K3 w - -");
        ASSERT_EQ(Try(pos, "e4"), 1);
        g.ComputeAttacks(WHITE);
        g.ComputeAttacks(BLACK);
        const int n = g.GenerateMoves(BLACK);
        int flagged = 0;
        for (int i = 0; i < n; ++i) flagged += (g.moveList[i].flags & FLAG_EP) != 0 && g.moveList[i].to == 20;
        EXPECT_EQ(flagged, 2);
        EXPECT_EQ(Try(pos, text), 1);
        EXPECT_EQ(pos.board[Sq("e4")], EMPTY);
        EXPECT_EQ(pos.board[Sq("e3")], PAWN);
        EXPECT_EQ(pos.color[Sq("e3")], BLACK);
        EXPECT_EQ(pos.epSquare, -1);
        EXPECT_EQ(pos.pieceCount[WHITE], 0);
        EXPECT_TRUE(ListsConsistent(pos));
    }
}

TEST(EnPassant, RefusedLaterOrWhenItExposesTheKing) {
    Position pos;
    SetFen(pos, "4k3/8/8/8/3p4/8/4P3/4K3 w - -");
    ASSERT_EQ(Play(pos, "e4 Kd7 Kd1"), -1);
    EXPECT_EQ(Try(pos, "dxe3"), 0);
    // Both pawns leave the fourth rank, opening it between rook and king.
    SetFen(pos, "8/8/8/8/k2p3R/8/4P3/4K3 w - -");
    ASSERT_EQ(Try(pos, "e4"), 1);
    EXPECT_EQ(Try(pos, "dxe3"), 0);
    EXPECT_EQ(pos.board[Sq("e4")], PAWN);
    EXPECT_EQ(pos.epSquare, -1);  // the candidate was played and taken back
    EXPECT_EQ(Try(pos, "d3"), 1);
}

struct PromoCase {
    const char* text;
    short result;
    short piece;      // on the target afterwards
    const char* cut;  // the caller's text afterwards
};

TEST(Promotion, ChoiceWithAndWithoutSuffix) {
    Position pos;
    const PromoCase cases[] = {
        {"e8=N", 1, KNIGHT, "e8"}, {"e8=n", 1, KNIGHT, "e8"},   {"e8=B", 1, BISHOP, "e8"},  {"e8=r", 1, ROOK, "e8"},
        {"e8=Q", 1, QUEEN, "e8"},  {"e8", 1, QUEEN, "e8"},      {"e8=K", 1, QUEEN, "e8"},   {"e8=P", 1, QUEEN, "e8"},
        {"e8=X", 1, QUEEN, "e8"},  {"e8=", 1, QUEEN, "e8"},     {"e7e8", 1, QUEEN, "e7e8"}, {"e7e8=R", 1, ROOK, "e7e8"},
        {"e8Q", 0, EMPTY, "e8Q"},  {"e8=N=Q", 1, KNIGHT, "e8"}, {"=Q", 0, EMPTY, ""},       {"Pe8", 0, EMPTY, "Pe8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetFen(pos, "k7/4P3/8/8/8/8/8/4K3 w - -");
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s", c.text);
        EXPECT_EQ(MakeStringMove(pos, buf), c.result);
        EXPECT_STREQ(buf, c.cut);
        EXPECT_EQ(pos.board[Sq("e8")], c.piece);
        EXPECT_EQ(pos.board[Sq("e7")], c.result ? EMPTY : PAWN);
    }
}

TEST(Promotion, CapturingAndBlack) {
    Position pos;
    const struct {
        const char* fen;
        const char* text;
        const char* square;
        short piece;
    } cases[] = {
        {"k2r4/4P3/8/8/8/8/8/4K3 w - -", "exd8=N", "d8", KNIGHT},
        {"k2r4/4P3/8/8/8/8/8/4K3 w - -", "exd8", "d8", QUEEN},
        {"k2r4/4P3/8/8/8/8/8/4K3 w - -", "ed", "d8", QUEEN},
        {"k2r4/4P3/8/8/8/8/8/4K3 w - -", "e7d8=b", "d8", BISHOP},
        {"4k3/8/8/8/8/8/3p4/K7 b - -", "d1=R", "d1", ROOK},
        {"4k3/8/8/8/8/8/3p4/K7 b - -", "d1=n", "d1", KNIGHT},
        {"4k3/8/8/8/8/8/3p4/K7 b - -", "d1", "d1", QUEEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetFen(pos, c.fen);
        const short mover = pos.sideToMove;
        EXPECT_EQ(Try(pos, c.text), 1);
        EXPECT_EQ(pos.board[Sq(c.square)], c.piece);
        EXPECT_EQ(pos.color[Sq(c.square)], mover);
        EXPECT_TRUE(ListsConsistent(pos));
    }
}

TEST(Promotion, FlaggedAndTakenBack) {
    Position pos;
    Generator g(pos);
    SetFen(pos, "k7/4P3/8/8/8/8/8/4K3 w - -");
    const Position before = pos;
    g.ComputeAttacks(WHITE);
    g.ComputeAttacks(BLACK);
    const int n = g.GenerateMoves(WHITE);
    const MoveRecord* promo = nullptr;
    for (int i = 0; i < n; ++i)
        if (g.moveList[i].from == Sq("e7")) promo = &g.moveList[i];
    ASSERT_NE(promo, nullptr);
    const MoveRecord m = *promo;
    EXPECT_EQ(m.flags, FLAG_PROMOTE);
    const Captured cap = ApplyMove(pos, WHITE, m);
    EXPECT_EQ(pos.board[Sq("e8")], QUEEN);
    RetractMove(pos, WHITE, m, cap);
    EXPECT_EQ(pos.board[Sq("e7")], PAWN);
    EXPECT_EQ(pos.board[Sq("e8")], EMPTY);
    EXPECT_TRUE(SamePosition(before, pos));
}

TEST(Legality, PinnedKnightAndGuardedSquares) {
    Position pos;
    Generator g(pos);
    SetFen(pos, "4k3/4r3/8/8/8/8/4N3/4K3 w - -");
    g.ComputeAttacks(WHITE);
    g.ComputeAttacks(BLACK);
    int n = g.GenerateMoves(WHITE);
    std::vector<MoveRecord> knight;
    for (int i = 0; i < n; ++i)
        if (g.moveList[i].from == Sq("e2")) knight.push_back(g.moveList[i]);
    EXPECT_EQ(knight.size(), 6u);
    for (const auto& m : knight) EXPECT_EQ(g.LeavesKingCapturable(WHITE, m), 1);
    EXPECT_EQ(Try(pos, "Nc3"), 0);
    EXPECT_EQ(Try(pos, "Kd2"), 1);

    // e4 is guarded only by the pawn on d5.
    SetFen(pos, "4k3/8/8/3p4/8/4K3/8/8 w - -");
    g.ComputeAttacks(WHITE);
    g.ComputeAttacks(BLACK);
    n = g.GenerateMoves(WHITE);
    const auto e4 = std::find_if(g.moveList, g.moveList + n, [](const MoveRecord& m) { return m.to == Sq("e4"); });
    ASSERT_NE(e4, g.moveList + n);
    EXPECT_EQ(g.LeavesKingCapturable(WHITE, *e4), 1);
    EXPECT_EQ(Try(pos, "Ke4"), 0);
    EXPECT_EQ(Try(pos, "Kd4"), 1);
}

struct TextCase {
    const char* fen;  // nullptr: the initial position
    const char* text;
    short ok;
};

const TextCase kTextCases[] = {
    {nullptr, "e4", 1},
    {nullptr, "e2e4", 1},
    {nullptr, "Nf3", 1},
    {nullptr, "N1f3", 1},
    {nullptr, "Ngf3", 1},
    {nullptr, "Ng1f3", 1},
    {nullptr, "g1f3", 1},
    {nullptr, "nf3", 0},
    {nullptr, "Pe4", 0},
    {nullptr, "e5", 0},
    {nullptr, "Nf3+", 0},
    {nullptr, "O-O", 0},
    {nullptr, "", 0},
    {nullptr, "e4!", 0},
    {nullptr, "1.e4", 0},
    {nullptr, "Nxf3", 0},
    {nullptr, "E4", 0},
    {nullptr, "g1h1", 0},
    {nullptr, "Ng1", 0},
    {nullptr, "=", 0},
    {nullptr, "e2-e4", 0},
    {nullptr, "Kf1", 0},
    {nullptr, "\xff\x01", 0},
    // Two knights reach d2.
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "Nd2", 0},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "Nbd2", 1},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "N1d2", 1},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "Nb1d2", 1},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "b1d2", 1},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "Nfd2", 1},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "N3d2", 1},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "Nf3d2", 1},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "Nb2", 0},
    // Two rooks on one file.
    {"4k3/8/8/R7/8/8/8/R3K3 w - -", "Ra3", 0},
    {"4k3/8/8/R7/8/8/8/R3K3 w - -", "R1a3", 1},
    {"4k3/8/8/R7/8/8/8/R3K3 w - -", "R5a3", 1},
    {"4k3/8/8/R7/8/8/8/R3K3 w - -", "Raa3", 0},
    // Pawn captures need no mark; pieces do.
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "cxd5", 1},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "exd5", 1},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "cd5", 1},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "cd", 1},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "c4d5", 1},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "xd5", 0},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "d5", 0},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "exd", 0},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "ce", 0},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "e.p.", 0},
    {"4k3/8/8/8/8/5p2/8/4K1N1 w - -", "Nxf3", 1},
    {"4k3/8/8/8/8/5p2/8/4K1N1 w - -", "Nf3", 0},
    {"4k3/8/8/8/8/5p2/8/4K1N1 w - -", "g1f3", 1},
    {"4k3/8/8/8/8/8/8/4K1N1 w - -", "Nxf3", 0},
    // One pawn with two captures, two pawns with one target.
    {"4k3/8/8/8/3p4/2P1P3/8/4K3 b - -", "dxe3", 1},
    {"4k3/8/8/8/3p4/2P1P3/8/4K3 b - -", "dc", 1},
    {"4k3/8/8/8/8/3p4/2P1P3/4K3 w - -", "cxd3", 1},
    {"4k3/8/8/8/8/3p4/2P1P3/4K3 w - -", "ed", 1},
    {"4k3/8/8/8/2p1p3/3P4/8/4K3 b - -", "xd3", 0},
    {"4k3/8/8/8/2p1p3/3P4/8/4K3 b - -", "d3", 0},
    {"4k3/8/8/8/2p1p3/3P4/8/4K3 b - -", "exd3", 1},
};

TEST(MoveText, AcceptedAndRefusedTexts) {
    Position pos;
    for (const auto& c : kTextCases) {
        SCOPED_TRACE(std::string(c.fen ? c.fen : "start") + " | " + c.text);
        if (c.fen)
            SetFen(pos, c.fen);
        else
            InitProgram(pos);
        const Position before = pos;
        EXPECT_EQ(Try(pos, c.text), c.ok);
        if (c.ok == 0) {
            EXPECT_TRUE(std::equal(before.board, before.board + 64, pos.board));
            EXPECT_TRUE(std::equal(before.color, before.color + 64, pos.color));
            EXPECT_EQ(pos.sideToMove, before.sideToMove);
            EXPECT_EQ(pos.opponent, before.opponent);
        } else {
            EXPECT_EQ(pos.sideToMove, before.opponent);
        }
        EXPECT_TRUE(ListsConsistent(pos));
    }
}

TEST(MoveText, PinDecidesBetweenKnights) {
    Position pos;
    SetFen(pos, "4k3/8/2b5/8/8/5N2/8/1N5K w - -");
    EXPECT_EQ(Try(pos, "Nd2"), 1);
    EXPECT_EQ(pos.board[Sq("b1")], EMPTY);
    EXPECT_EQ(pos.board[Sq("d2")], KNIGHT);
    EXPECT_EQ(pos.board[Sq("f3")], KNIGHT);
}

// A failed call that tested a candidate leaves epSquare cleared; one that
// matched nothing leaves it alone.
TEST(MoveText, FailureAndEnPassantState) {
    Position pos;
    const struct {
        const char* text;
        short ep;
    } cases[] = {
        {"Kf7", -1},                            // matches, but a rook guards f7
        {"Kd8", -1}, {"Ka1", 20},               // no such move
        {"Nf3", 20}, {"", 20},    {"Ke7", -1},  // played
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetFen(pos, "4k3/8/8/8/8/8/4P3/3RKR2 w - -");
        ASSERT_EQ(Try(pos, "e4"), 1);
        const short result = Try(pos, c.text);
        if (result == 0) {
            EXPECT_EQ(pos.epSquare, c.ep);
            EXPECT_EQ(pos.sideToMove, BLACK);
        } else {
            EXPECT_EQ(pos.epSquare, -1);
        }
    }
    // Two legal matches: tested, refused, cleared.
    SetFen(pos, "1n2k3/8/5n2/8/8/8/4P3/4K3 w - -");
    ASSERT_EQ(Try(pos, "e4"), 1);
    EXPECT_EQ(Try(pos, "Nd7"), 0);
    EXPECT_EQ(pos.epSquare, -1);
    EXPECT_EQ(Try(pos, "Nbd7"), 1);
}

TEST(Notation, CharToPiece) {
    const struct {
        char ch;
        short piece;
    } cases[] = {{'P', 1}, {'p', 1}, {'N', 2}, {'n', 2}, {'B', 3},  {'b', 3}, {'R', 4}, {'r', 4}, {'Q', 5},
                 {'q', 5}, {'K', 6}, {'k', 6}, {' ', 0}, {'\0', 0}, {'x', 0}, {'1', 0}, {'=', 0}};
    for (const auto& c : cases) EXPECT_EQ(CharToPiece(c.ch), c.piece) << c.ch;
}

TEST(Notation, FiveForms) {
    Position pos;
    const struct {
        const char* fen;
        short from, to;
        const char* forms[5];
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 255, 0, {"", "o-o", "O-O", "0-0", ""}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 0, 255, {"", "o-o-o", "O-O-O", "0-0-0", ""}},
        {"4k3/8/8/8/8/8/4P3/4K3 w - -", Sq("e2"), Sq("e4"), {"e2e4", "e4", "e4", "", ""}},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", Sq("e4"), Sq("d5"), {"e4d5", "ed", "ed5", "exd5", ""}},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - -", Sq("e5"), Sq("d6"), {"e5d6", "ed", "ed6", "exd6", ""}},
        {"4k3/8/8/8/8/8/8/4K1N1 w - -", Sq("g1"), Sq("f3"), {"g1f3", "Nf3", "N1f3", "Ngf3", "Ng1f3"}},
        {"4k3/8/8/8/8/5p2/8/4K1N1 w - -", Sq("g1"), Sq("f3"), {"g1f3", "Nxf3", "N1xf3", "Ngxf3", "Ng1xf3"}},
        {"4k3/8/8/8/8/8/8/4K3 w - -", Sq("e1"), Sq("e2"), {"e1e2", "Ke2", "K1e2", "Kee2", "Ke1e2"}},
        {"4k3/8/8/8/8/8/3r4/4K3 w - -", Sq("e8"), Sq("d7"), {"e8d7", "Kd7", "K8d7", "Ked7", "Ke8d7"}},
        {"4k3/8/8/8/8/8/8/4K3 w - -", Sq("e1"), Sq("e1"), {"", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.to));
        SetFen(pos, c.fen);
        char mvstr[5][7];
        algbrGnu(pos, c.from, c.to, mvstr);
        for (int i = 0; i < 5; ++i) EXPECT_STREQ(mvstr[i], c.forms[i]) << "form " << i;
    }
}

// The FEN of positions reached by play, clocks, rights and en passant
// square included.
TEST(Fen, WritesThePositionReached) {
    Position pos;
    const struct {
        const char* moves;
        const char* fen;
    } cases[] = {
        {"", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {"e4 e5 Nf3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        {"e4 d5 exd5 Qxd5 Nc3 Qa5 Nf3", "rnb1kbnr/ppp1pppp/8/q7/8/2N2N2/PPPP1PPP/R1BQKB1R b KQkq - 3 4"},
        // Rights lost to a rook or king that went and came back.
        {"Nf3 Nf6 Rg1 Rg8 Rh1", "rnbqkbr1/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R b Qq - 5 3"},
        {"e4 e5 Ke2 Ke7 Ke1 Ke8", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - - 4 4"},
        // Castling is no capture and no pawn move; en passant is both.
        {"e4 e5 Nf3 Nc6 Bc4 Bc5 O-O", "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4"},
        {"e4 Nf6 e5 d5 exd6", "rnbqkb1r/ppp1pppp/3P1n2/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
        // An underpromotion taking the rook on its corner.
        {"e4 d5 e5 f5 exf6 Nc6 fxg7 Be6 gxh8=N", "r2qkbnN/ppp1p2p/2n1b3/3p4/8/8/PPPP1PPP/RNBQKBNR b KQq - 0 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves);
        InitProgram(pos);
        ASSERT_EQ(Play(pos, c.moves), -1);
        char fen[kFenSize];
        WriteFen(pos, fen, sizeof fen);
        EXPECT_STREQ(fen, c.fen);
    }
}

// A refused text whose candidates were tried clears pos.epSquare, as the rule
// says; the position's en passant square stays in its FEN.
TEST(Fen, RefusedMoveKeepsTheEnPassantSquare) {
    Position pos;
    InitProgram(pos);
    ASSERT_EQ(Play(pos, "d4 e6 Nc3 Bb4 e4 d5"), -1);
    EXPECT_EQ(Try(pos, "Nb5"), 0);  // the knight is pinned
    EXPECT_EQ(pos.epSquare, -1);
    char fen[kFenSize];
    WriteFen(pos, fen, sizeof fen);
    EXPECT_STREQ(fen, "rnbqk1nr/ppp2ppp/4p3/3p4/1b1PP3/2N5/PPP2PPP/R1BQKBNR w KQkq d6 0 4");
    char cut[9];
    WriteFen(pos, cut, sizeof cut);
    EXPECT_STREQ(cut, "rnbqk1nr");
}

// Set-ups as they stand in real files, each written back in the game's
// convention: rights by rook file for Chess960, KQkq otherwise.
TEST(Fen, ReadsSetUpsAndWritesThemBack) {
    Position pos;
    const struct {
        const char* fen;
        bool chess960;  // the game's variant
        const char* written;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false,
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true,
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - -", false, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"  4k3/8/8/8/8/8/8/4K3   b -  -  7   40 ", false, "4k3/8/8/8/8/8/8/4K3 b - - 7 40"},
        // Rook files in a standard game are its corners.
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 5 20", false, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 20"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", false, "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1"},
        // A rook off its corner or a king off e1 makes the game Chess960.
        {"nbbrknrq/pppppppp/8/8/8/8/PPPPPPPP/NBBRKNRQ w KQkq - 0 1", false,
         "nbbrknrq/pppppppp/8/8/8/8/PPPPPPPP/NBBRKNRQ w GDgd - 0 1"},
        {"rnkbbqnr/pppppppp/8/8/8/8/PPPPPPPP/RNKBBQNR w HAha - 0 1", false,
         "rnkbbqnr/pppppppp/8/8/8/8/PPPPPPPP/RNKBBQNR w HAha - 0 1"},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true,
         "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9"},
        {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", true,
         "b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9"},
        // The outermost rook of a wing, and letters of both kinds mixed.
        {"4k3/8/8/8/8/8/8/RR2K1RR w KQ - 0 1", false, "4k3/8/8/8/8/8/8/RR2K1RR w KQ - 0 1"},
        {"rk2r3/8/8/8/8/8/8/RK2R3 w Ea - 0 1", false, "rk2r3/8/8/8/8/8/8/RK2R3 w Ea - 0 1"},
        {"1r2kr2/8/8/8/8/8/8/1R2KR2 w Fb - 0 1", false, "1r2kr2/8/8/8/8/8/8/1R2KR2 w Fb - 0 1"},
        {"1r2kr2/8/8/8/8/8/8/1R2KR2 w kQ - 0 1", false, "1r2kr2/8/8/8/8/8/8/1R2KR2 w Bf - 0 1"},
        // En passant squares a pawn has just crossed, whether or not one can take there.
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", false,
         "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", false,
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        // The side to move may be in check.
        {"4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", false, "4k3/8/8/8/8/8/8/4R1K1 b - - 0 1"},
        // Some programs write a fullmove number of 0, which is the first move.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", false, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 b - - 3 0", false, "4k3/8/8/8/8/8/8/4K3 b - - 3 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 00", false, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(ReadFen(pos, c.fen, c.chess960), FEN_OK);
        EXPECT_TRUE(ListsConsistent(pos));
        char fen[kFenSize];
        WriteFen(pos, fen, sizeof fen);
        EXPECT_STREQ(fen, c.written);
    }
}

// One row per fault; a refused set-up leaves the initial position.
TEST(Fen, RefusesWhatPlayCannotReach) {
    Position pos;
    const struct {
        const char* fen;
        FenFault fault;
    } cases[] = {
        {"", FEN_UNREADABLE},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq -", FEN_UNREADABLE},              // seven ranks
        {"4k3/8/8/8/8/8/8/4K3/8 w - -", FEN_UNREADABLE},                              // nine
        {"4k3/8/8/8/8/8/8/4K4 w - -", FEN_UNREADABLE},                                // nine files
        {"4k3/8/8/8/8/8/8/4K2 w - -", FEN_UNREADABLE},                                // seven
        {"4k3/8/8/8/8/8/8/4K2X w - -", FEN_UNREADABLE},                               // no such piece
        {"4k3/8/8/8/8/8/8/4K3 x - -", FEN_UNREADABLE},                                // no such side
        {"4k3/8/8/8/8/8/8/4K3 w -", FEN_UNREADABLE},                                  // three fields
        {"4k3/8/8/8/8/8/8/4K3 w - - 0", FEN_UNREADABLE},                              // five
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 x", FEN_UNREADABLE},                          // seven
        {"4k3/8/8/8/8/8/8/4K3 w - - -1 1", FEN_UNREADABLE},                           // no sign
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 2147483648", FEN_UNREADABLE},                   // past 32 bits
        {"4k3/8/8/8/8/8/8/4K3 w - e9", FEN_UNREADABLE},                               // no such square
        {"4k3/8/8/8/8/8/8/R3K2R w KX -", FEN_UNREADABLE},                             // no such right
        {"4k3/8/8/8/8/8/8/R3K2R w KK -", FEN_UNREADABLE},                             // one wing twice
        {"4k3/8/8/8/8/8/8/R3K2R w KH -", FEN_UNREADABLE},                             // the same rook twice
        {"4k3/8/8/8/8/8/8/8 w - -", FEN_KING_COUNT},                                  // no White king
        {"4k3/8/8/8/8/8/8/3KK3 w - -", FEN_KING_COUNT},                               // two
        {"4k3/8/8/8/8/NNNNNNNN/NNNNNNNN/4K3 w - -", FEN_TOO_MANY_MEN},                // seventeen White men
        {"4k3/8/8/8/8/8/8/P3K3 w - -", FEN_PAWN_ON_END_RANK},                         // on the first rank
        {"p3k3/8/8/8/8/8/8/4K3 w - -", FEN_PAWN_ON_END_RANK},                         // on the last
        {"4k3/8/8/8/8/8/4K3/7R w K -", FEN_CASTLING},                                 // the king off its first rank
        {"4k3/8/8/8/8/8/8/R3K3 w K -", FEN_CASTLING},                                 // no rook on that wing
        {"4k3/8/8/8/8/8/8/4K2r w K -", FEN_CASTLING},                                 // only Black's rook there
        {"4k3/8/8/8/8/8/8/R3K2R w G -", FEN_CASTLING},                                // no rook on that file
        {"4k3/8/8/8/8/8/8/R3K2R w E -", FEN_CASTLING},                                // the king's own file
        {"r3k2r/8/8/8/8/8/8/4K3 w kq -", FEN_OK},                                     // (Black's rights alone are fine)
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4", FEN_EN_PASSANT},  // not the third rank
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3", FEN_EN_PASSANT},  // White crossed it, White to move
        {"4k3/8/8/8/8/8/8/4K3 b - e3", FEN_EN_PASSANT},                               // no pawn beyond it
        {"4k3/8/8/8/4P3/4N3/8/4K3 b - e3", FEN_EN_PASSANT},                           // the square taken
        {"4k3/8/8/8/4P3/8/4P3/4K3 b - e3", FEN_EN_PASSANT},                           // the pawn's start taken
        {"4k3/8/8/8/8/8/8/4R1K1 w - -", FEN_CHECK},                                   // Black, not to move, in check
        {"8/8/8/8/8/8/8/3kK3 b - -", FEN_CHECK},                                      // kings side by side
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(ReadFen(pos, c.fen, false), c.fault);
        if (c.fault == FEN_OK) continue;
        char fen[kFenSize];
        WriteFen(pos, fen, sizeof fen);
        EXPECT_STREQ(fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    }
    EXPECT_EQ(ReadFen(pos, nullptr, false), FEN_UNREADABLE);
}

// Play goes on from the set-up's clocks, and a Chess960 game's rights stay
// named by file as they are lost.
TEST(Fen, PlayCarriesTheSetUpOn) {
    Position pos;
    const struct {
        const char* fen;
        const char* moves;
        const char* written;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 12 40", "Kf1", "4k3/8/8/8/8/8/8/5K1R b - - 13 40"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 12 40", "Kf1 Kd8", "3k4/8/8/8/8/8/8/5K1R w - - 14 41"},
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 9 70", "e5", "4k3/8/8/4p3/8/8/8/4K3 w - e6 0 71"},
        {"rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1", "Rh1 Rh8", "rk5r/8/8/8/8/8/8/RK5R w Aa - 2 2"},
        {"rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1", "O-O-O Rh8", "rk5r/8/8/8/8/8/8/2KR2R1 w a - 2 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " | " + c.moves);
        ASSERT_EQ(ReadFen(pos, c.fen, false), FEN_OK);
        ASSERT_EQ(Play(pos, c.moves), -1);
        char fen[kFenSize];
        WriteFen(pos, fen, sizeof fen);
        EXPECT_STREQ(fen, c.written);
    }
}

// What the board shows of the move just played and of the side to move:
// the squares the move left and reached (the king's for castling), and
// whether the side to move is in check.
TEST(Position, LastMoveAndCheck) {
    const struct {
        const char* name;
        const char* fen;  // null: the initial position
        bool chess960;
        const char* moves;
        const char* from;  // null: no move marked
        const char* to;
        bool check;
    } cases[] = {
        {"start", nullptr, false, "", nullptr, nullptr, false},
        {"set-up", "4k3/8/8/8/8/8/4P3/4K3 w - - 5 40", false, "", nullptr, nullptr, false},
        {"capture", nullptr, false, "e4 d5 exd5", "e4", "d5", false},
        {"en passant", nullptr, false, "e4 a6 e5 d5 exd6", "e5", "d6", false},
        {"castles short", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "O-O", "e1", "g1", false},
        {"castles long", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, "O-O-O", "e8", "c8", false},
        {"960 short", "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1", true, "O-O", "b1", "g1", false},
        // The rook lands on the open file of White's king.
        {"960 long", "1r1k2r1/8/8/8/8/8/8/1R1K2R1 b GBgb - 0 1", true, "O-O-O", "d8", "c8", true},
        {"960, the king on its square", "rk5r/8/8/8/8/8/8/R5KR w HAha - 0 1", true, "O-O", "g1", "g1", false},
        {"promotion", "8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", false, "e8=N", "e7", "e8", true},
        {"check", nullptr, false, "e4 f6 d4 g5 Qh5", "d1", "h5", true},
        {"out of check", nullptr, false, "e4 e5 Qh5 Nc6 Qxf7 Kxf7", "e8", "f7", false},
        {"refused move keeps the last", nullptr, false, "e4 e5 Ke3", "e7", "e5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Position pos;
        if (c.fen) {
            ASSERT_EQ(ReadFen(pos, c.fen, c.chess960), FEN_OK);
        }
        Play(pos, c.moves);
        EXPECT_EQ(pos.lastFrom, c.from ? Sq(c.from) : -1);
        EXPECT_EQ(pos.lastTo, c.to ? Sq(c.to) : -1);
        EXPECT_EQ(SideToMoveInCheck(pos), c.check);
    }
    // Back at the start, nothing is marked.
    Position pos;
    ASSERT_EQ(Play(pos, "e4 e5"), -1);
    InitProgram(pos);
    EXPECT_EQ(pos.lastFrom, -1);
    EXPECT_EQ(pos.lastTo, -1);
}

// Positions are values: games played on three positions at once, a move
// of each in turn, pass through the positions each passes through played
// alone.
TEST(Position, GamesInterleavedAsPlayedAlone) {
    const struct {
        const char* fen;  // null: the initial position
        bool chess960;
        const char* moves;
    } games[] = {
        {nullptr, false,
         "e4 e5 Nf3 d6 d4 Bg4 dxe5 Bxf3 Qxf3 dxe5 Bc4 Nf6 Qb3 Qe7 Nc3 c6 Bg5 b5 Nxb5 cxb5 Bxb5 Nbd7 O-O-O Rd8 "
         "Rxd7 Rxd7 Rd1 Qe6 Bxd7 Nxd7 Qb8 Nxb8 Rd8"},
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1", true, "O-O O-O-O Kh1 d5 d4 Kb8 Rab1 Rc8"},
        {nullptr, false, "e4 Nf6 e5 d5 exd6 e6 dxc7 Qe7 cxb8=N Rxb8 Nf3 Qc5 Be2 Qxc2 O-O"},
    };
    auto start = [](Position& pos, const char* fen, bool chess960) {
        if (fen)
            ASSERT_EQ(ReadFen(pos, fen, chess960), FEN_OK);
        else
            InitProgram(pos);
    };
    auto tokens = [](const char* moves) {
        std::vector<std::string> out;
        std::istringstream in(moves);
        for (std::string t; in >> t;) out.push_back(t);
        return out;
    };
    // Alone: the FEN after every half-move.
    std::vector<std::vector<std::string>> alone;
    for (const auto& g : games) {
        Position pos;
        start(pos, g.fen, g.chess960);
        alone.emplace_back();
        for (const std::string& t : tokens(g.moves)) {
            ASSERT_EQ(Try(pos, t.c_str()), 1) << t;
            char fen[kFenSize];
            WriteFen(pos, fen, sizeof fen);
            alone.back().push_back(fen);
        }
    }
    Position positions[3];
    std::vector<std::string> moves[3];
    size_t longest = 0;
    for (int i = 0; i < 3; ++i) {
        start(positions[i], games[i].fen, games[i].chess960);
        moves[i] = tokens(games[i].moves);
        longest = std::max(longest, moves[i].size());
    }
    for (size_t m = 0; m < longest; ++m) {
        for (int i = 0; i < 3; ++i) {
            if (m >= moves[i].size()) continue;
            SCOPED_TRACE(std::to_string(i) + " " + moves[i][m]);
            ASSERT_EQ(Try(positions[i], moves[i][m].c_str()), 1);
            char fen[kFenSize];
            WriteFen(positions[i], fen, sizeof fen);
            EXPECT_EQ(fen, alone[i][m]);
            EXPECT_TRUE(ListsConsistent(positions[i]));
        }
    }
}
