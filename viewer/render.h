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

// The board drawing, one paint at a time. Cell (col, row) counts rows from
// the top; ShowPiece's y counts them from the bottom.
void DrawSquare(HDC dc, short col, short row);
void UpdateDrawBoard(const Position& pos);
void ShowPiece(HDC dc, short col, short y, short piece, unsigned long colour);
void ShowSmoothPiece(HDC dc, short col, short y, short piece, unsigned long colour);
void DrawBoard(HDC dc, const Position& pos, short reversed, unsigned long darkColour, unsigned long lightColour,
               PieceStyle style);
void DrawCoordinates(HDC dc, short reversed);
