// The engine's position written as FEN.
#pragma once

#include <cstddef>

// Room for any FEN WriteFen writes, its NUL included.
constexpr size_t kFenSize = 128;

// Writes the FEN of the position: the placement, the side to move, the
// castling rights that stand (CastlingRight), the en passant square the
// last move passed over (whether or not a pawn can take there), the
// halfmove clock and the fullmove number. Cut to size, always terminated.
void WriteFen(char* out, size_t size);
