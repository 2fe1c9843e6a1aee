// The board drawing: 64 cells in two greys, the pieces of the engine's
// position, smooth at any size or as the 1-bit images tinted in their
// side's colour, and the rank digits and file letters, in either
// orientation.
#pragma once

#include "engine/position.h"
#include "platform/gdi.h"

// Row: piece letter's place in "PNBRQK"; column: image variant 1 to 3.
extern HBITMAP PieceBmpArray[6][3];

// How the pieces are drawn: smooth, from their shapes at the size of the
// cell, or as the 1-bit images stretched.
enum class PieceStyle { Smooth, Classic };
// The smooth pieces' shapes by the same row, made from the resources at
// window setup: the silhouette, and the details in it.
extern HPATH PiecePathArray[6][2];
void MakePiecePaths();
void DeletePiecePaths();

// The position as last painted, by square, and the change marks that
// navigation sets and clears within one call.
extern short boarddraw[64];
extern short colordraw[64];
extern short hilight[64];

// What a cell shows of the last move and of check, by square: its cell is
// tinted for the squares the move left and reached, and red for a king in
// check. As last painted, like boarddraw; and the side whose move the mark
// beside the board showed then, 0 before the first paint.
enum : short { kNoMark = 0, kMoveMark = 1, kCheckMark = 2 };
extern short markdraw[64];
extern short sidedraw;
void MarksOf(const Position& pos, short marks[64]);
// The mark of whose move it is: a disc in the side's colour right of the
// board, level with its top row or its bottom one, on the side to move.
RECT TurnMarkArea(bool top);
void DrawTurnMark(HDC dc, short reversed, short side);

// The board drawing, one paint at a time. Cell (col, row) counts rows from
// the top; ShowPiece's y counts them from the bottom.
void DrawSquare(HDC dc, short col, short row);
void UpdateDrawBoard(const Position& pos);
void ShowPiece(HDC dc, short col, short y, short piece, unsigned long colour);
void ShowSmoothPiece(HDC dc, short col, short y, short piece, unsigned long colour);
void DrawBoard(HDC dc, const Position& pos, short reversed, unsigned long darkColour, unsigned long lightColour,
               PieceStyle style);
void DrawCoordinates(HDC dc, short reversed);
