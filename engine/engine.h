// The chess rules engine as the replay, the window and the checker use it:
// the one global position (position.h) and MakeStringMove (movetext.h).
// The reference generator, which only tests and perft use, is generate.h.
#pragma once

#include "engine/movetext.h"
#include "engine/position.h"
