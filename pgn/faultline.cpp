#include "pgn/faultline.h"

#include <cstring>

#include "pgn/pape.h"
#include "pgn/pgnreader.h"

namespace {

long OffsetOf(const ParseAndPlayEngine& engine, const char* token, size_t movetext) {
    return token ? static_cast<long>(movetext) + static_cast<long>(token - engine.tokbuf.data()) : -1;
}

}  // namespace

long FaultOffset(ParseAndPlayEngine& engine, const char* text, size_t movetext) {
    if (const char* fault = engine.StartFault()) {
        // The variant is judged before the set-up, so a game whose variant
        // is refused points there; one whose set-up is refused has a FEN.
        const char* const names[] = {"Variant", "FEN"};
        TagValue tags[2];
        FindTagValues(text, movetext, names, 2, tags);
        const TagValue& tag = std::strcmp(fault, "Unsupported variant") == 0 ? tags[0] : tags[1];
        return tag.text ? static_cast<long>(tag.text - text) : -1;
    }
    // The work copy is the movetext byte for byte, cut and blanked in
    // place, so a token's place in it is its place in the movetext.
    engine.Reset();
    short err = 0;
    int count = engine.CountMoves(&err);
    long at = -1;
    if (err == 2 || err == 3) {
        // Counting stops on the token that should have been a move number,
        // or on the one after the result.
        at = OffsetOf(engine, engine.curtok, movetext);
    } else if (err == 1) {
        engine.Reset();
        const char* last = nullptr;
        for (; engine.curtok; engine.GetNextToken()) last = engine.curtok;
        at = OffsetOf(engine, last, movetext);
    } else {
        engine.Reset();
        // The replay stops with the move it could not play as the token.
        if (engine.SetPositionToMove(count - 1) != 0) at = OffsetOf(engine, engine.curtok, movetext);
    }
    engine.Reset();
    return at;
}
