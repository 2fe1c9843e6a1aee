#include "viewer/render.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/engine.h"
#include "platform/winapi.h"
#include "resources/pieceshapes.h"
#include "viewer/layout.h"

HBITMAP PieceBmpArray[6][3] = {};
HPATH PiecePathArray[6][2] = {};

short boarddraw[64] = {};
short colordraw[64] = {};
short hilight[64] = {};
short markdraw[64] = {};
short sidedraw = 0;

namespace {

constexpr COLORREF kWhitePieceColour = RGB(255, 255, 128);
constexpr COLORREF kBlackPieceColour = RGB(255, 0, 0);
// The cells of the last move, in a blue that neither piece colour has, and
// of a king in check, in red; each light on light cells and dark on dark
// ones, so the board's pattern stays.
constexpr COLORREF kMoveLight = RGB(168, 200, 232);
constexpr COLORREF kMoveDark = RGB(104, 140, 188);
constexpr COLORREF kCheckLight = RGB(255, 150, 150);
constexpr COLORREF kCheckDark = RGB(216, 88, 88);
// Columns of PieceBmpArray, image variants 1 to 3.
enum { kBody = 0, kSilhouette = 1, kOutline = 2 };
// Columns of PiecePathArray.
enum { kShape = 0, kDetails = 1 };
// The grid the shapes are given on, as the images' side.
constexpr double kShapeGrid = 32;

void AddShapes(HPATH path, const PieceShape* shapes, int count) {
    for (int i = 0; i < count; ++i) {
        const float* v = shapes[i].values;
        switch (shapes[i].kind) {
        case PieceShapeKind::Rect: AddPathRect(path, v[0], v[1], v[2], v[3]); break;
        case PieceShapeKind::Ellipse: AddPathEllipse(path, v[0], v[1], v[2], v[3]); break;
        case PieceShapeKind::Polygon: AddPathPolygon(path, v, shapes[i].count / 2); break;
        case PieceShapeKind::Stroke: AddPathStroke(path, v[0], v[1], v[2], v[3], v[4]); break;
        }
    }
}

// The smooth pieces as drawn at the size on show, by piece and colour: a
// paint draws each as an image, as fast as the 1-bit ones, not as shapes.
// Made as a paint first needs them, dropped when the size changes.
struct SmoothImages {
    short side = 0;
    int pad = 0;  // room for the outline around the piece's square
    std::map<std::pair<short, COLORREF>, HBITMAP> images;
};
SmoothImages smoothImages;

void DropSmoothImages() {
    for (auto& [key, image] : smoothImages.images) DeleteObject(image);
    smoothImages.images.clear();
    smoothImages.side = 0;
}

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
    MarksOf(pos, markdraw);
}

void MarksOf(const Position& pos, short marks[64]) {
    for (int i = 0; i < 64; ++i) marks[i] = kNoMark;
    for (short s : {pos.lastFrom, pos.lastTo})
        if (s >= 0 && s < 64) marks[s] = kMoveMark;
    if (!SideToMoveInCheck(pos)) return;
    for (int i = 0; i < 64; ++i)
        if (pos.board[i] == KING && pos.color[i] == pos.sideToMove) marks[i] = kCheckMark;
}

// A quarter of the square, but no smaller than a few pixels nor larger
// than a finger's tip; its right edge stays within the room the rank
// digits have beside the board.
RECT TurnMarkArea(bool top) {
    const int side = std::clamp(SquareSide / 4, 6, 24);
    const int x = BoardCorner_x + BoardSide + 10;
    const int y = top ? BoardCorner_y : BoardCorner_y + BoardSide - side;
    return RECT{x, y, x + side, y + side};
}

void DrawTurnMark(HDC dc, short reversed, short side) {
    sidedraw = side;
    const bool whiteBelow = reversed == 0;
    const bool top = (side == WHITE) != whiteBelow;
    HBRUSH tint = CreateSolidBrush(side == WHITE ? kWhitePieceColour : kBlackPieceColour);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    // The other end's mark goes: its place in the window's own colour.
    const RECT other = TurnMarkArea(!top);
    const POINT corners[4] = {{other.left, other.top},
                              {other.right - 1, other.top},
                              {other.right - 1, other.bottom - 1},
                              {other.left, other.bottom - 1}};
    Polygon(dc, corners, 4);
    const RECT at = TurnMarkArea(top);
    SelectObject(dc, tint);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    Ellipse(dc, at.left, at.top, at.right, at.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(tint);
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

void MakePiecePaths() {
    for (int p = 0; p < 6; ++p) {
        const PieceDrawing& d = PieceDrawingOf(p + 1);
        HPATH shape = CreatePath();
        HPATH details = CreatePath();
        AddShapes(shape, d.silhouette, d.silhouetteCount);
        AddShapes(details, d.details, d.detailCount);
        PiecePathArray[p][kShape] = shape;
        PiecePathArray[p][kDetails] = details;
    }
}

void DeletePiecePaths() {
    DropSmoothImages();
    for (auto& row : PiecePathArray) {
        for (HPATH& path : row) {
            DeletePath(path);
            path = nullptr;
        }
    }
}

namespace {

// The outline is one grid unit wide, as the images' is one pixel, but
// never thinner than a pixel. It lies just outside the silhouette: each
// shape's edge is drawn twice as wide, and the shapes then filled over
// their own half of it.
HBITMAP DrawSmoothPiece(short piece, COLORREF colour, short side, int pad) {
    HBITMAP image = CreateColorBitmap(side + 2 * pad, side + 2 * pad);
    HDC dc = CreateBitmapDC(image);
    if (!dc) return image;
    const double scale = side / kShapeGrid;
    const double outline = scale >= 1 ? 1 : 1 / scale;
    HPATH shape = PiecePathArray[piece - 1][kShape];
    StrokePath(dc, shape, pad, pad, scale, 2 * outline, RGB(0, 0, 0));
    FillPath(dc, shape, pad, pad, scale, colour);
    FillPath(dc, PiecePathArray[piece - 1][kDetails], pad, pad, scale, RGB(0, 0, 0));
    DeleteDC(dc);
    return image;
}

}  // namespace

// In the square the images are stretched to.
void ShowSmoothPiece(HDC dc, short col, short y, short piece, unsigned long colour) {
    if (piece < 1 || piece > 6 || !PiecePathArray[piece - 1][kShape] || StretchedBitmapSide <= 0) return;
    if (smoothImages.side != StretchedBitmapSide) {
        DropSmoothImages();
        smoothImages.side = StretchedBitmapSide;
        smoothImages.pad = static_cast<int>(std::ceil(std::max(1.0, StretchedBitmapSide / kShapeGrid))) + 1;
    }
    HBITMAP& image = smoothImages.images[{piece, colour}];
    if (!image) image = DrawSmoothPiece(piece, colour, StretchedBitmapSide, smoothImages.pad);
    POINT at;
    CornerLocation(col, static_cast<short>(7 - y), &at);
    const unsigned short inset = static_cast<unsigned short>(SquareSide - StretchedBitmapSide) >> 1;
    AlphaBlend(dc, at.x + inset - smoothImages.pad, at.y + inset - smoothImages.pad, image);
}

void DrawBoard(HDC dc, const Position& pos, short reversed, unsigned long darkColour, unsigned long lightColour,
               PieceStyle style) {
    // By mark, light and dark.
    HBRUSH cells[3][2] = {{CreateSolidBrush(lightColour), CreateSolidBrush(darkColour)},
                          {CreateSolidBrush(kMoveLight), CreateSolidBrush(kMoveDark)},
                          {CreateSolidBrush(kCheckLight), CreateSolidBrush(kCheckDark)}};
    HGDIOBJ oldBrush = SelectObject(dc, cells[kNoMark][0]);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    int oldFillMode = SetPolyFillMode(dc, WINDING);

    UpdateDrawBoard(pos);
    for (short row = 0; row < 8; ++row) {
        for (short col = 0; col < 8; ++col) {
            int square = reversed ? row * 8 + (7 - col) : (7 - row) * 8 + col;
            SelectObject(dc, cells[markdraw[square]][(col + row) % 2]);
            DrawSquare(dc, col, row);
            if (boarddraw[square] == 0) continue;
            const COLORREF tint = colordraw[square] == 1 ? kWhitePieceColour : kBlackPieceColour;
            if (style == PieceStyle::Classic)
                ShowPiece(dc, col, static_cast<short>(7 - row), boarddraw[square], tint);
            else
                ShowSmoothPiece(dc, col, static_cast<short>(7 - row), boarddraw[square], tint);
        }
    }

    SetPolyFillMode(dc, oldFillMode);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    for (auto& pair : cells)
        for (HBRUSH brush : pair) DeleteObject(brush);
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
