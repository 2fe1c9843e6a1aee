// Move text resolution: one move given as text, played when it names
// exactly one legal move.
#pragma once

#include <cstddef>

struct Position;

// Plays on pos the move that text names in any of the forms algbrGnu
// renders. Returns 1 when exactly one legal move matches; 0, board
// untouched, else. The text is cut in place at its first "=".
short MakeStringMove(Position& pos, char* text);
// MakeStringMove's work once the text is cut: the move that the length
// bytes at text name (none of them "="), with choice the piece code after
// the "=" (0 when there is none). The bytes are read up to the terminator
// that follows them somewhere, and nothing is written.
short PlayMoveText(Position& pos, const char* text, size_t length, short choice);
// PlayMoveText in a position that play has reached from the initial one or
// from a set-up ReadFen takes, as every replay is: one king a side, listed
// first, and every man in its side's list. That is asserted, not tested.
short PlayMoveTextInPlay(Position& pos, const char* text, size_t length, short choice);

// Whether the king of the side to move stands attacked, as the resolver
// counts an attack. A side with no king is in no check; of a set-up's
// several kings, any one attacked is.
bool SideToMoveInCheck(const Position& pos);
