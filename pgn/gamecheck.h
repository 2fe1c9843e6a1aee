// The one-pass check: each token of a game cut once, told apart by kind and
// checked against the shape as it comes, the moves played as they come
// while the window's replay would take the same tokens, else replayed from
// a table of the tokens as the replay takes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/position.h"
#include "pgn/gamestart.h"

// The tokens of one game: the first, cut by the reset, and the text after
// it, in the work copy at base, which stands headerBytes into the game's
// text.
struct TokenRun {
    char* first;
    char* rest;
    const char* base;
    size_t headerBytes;

    size_t Offset(const char* token) const { return headerBytes + static_cast<size_t>(token - base); }
};

// What one walk over the tokens found: CountMoves's count and error code,
// and the Offset of the token the code is about (kNoToken for none);
// whether the moves were played as they came, as the replay would play
// them; and then the half-move at which it stopped, or 0, and its token.
struct TokenWalk {
    int count;
    short err;
    size_t errAt;
    bool together;
    int failed;
    size_t failedAt;
};

// Cuts and walks every token of run, numbered as start numbers them, with
// play playing the moves on pos while the replay would take the same ones.
// With kMarks each token goes into marks, which has room for one entry per
// two bytes of the text from the first token on.
template <bool kMarks>
TokenWalk WalkTokens(Position& pos, const GameStart& start, TokenRun run, bool play, std::uint16_t* marks);
// The replay on the table WalkTokens<true> made, on the tokens it cut,
// from the start: the half-move at which SetPositionToMove(target) stops,
// or 0, and the Offset of the token it stopped on (kNoToken when the
// tokens ran out).
int ReplayMarks(Position& pos, const TokenRun& run, const std::uint16_t* marks, int target, size_t& stoppedAt);
