/*
 * Runs an engine's check over a game and puts the resulting Diagnosis into words. The two Diagnose
 * functions reset the engine before checking, so nothing from an earlier game carries over;
 * FormatDiagnosis takes the fixed wording from FaultText and adds the side and move number where
 * the kind calls for them.
 */
#include "pgn/diagnose.h"

#include <cstdio>

#include "pgn/pape.h"

// The shape counts only when kind is Shape; null means there is nothing to report about the game.
const char* FaultText(FaultKind kind, ShapeFault shape) {
    switch (kind) {
    case FaultKind::Sound:
    case FaultKind::OutOfMemory: return nullptr;
    case FaultKind::Illegal: return "illegal";
    case FaultKind::BadSetUp: return "Bad set-up position";
    case FaultKind::UnsupportedVariant: return "Unsupported variant";
    case FaultKind::Shape:
        switch (shape) {
        case ShapeFault::None: return "No error";
        case ShapeFault::NoResult: return "No game result";
        case ShapeFault::BadMoveNumber: return "Bad move number";
        case ShapeFault::MovesAfterGameOver: return "Moves after game over";
        }
        break;
    }
    return nullptr;
}

const char* FormatDiagnosis(const Diagnosis& d, char* out, size_t size) {
    if (size == 0) return nullptr;
    out[0] = '\0';
    // Null for Sound and OutOfMemory, which return below before it is printed.
    const char* words = FaultText(d.kind, d.shape);
    switch (d.kind) {
    case FaultKind::Sound:
    case FaultKind::OutOfMemory: return nullptr;
    case FaultKind::Shape: std::snprintf(out, size, "%s at move %lld", words, d.moveNumber); break;
    case FaultKind::Illegal:
        // With blacksMove set and moveNumber 12 this gives "Black's move 12 illegal", cut to fit
        // size.
        std::snprintf(out, size, "%s's move %lld %s", d.blacksMove ? "Black" : "White", d.moveNumber, words);
        break;
    case FaultKind::BadSetUp:
    case FaultKind::UnsupportedVariant: std::snprintf(out, size, "%s", words); break;
    }
    return out;
}

Diagnosis DiagnoseGame(ParseAndPlayEngine& engine, AfterDiagnosis after) {
    engine.Reset();
    // Counting and replaying in one pass leaves the engine as the reset did.
    return engine.CheckGame(after == AfterDiagnosis::StayWhereStopped, true);
}

Diagnosis DiagnoseNextGame(ParseAndPlayEngine& engine, char* movetext, const char* header, size_t headerLength) {
    engine.Reset(movetext, header, headerLength);
    // True is the value DiagnoseGame passes for StayWhereStopped.
    return engine.CheckGame(true, false);
}
