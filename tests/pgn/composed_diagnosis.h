// The diagnosis as the window composes it from the engine's own steps,
// counting and then replaying: the long way DiagnoseGame must agree with.
#pragma once

#include <cstdio>
#include <string>

#include "pgn/pape.h"

inline std::string ComposedDiagnosis(ParseAndPlayEngine& engine) {
    engine.Reset();
    short err = 0;
    int count = engine.CountMoves(&err);
    char text[80] = "";
    if (err != 0) {
        std::snprintf(text, sizeof text, "%s at move %d", engine.ExplainError(err), (count + 1) / 2);
    } else {
        engine.Reset();
        int b = engine.SetPositionToMove(count - 1);
        if (b != 0)
            std::snprintf(text, sizeof text, "%s%d illegal", b % 2 ? "White's move " : "Black's move ", (b + 1) / 2);
    }
    return text;
}
