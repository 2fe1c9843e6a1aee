// Move notation: the text forms a move is compared against.
#pragma once

// Five forms of the last move rendered; an empty text where a form does not apply.
extern char mvstr[5][7];

// The piece code whose letter in " PNBRQK" or " pnbrqk" is ch, else 0.
short CharToPiece(char ch);
// Renders the move from..to into mvstr, reading the board before the move.
void algbrGnu(short from, short to);
