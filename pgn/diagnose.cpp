#include "pgn/diagnose.h"

#include <cstdio>

#include "pgn/pape.h"

const char* DiagnoseGame(ParseAndPlayEngine& engine, char* errorText, size_t size) {
    engine.Reset();
    if (size == 0) return nullptr;
    errorText[0] = '\0';
    short err = 0;
    int b = 0;
    // Counting and replaying in one pass leaves the engine as the reset did.
    int count = engine.CheckGame(&err, &b);
    if (engine.OutOfMemory()) return nullptr;
    if (err != 0) {
        // Unlike FindError, the window names the full move, not the count.
        std::snprintf(errorText, size, "%s at move %d", engine.ExplainError(err), (count + 1) / 2);
    } else if (b != 0) {
        std::snprintf(errorText, size, "%s%d illegal", b % 2 ? "White's move " : "Black's move ", (b + 1) / 2);
    }
    return errorText[0] ? errorText : nullptr;
}
