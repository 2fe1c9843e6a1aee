#include "tools/judge.h"

#include <cstring>

#include "engine/fen.h"
#include "pgn/diagnose.h"

void CheckJudge::Judge(char* text, size_t length, size_t movetext, GameVerdict& v) {
    // The one diagnosis decides, and leaves the board where the replay stops.
    const Diagnosis d = DiagnoseNextGame(engine, text + movetext, text, movetext);
    // What the engine says of a game it could not hold whole is not said.
    if (d.kind == FaultKind::OutOfMemory) {
        v.tooLarge = true;
        return;
    }
    v.hit = d.Faulty();
    if (positions) {
        WriteFen(engine.GetPosition(), v.line, sizeof v.line);
        v.hasLine = true;
        return;
    }
    if (!v.hit) return;
    FormatDiagnosis(d, v.line, sizeof v.line);
    v.hasLine = true;
    if (lines) {
        size_t offset = d.tokenOffset == kNoToken ? length : d.tokenOffset;
        // With no token to name, the game's last byte that is not blank.
        if (d.tokenOffset == kNoToken) {
            while (offset > 0 && std::strchr(" \t\n\v\f\r", text[offset - 1])) --offset;
            if (offset > 0) --offset;
        }
        v.lineFeeds = CountLineFeeds(text, offset);
    }
}
