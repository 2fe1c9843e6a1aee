// The diagnosis as the window composes it from the engine's own steps,
// counting and then replaying: the long way DiagnoseGame must agree with.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "pgn/diagnose.h"
#include "pgn/pape.h"
#include "pgn/pgnreader.h"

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

// Where the diagnosis of the game points, found token by token: for an
// engine given the movetext with the headerLength bytes at header, the
// offset from the header's start of the tag value that refuses the start,
// else of the token counting stops on, or the last token for a missing
// result, or the move the replay cannot play; kNoToken when there is none.
// Leaves the engine restarted.
inline size_t ComposedTokenOffset(ParseAndPlayEngine& engine, const char* header, size_t headerLength) {
    auto at = [&](const char* token) { return token ? headerLength + engine.TokenOffset(token) : kNoToken; };
    if (const char* fault = engine.StartFault()) {
        // The variant is judged before the set-up, so a game whose variant
        // is refused points there; one whose set-up is refused has a FEN.
        const char* const names[] = {"Variant", "FEN"};
        TagValue tags[2];
        FindTagValues(header, headerLength, names, 2, tags);
        const TagValue& tag = std::strcmp(fault, "Unsupported variant") == 0 ? tags[0] : tags[1];
        return tag.text ? static_cast<size_t>(tag.text - header) : kNoToken;
    }
    engine.Reset();
    short err = 0;
    int count = engine.CountMoves(&err);
    size_t offset = kNoToken;
    if (err == 2 || err == 3) {
        offset = at(engine.curtok);
    } else if (err == 1) {
        engine.Reset();
        const char* last = nullptr;
        for (; engine.curtok; engine.GetNextToken()) last = engine.curtok;
        offset = at(last);
    } else {
        engine.Reset();
        if (engine.SetPositionToMove(count - 1) != 0) offset = at(engine.curtok);
    }
    engine.Reset();
    return offset;
}
