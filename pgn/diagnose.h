// The diagnosis of one game that the window's error scan and the
// command-line checker both print.
#pragma once

#include <cstddef>

class ParseAndPlayEngine;

// Where DiagnoseGame leaves the engine.
enum class AfterDiagnosis {
    Restart,  // restarted on the same game
    // The board where the replay stops: before the move that cannot be
    // played, after the last half-move counted of a faulty shape, at the
    // initial position for a start that cannot be played from. The rest of
    // the engine is restarted, so Reset() comes before the next replay.
    StayWhereStopped,
};

// The caller has given the engine the game (Reset(movetext), or with its
// header). Writes a one-line diagnosis into errorText and returns it when
// the game cannot start, is malformed or holds a move that cannot be
// played; returns null when it is sound, and also when memory ran out for
// the game, which the engine's OutOfMemory() then says. Move numbers count
// from the game's start. For a faulty game, stop (when given) gets the
// position its replay stops at, as StayWhereStopped leaves the board.
const char* DiagnoseGame(ParseAndPlayEngine& engine, char* errorText, size_t size,
                         AfterDiagnosis after = AfterDiagnosis::Restart, int* stop = nullptr);
// Gives the engine the game, movetext with the headerLength bytes of its
// header before it, as Reset(movetext, header, headerLength) does, and
// diagnoses it as DiagnoseGame does, leaving the board where the replay
// stops: the checker's way through a file, one game after the other. The
// game is then spent, its tokens cut, and only a reset may follow.
const char* DiagnoseNextGame(ParseAndPlayEngine& engine, char* movetext, const char* header, size_t headerLength,
                             char* errorText, size_t size);
