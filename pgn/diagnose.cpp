#include "pgn/diagnose.h"

#include <cstdio>

#include "pgn/pape.h"

const char* DiagnoseGame(ParseAndPlayEngine& engine, char* errorText, size_t size, AfterDiagnosis after, int* stop) {
    engine.Reset();
    if (size == 0) return nullptr;
    errorText[0] = '\0';
    short err = 0;
    int b = 0;
    // Counting and replaying in one pass leaves the engine as the reset did.
    int count = engine.CheckGame(&err, &b, after == AfterDiagnosis::StayWhereStopped);
    if (engine.OutOfMemory()) return nullptr;
    if (const char* fault = engine.StartFault()) {
        std::snprintf(errorText, size, "%s", fault);
        if (stop) *stop = 0;
    } else if (err != 0) {
        // Unlike FindError, the window names the full move, not the count.
        std::snprintf(errorText, size, "%s at move %lld", engine.ExplainError(err), engine.FullMoveOf(count));
        if (stop) *stop = ParseAndPlayEngine::LastCounted(count, err);
    } else if (b != 0) {
        std::snprintf(errorText, size, "%s%lld illegal", engine.IsBlacksHalfMove(b) ? "Black's move " : "White's move ",
                      engine.FullMoveOf(b));
        if (stop) *stop = b - 1;
    }
    return errorText[0] ? errorText : nullptr;
}
