// A position read from and written as FEN.
#pragma once

#include <cstddef>

struct Position;

// Room for any FEN WriteFen writes, its NUL included.
constexpr size_t kFenSize = 128;

// Why a set-up is refused; the first fault found counts.
enum FenFault : short {
    FEN_OK,
    FEN_UNREADABLE,        // not four or six fields of the right form
    FEN_KING_COUNT,        // a side without exactly one king
    FEN_TOO_MANY_MEN,      // more than sixteen men of one side
    FEN_PAWN_ON_END_RANK,  // a pawn on the first or last rank
    FEN_CASTLING,          // a right without its king on the first rank or its rook
    FEN_EN_PASSANT,        // a square no pawn can just have crossed
    FEN_CHECK,             // the side not to move is in check
};

// Sets pos up as fen gives it: placement, side to move, castling rights,
// en passant square, halfmove clock and fullmove number (0 and 1 when the
// last two fields are missing; a fullmove number of 0 reads as 1). A
// castling right is "-", K or Q (k, q) for
// the outermost rook of that wing, or the rook's file, A-H (a-h), in any
// mix. The game castles by Chess960's rules when isChess960 says so or a
// right names a rook off its corner or a king off e1 (e8). Returns FEN_OK,
// or the fault with the initial position set up instead: nothing is
// repaired.
FenFault ReadFen(Position& pos, const char* fen, bool isChess960);
// Test seam: as ReadFen, but only a FEN that does not read is refused. The
// position is placed whatever it holds, a right without its king or rook
// kept on the corner, for positions play cannot reach.
FenFault PlaceFen(Position& pos, const char* fen, bool isChess960);

// Writes the FEN of the position: the placement, the side to move, the
// castling rights that stand (CastlingRight; by rook file, White's first
// and each side's from the h-file down, when the game is Chess960), the en
// passant square the last move passed over (whether or not a pawn can take
// there), the halfmove clock and the fullmove number. Cut to size, always
// terminated.
void WriteFen(const Position& pos, char* out, size_t size);
