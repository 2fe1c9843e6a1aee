#include "pgn/diagnose.h"

#include <cstdio>

#include "pgn/pape.h"

namespace {

// CheckGame on the game as given, and its one line.
const char* Diagnose(ParseAndPlayEngine& engine, char* errorText, size_t size, bool stay, bool restart, int* stop) {
    if (size == 0) return nullptr;
    errorText[0] = '\0';
    short err = 0;
    int b = 0;
    int count = engine.CheckGame(&err, &b, stay, restart);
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

}  // namespace

const char* DiagnoseGame(ParseAndPlayEngine& engine, char* errorText, size_t size, AfterDiagnosis after, int* stop) {
    engine.Reset();
    // Counting and replaying in one pass leaves the engine as the reset did.
    return Diagnose(engine, errorText, size, after == AfterDiagnosis::StayWhereStopped, true, stop);
}

const char* DiagnoseNextGame(ParseAndPlayEngine& engine, char* movetext, const char* header, size_t headerLength,
                             char* errorText, size_t size) {
    engine.Reset(movetext, header, headerLength);
    return Diagnose(engine, errorText, size, true, false, nullptr);
}
