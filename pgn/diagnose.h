// The diagnosis of one game that the window's error scan and the
// command-line checker both print.
#pragma once

#include <cstddef>

class ParseAndPlayEngine;

// The caller has given the engine the game (Reset(movetext)). Writes a
// one-line diagnosis into errorText and returns it when the game is
// malformed or holds a move that cannot be played; returns null when it is
// sound, and also when memory ran out for the game, which the engine's
// OutOfMemory() then says. Leaves the engine restarted on the same game.
const char* DiagnoseGame(ParseAndPlayEngine& engine, char* errorText, size_t size);
