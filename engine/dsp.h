// Move notation: the text forms a move is compared against.
#pragma once

struct Position;

// The piece code whose letter in " PNBRQK" or " pnbrqk" is ch, else 0.
short CharToPiece(char ch);
// Writes the square's name ("e4") at p, unterminated, and gives its end.
char* PutSquare(char* p, short square);
// Renders the move from..to in pos, read before the move, into mvstr: five
// forms, an empty text where a form does not apply.
void algbrGnu(const Position& pos, short from, short to, char (&mvstr)[5][7]);
