// Drawing on a device context: brushes and pens, filled polygons, 1-bit
// images stretched through raster operations, and text. Colours are
// 0x00BBGGRR references.
#pragma once

#include <concepts>

#include "platform/dc.h"
#include "platform/wintypes.h"

using COLORREF = unsigned long;
#define RGB(r, g, b)                                               \
    (static_cast<COLORREF>(static_cast<unsigned char>(r)) |        \
     (static_cast<COLORREF>(static_cast<unsigned char>(g)) << 8) | \
     (static_cast<COLORREF>(static_cast<unsigned char>(b)) << 16))

// A brush or a pen. Plain data: the context reads it when it draws.
class TGdiObject {
public:
    virtual ~TGdiObject() = default;
    COLORREF color = 0;
    bool stock = false;  // owned by the platform; DeleteObject leaves it
};
class TBrush : public TGdiObject {};
class TPen : public TGdiObject {};

using HGDIOBJ = TGdiObject*;
using HBRUSH = TBrush*;
using HPEN = TPen*;

enum : int { WHITE_BRUSH = 0, BLACK_BRUSH = 4, WHITE_PEN = 6, BLACK_PEN = 7 };
enum : int { ALTERNATE = 1, WINDING = 2 };
enum : unsigned long {
    SRCAND = 0x008800C6,
    // PSDPxax: where the source is white the destination stays, where it
    // is black the brush is painted.
    PSDPXAX = 0x00B8074A,
};

// Stock objects live as long as the program; null for an unknown index.
HGDIOBJ GetStockObject(int index);
HBRUSH CreateSolidBrush(COLORREF color);
// Frees a brush or pen made by CreateSolidBrush; stock objects stay.
bool DeleteGdiObject(HGDIOBJ object);
// A template beside DeleteObject(HBITMAP), so a bare null still means a bitmap.
template <class T>
requires std::derived_from<T, TGdiObject>
bool DeleteObject(T* object) { return DeleteGdiObject(object); }

// Puts a brush, a pen or (into a memory context) a bitmap into the context
// and returns the object of that kind it replaces: the white brush and the
// black pen of a fresh context, or null for a fresh context's bitmap.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);

// Returns the previous mode, 0 for an unknown one.
int SetPolyFillMode(HDC dc, int mode);
// Fills the polygon with the selected brush under the fill mode and
// outlines it with the selected pen, one pixel wide, vertices included.
bool Polygon(HDC dc, const POINT* points, int count);

// Fills the ellipse in the rectangle with the selected brush and outlines
// it with the selected pen, one pixel wide, with smoothed edges.
bool Ellipse(HDC dc, int left, int top, int right, int bottom);

// A context with no surface, to hold a bitmap as the source of StretchBlt.
HDC CreateCompatibleDC(HDC dc);
// A colour bitmap of w x h, transparent all over; and a context that draws
// into such a bitmap, the drawing done when the context is deleted.
HBITMAP CreateColorBitmap(int w, int h);
HDC CreateBitmapDC(HBITMAP bitmap);
// Draws a colour bitmap with its top-left at (x, y), over what is there
// where it is transparent or partly so.
bool AlphaBlend(HDC dst, int x, int y, HBITMAP src);
// False for null or for a context that CreateCompatibleDC did not make.
bool DeleteDC(HDC dc);

// Stretches the source rectangle of the bitmap selected in src onto the
// destination rectangle. The bitmap is 1-bit: SRCAND paints black where it
// is black, PSDPXAX paints the destination's brush there; elsewhere the
// destination stays. Shrinking keeps a target pixel black when any source
// pixel merged into it is black; enlarging takes the nearest pixel. False
// for any other operation, an empty rectangle or a missing bitmap.
bool StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, unsigned long rop);

// Draws count bytes of text in the default font, black on opaque white,
// with (x, y) the top-left of the text.
bool TextOut(HDC dc, int x, int y, const char* text, int count);

// Shapes in units of one's choosing, drawn scaled with smoothed edges.
// Empty when made.
HPATH CreatePath();
bool DeletePath(HPATH path);
void AddPathRect(HPATH path, double x0, double y0, double x1, double y1);
void AddPathEllipse(HPATH path, double cx, double cy, double rx, double ry);
// xy holds the corners' x and y in turn; count is the number of corners.
void AddPathPolygon(HPATH path, const float* xy, int count);
// The band of the given width around the line between two points, with
// round ends.
void AddPathStroke(HPATH path, double x0, double y0, double x1, double y1, double width);
// Fills the union of the path's shapes, or draws a line of width along
// the edge of each, half inside and half outside, with round corners. A
// path unit is scale pixels, and the path's origin is at (x, y).
bool FillPath(HDC dc, HPATH path, double x, double y, double scale, COLORREF color);
bool StrokePath(HDC dc, HPATH path, double x, double y, double scale, double width, COLORREF color);
