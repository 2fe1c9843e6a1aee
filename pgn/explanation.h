// Why a faulty game's diagnosis holds, in a player's words, for the line
// under the diagnosis where the window shows a faulty game.
#pragma once

#include <cstddef>
#include <string>

#include "pgn/diagnose.h"

class ParseAndPlayEngine;

// The engine holds the game the diagnosis is of; text is the game's
// length bytes, header first, as the diagnosis counts its offsets, with
// the movetext from offset movetext on. For a move that cannot be played,
// the legal moves its text could have meant or what stands in its way
// ("Nd7 names two legal moves: Nbd7 and Nfd7"); for a shape fault, the
// token that broke the shape and its line in the game. Empty when there is
// nothing to add (a sound game, a start that cannot be played from).
// Leaves the engine reset.
std::string ExplainDiagnosis(ParseAndPlayEngine& engine, const Diagnosis& diagnosis, const char* text, size_t length,
                             size_t movetext);
