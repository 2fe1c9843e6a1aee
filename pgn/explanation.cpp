/*
 * Turns a finished diagnosis into a sentence for the player. Shape faults are worded from the
 * game's text alone, by quoting the token at the diagnosis's offset and counting its line. An
 * illegal move needs the board, so the engine is replayed up to it and then reset.
 */
#include "pgn/explanation.h"

#include <algorithm>

#include "engine/explain.h"
#include "pgn/pape.h"
#include "pgn/tokenizer.h"

namespace {

constexpr char kResults[] = "1-0, 0-1, 1/2-1/2 or *";

}  // namespace

std::string ExplainDiagnosis(ParseAndPlayEngine& engine, const Diagnosis& d, const char* text, size_t length,
                             size_t movetext) {
    // With no moves there is no token to name, or the last tag is named.
    if (d.kind == FaultKind::Shape && d.shape == ShapeFault::NoResult &&
        (d.tokenOffset == kNoToken || d.tokenOffset < movetext))
        return std::string("The game has no moves and no result: ") + kResults;
    if (!d.Faulty() || d.tokenOffset == kNoToken || d.tokenOffset >= length) return std::string();
    const size_t at = d.tokenOffset;
    // The bound comes first, so a token that ends the text is never read past; the cast keeps
    // bytes above 127 from indexing the table negatively.
    size_t end = at;
    while (end < length && !kEnds.is[static_cast<unsigned char>(text[end])]) ++end;
    // Built piece by piece: gcc 12 warns of an overlap that cannot happen
    // in the sum of a literal and a string.
    std::string token(1, '"');
    token += QuotedToken(text + at, end - at);
    token += '"';
    std::string where = " on line ";
    where += std::to_string(1 + std::count(text, text + at, '\n'));
    where += " of the game";
    switch (d.kind) {
    case FaultKind::Illegal: {
        // halfMove is the position before the faulty move, so the replay stops where that move was
        // due; the explanation is built before the second reset takes the board back.
        engine.Reset();
        engine.SetPositionToMove(d.halfMove);
        std::string why = ExplainMoveText(engine.GetPosition(), text + at, end - at);
        engine.Reset();
        return why;
    }
    case FaultKind::Shape:
        switch (d.shape) {
        case ShapeFault::BadMoveNumber:
            return token + where + " stands where the number of move " +
                   std::to_string(engine.FullMoveOf(d.halfMove + 1)) + " belongs";
        case ShapeFault::NoResult:
            return "The moves end with " + token + where + ", and no result follows: " + kResults;
        case ShapeFault::MovesAfterGameOver: return token + where + " follows the result, which ends the game";
        case ShapeFault::None: return std::string();
        }
        return std::string();
    case FaultKind::Sound:
    case FaultKind::BadSetUp:
    case FaultKind::UnsupportedVariant:
    case FaultKind::OutOfMemory: return std::string();
    }
    return std::string();
}
