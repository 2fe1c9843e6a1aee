// The diagnosis of one game that the window's error scan and the
// command-line checker both print: a value, and its text made in one place.
#pragma once

#include <cstddef>

class ParseAndPlayEngine;

enum class FaultKind {
    Sound,
    Shape,               // the movetext's shape; Diagnosis::shape says how
    Illegal,             // a move that cannot be played
    BadSetUp,            // the FEN set-up is refused
    UnsupportedVariant,  // the Variant tag names other rules
    // Memory ran out for the game: it is held cut, and nothing said of it
    // stands.
    OutOfMemory,
};

// How a shape is faulty; the numbers are CountMoves's error codes.
enum class ShapeFault : short { None = 0, NoResult = 1, BadMoveNumber = 2, MovesAfterGameOver = 3 };

// No token for the diagnosis to name.
constexpr size_t kNoToken = static_cast<size_t>(-1);

struct Diagnosis {
    FaultKind kind = FaultKind::Sound;
    ShapeFault shape = ShapeFault::None;
    // The position where the replay stops: after the last half-move of a
    // sound game or of a faulty shape (a result counts as one), before the
    // move that cannot be played, 0 for a start that cannot be played from.
    int halfMove = 0;
    // The full move the text names, counted from the game's start (or as
    // the engine's FindError counts a shape fault); for an illegal move,
    // whether it is Black's.
    long long moveNumber = 0;
    bool blacksMove = false;
    // From the start of the game's text, header first: the value of the
    // FEN or Variant tag when the game cannot start; else the token that
    // cannot be played, that should have been a move number, or that
    // follows the result, or for a missing result the last token. kNoToken
    // when there is none, or the game is sound.
    size_t tokenOffset = kNoToken;

    bool Faulty() const { return kind != FaultKind::Sound && kind != FaultKind::OutOfMemory; }
};

// The fixed words of a fault: a shape fault's ("No game result", "No error"
// for ShapeFault::None), a refused start's whole line, "illegal"; null for
// a sound game or one memory ran out for.
const char* FaultText(FaultKind kind, ShapeFault shape = ShapeFault::None);
// Writes the diagnosis's line ("White's move 5 illegal", "Bad move number
// at move 2") into out, cut to size, and returns out; null, out empty,
// when the game is not faulty.
const char* FormatDiagnosis(const Diagnosis& diagnosis, char* out, size_t size);

// Where DiagnoseGame leaves the engine.
enum class AfterDiagnosis {
    Restart,  // restarted on the same game
    // The board where the replay stops (Diagnosis::halfMove). The rest of
    // the engine is restarted, so Reset() comes before the next replay.
    StayWhereStopped,
};

// The caller has given the engine the game (Reset(movetext), or with its
// header). Counts, checks and replays it in one pass; move numbers count
// from the game's start.
Diagnosis DiagnoseGame(ParseAndPlayEngine& engine, AfterDiagnosis after = AfterDiagnosis::Restart);
// Gives the engine the game, movetext with the headerLength bytes of its
// header before it, as Reset(movetext, header, headerLength) does, and
// diagnoses it as DiagnoseGame does, leaving the board where the replay
// stops: the checker's way through a file, one game after the other. The
// game is then spent, its tokens cut, and only a reset may follow.
Diagnosis DiagnoseNextGame(ParseAndPlayEngine& engine, char* movetext, const char* header, size_t headerLength);
