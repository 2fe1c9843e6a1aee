// The board drawing: 64 cells in two greys, the pieces of the engine's
// position as 1-bit images tinted in their side's colour, and the rank
// digits and file letters, in either orientation.
#pragma once

#include "engine/position.h"
#include "platform/gdi.h"

// Row: piece letter's place in "PNBRQK"; column: image variant 1 to 3.
extern HBITMAP PieceBmpArray[6][3];

// The position as last painted, by square, and the change marks that
// navigation sets and clears within one call.
extern short boarddraw[64];
extern short colordraw[64];
extern short hilight[64];

// The board drawing, one paint at a time. Cell (col, row) counts rows from
// the top; ShowPiece's y counts them from the bottom.
void DrawSquare(HDC dc, short col, short row);
void UpdateDrawBoard(const Position& pos);
void ShowPiece(HDC dc, short col, short y, short piece, unsigned long colour);
void DrawBoard(HDC dc, const Position& pos, short reversed, unsigned long darkColour, unsigned long lightColour);
void DrawCoordinates(HDC dc, short reversed);
