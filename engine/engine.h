// The chess rules engine as the replay, the window and the checker use it:
// the one global position (position.h), MakeStringMove (movetext.h) and
// the position's FEN (fen.h). The reference generator, which only tests
// and perft use, is generate.h.
#pragma once

#include "engine/fen.h"
#include "engine/movetext.h"
#include "engine/position.h"
