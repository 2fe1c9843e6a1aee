// The chess rules engine as the replay, the window and the checker use it:
// the position as a value (position.h), MakeStringMove (movetext.h) and
// the position read from and written as FEN (fen.h). The reference
// generator (generate.h) is for tests and perft; the resolver takes only
// its en passant test and, for positions no game reaches, the matching
// rule itself, and the FEN reader its attack map for the check a set-up
// may not hold.
#pragma once

#include "engine/fen.h"
#include "engine/movetext.h"
#include "engine/position.h"
