// The diagnosis as the window composes it from the engine's own steps,
// counting and then replaying: the long way DiagnoseGame must agree with.
#pragma once

#include <cstdio>
#include <string>

#include "pgn/pape.h"

// Leaves the engine where the replay stops, as the window would show it:
// SetPositionToMove to the last half-move counted, sound shape or not.
inline std::string ComposedDiagnosis(ParseAndPlayEngine& engine) {
    engine.Reset();
    short err = 0;
    int count = engine.CountMoves(&err);
    engine.Reset();
    int b = engine.SetPositionToMove(ParseAndPlayEngine::LastCounted(count, err));
    char text[80] = "";
    if (engine.StartFault()) {
        std::snprintf(text, sizeof text, "%s", engine.StartFault());
    } else if (err != 0) {
        std::snprintf(text, sizeof text, "%s at move %lld", engine.ExplainError(err), engine.FullMoveOf(count));
    } else if (b != 0) {
        std::snprintf(text, sizeof text, "%s%lld illegal",
                      engine.IsBlacksHalfMove(b) ? "Black's move " : "White's move ", engine.FullMoveOf(b));
    }
    return text;
}
