// Move text resolution: one move given as text, played when it names
// exactly one legal move.
#pragma once

// Plays the move that text names in any of the forms algbrGnu renders.
// Returns 1 when exactly one legal move matches; 0, board untouched, else.
// The text is cut in place at its first "=".
short MakeStringMove(char* text);
