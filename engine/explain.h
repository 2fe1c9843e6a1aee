// Why a move text cannot be played, in a player's words, from the rules of
// the reference generator: the legal moves it could have meant, or what
// stands in its way.
#pragma once

#include <cstddef>
#include <string>

struct Position;

// For the length bytes of text (a token as the movetext writes it, "e8=Q"
// whole), in pos: "Nd7 names two legal moves: Nbd7 and Nfd7", "Kxe2 names
// no legal move; the king on e1 cannot capture on e2", "Nf3 names no legal
// move; it could mean Nxf3", or plainly "Qh5 names no legal move" where
// nothing more can be said. Empty when the text names exactly one legal
// move, so that it would be played. pos is not changed.
std::string ExplainMoveText(const Position& pos, const char* text, size_t length);

// The token as a message quotes it: whole up to 40 bytes, else its first
// 40 (no UTF-8 sequence cut) and "...".
std::string QuotedToken(const char* text, size_t length);
