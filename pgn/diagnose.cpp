#include "diagnose.h"

#include <cstdio>

#include "pape.h"

const char* DiagnoseGame(ParseAndPlayEngine& engine, char* errorText, size_t size) {
    engine.Reset();
    if (size == 0) return nullptr;
    errorText[0] = '\0';
    short err = 0;
    int count = engine.CountMoves(&err);
    if (err != 0) {
        // Unlike FindError, the window names the full move, not the count.
        std::snprintf(errorText, size, "%s at move %d", engine.ExplainError(err), (count + 1) / 2);
    } else {
        engine.Reset();
        // The count includes the result token, so count - 1 is the last half-move.
        int b = engine.SetPositionToMove(count - 1);
        if (b != 0)
            std::snprintf(errorText, size, "%s%d illegal", b % 2 ? "White's move " : "Black's move ",
                          (b + 1) / 2);
    }
    engine.Reset();
    return errorText[0] ? errorText : nullptr;
}
