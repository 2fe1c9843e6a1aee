// Where in a game's text a diagnosis points, for editors that jump to a
// line: found by the token-by-token tokenizer and replay, which the
// diagnosis is held to.
#pragma once

#include <cstddef>

class ParseAndPlayEngine;

// The caller has given the engine a game, text as the reader hands it out
// with its movetext at movetext, that DiagnoseGame found faulty. Returns
// the offset in text of what the diagnosis is about: the value of the FEN
// or Variant tag when the game cannot start; else the token that cannot be
// played, that should have been a move number, or that follows the
// result, or for a missing result the last token; -1 when there is no
// such token. Leaves the engine restarted on the same game.
long FaultOffset(ParseAndPlayEngine& engine, const char* text, size_t movetext);
