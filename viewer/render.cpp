#include "viewer/render.h"

#include "engine/engine.h"
#include "platform/winapi.h"
#include "viewer/layout.h"

HBITMAP PieceBmpArray[6][3] = {};

short boarddraw[64] = {};
short colordraw[64] = {};
short hilight[64] = {};

namespace {

constexpr COLORREF kWhitePieceColour = RGB(255, 255, 128);
constexpr COLORREF kBlackPieceColour = RGB(255, 0, 0);
// Columns of PieceBmpArray, image variants 1 to 3.
enum { kBody = 0, kSilhouette = 1, kOutline = 2 };

}  // namespace

void DrawSquare(HDC dc, short col, short row) {
    POINT corners[4];
    CornerLocation(col, row, &corners[0]);
    CornerLocation(static_cast<short>(col + 1), row, &corners[1]);
    CornerLocation(static_cast<short>(col + 1), static_cast<short>(row + 1), &corners[2]);
    CornerLocation(col, static_cast<short>(row + 1), &corners[3]);
    Polygon(dc, corners, 4);
}

void UpdateDrawBoard(const Position& pos) {
    for (int i = 0; i < 64; ++i) {
        boarddraw[i] = pos.board[i];
        colordraw[i] = pos.color[i];
    }
}

void ShowPiece(HDC dc, short col, short y, short piece, unsigned long colour) {
    if (piece < 1 || piece > 6) return;
    HBITMAP* images = PieceBmpArray[piece - 1];
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HDC memory = CreateCompatibleDC(dc);

    POINT at;
    CornerLocation(col, static_cast<short>(7 - y), &at);
    const unsigned short inset = static_cast<unsigned short>(SquareSide - StretchedBitmapSide) >> 1;
    at.x += inset;
    at.y += inset;
    const int side = StretchedBitmapSide;

    SelectObject(memory, images[kSilhouette]);
    StretchBlt(dc, at.x, at.y, side, side, memory, 0, 0, BitmapSide, BitmapSide, SRCAND);
    HBRUSH tint = CreateSolidBrush(colour);
    SelectObject(dc, tint);
    SelectObject(memory, images[kBody]);
    StretchBlt(dc, at.x, at.y, side, side, memory, 0, 0, BitmapSide, BitmapSide, PSDPXAX);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(memory, images[kOutline]);
    StretchBlt(dc, at.x, at.y, side, side, memory, 0, 0, BitmapSide, BitmapSide, PSDPXAX);

    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(tint);
    if (!DeleteDC(memory)) MessageBeep(0);
}

void DrawBoard(HDC dc, const Position& pos, short reversed, unsigned long darkColour, unsigned long lightColour) {
    HBRUSH light = CreateSolidBrush(lightColour);
    HBRUSH dark = CreateSolidBrush(darkColour);
    HGDIOBJ oldBrush = SelectObject(dc, light);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    int oldFillMode = SetPolyFillMode(dc, WINDING);

    UpdateDrawBoard(pos);
    for (short row = 0; row < 8; ++row) {
        for (short col = 0; col < 8; ++col) {
            SelectObject(dc, (col + row) % 2 == 0 ? light : dark);
            DrawSquare(dc, col, row);
            int square = reversed ? row * 8 + (7 - col) : (7 - row) * 8 + col;
            if (boarddraw[square] != 0)
                ShowPiece(dc, col, static_cast<short>(7 - row), boarddraw[square],
                          colordraw[square] == 1 ? kWhitePieceColour : kBlackPieceColour);
        }
    }

    SetPolyFillMode(dc, oldFillMode);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(light);
    DeleteObject(dark);
}

void DrawCoordinates(HDC dc, short reversed) {
    const char* ranks = reversed ? "12345678" : "87654321";
    const char* files = reversed ? "hgfedcba" : "abcdefgh";
    const int side = SquareSide;
    const int half = static_cast<unsigned short>(SquareSide) >> 1;
    for (int i = 0; i < 8; ++i) {
        TextOut(dc, BoardCorner_x + 8 * side + 10, BoardCorner_y + i * side + half - 10, &ranks[i], 1);
        // The opaque blanks wipe out the letter of the other orientation.
        const int x = BoardCorner_x + i * side + half - 5;
        TextOut(dc, x, BoardCorner_y - 22, "  ", 2);
        TextOut(dc, x, BoardCorner_y - 22, &files[i], 1);
    }
}
