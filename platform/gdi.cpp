/*
 * Carries out GDI-style calls through the QPainter of a context. Selecting a brush, pen or bitmap
 * stores only its pointer in the context, and the drawing calls read it later, so a selected
 * object has to stay alive until then. A 1-bit image goes from StretchBlt through Tinted, which
 * makes a coloured, partly transparent copy and keeps it in a cache shared by the contexts. Paths
 * gather their shapes first and get position, scale and colour only when filled or stroked.
 * Drawing calls that lack a context, painter or source return false and draw nothing.
 */
#include "platform/gdi.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPathStroker>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/resource_p.h"
#include "platform/text.h"

namespace {

// Red sits in the lowest byte and blue in the third, so 0x000000FF comes out as QColor(255, 0, 0).
// A fourth byte is ignored.
QColor ToQColor(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

template <class T>
T Stock(COLORREF color) {
    T object;
    object.color = color;
    object.stock = true;
    return object;
}

TBrush whiteBrush = Stock<TBrush>(RGB(255, 255, 255));
TBrush blackBrush = Stock<TBrush>(RGB(0, 0, 0));
TPen whitePen = Stock<TPen>(RGB(255, 255, 255));
TPen blackPen = Stock<TPen>(RGB(0, 0, 0));

// With nothing selected the context falls back to these stock objects. SelectObject returns them
// as the previous object too, so a caller can put them back without a null check.
TBrush* BrushOf(const TDC* dc) { return dc->brush ? dc->brush : &whiteBrush; }
TPen* PenOf(const TDC* dc) { return dc->pen ? dc->pen : &blackPen; }

// One stretched, tinted copy of a source rectangle: opaque where the
// source is black, transparent elsewhere. Keyed by the image's data, the
// rectangles and the colour, so a whole board of pieces costs one lookup
// per image after the first paint.
using TintKey = std::tuple<qint64, int, int, int, int, int, int, COLORREF>;
std::map<TintKey, QImage> tintCache;
constexpr size_t kTintCacheLimit = 1024;

// Per axis: the source pixels [first, last) that target pixel t takes.
// Shrinking merges every source pixel that maps into t; enlarging leaves
// one, the nearest to the left or above.
void SourceSpan(int t, int target, int source, int& first, int& last) {
    // The product is taken in long long so that large sizes do not overflow. Shrinking 8 source
    // pixels to 3 gives [0, 2), [2, 5) and [5, 8), with no gap; enlarging 2 to 4 takes pixel 0
    // twice, then pixel 1 twice.
    first = static_cast<int>(static_cast<long long>(t) * source / target);
    last = static_cast<int>(static_cast<long long>(t + 1) * source / target);
    if (last <= first) last = first + 1;
}

QImage Tinted(const QImage& image, int sx, int sy, int sw, int sh, int w, int h, COLORREF color) {
    // The cache key of a QImage changes when its pixels are modified, so an altered bitmap misses
    // its old entries instead of showing a stale copy.
    TintKey key{image.cacheKey(), sx, sy, sw, sh, w, h, color};
    auto it = tintCache.find(key);
    if (it != tintCache.end()) return it->second;

    // Each source pixel is reduced once to black or not, and the scan below then reads plain
    // bytes. The rectangle must lie inside the image, which StretchBlt checks beforehand.
    std::vector<unsigned char> black(static_cast<size_t>(sw) * sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) black[size_t(y) * sw + x] = qGray(image.pixel(sx + x, sy + y)) < 128;

    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    // At full alpha a premultiplied pixel equals the plain colour, and a clear one is zero, so
    // neither needs any multiplying.
    const QRgb ink = ToQColor(color).rgb() | 0xFF000000u;
    for (int ty = 0; ty < h; ++ty) {
        int y0, y1;
        SourceSpan(ty, h, sh, y0, y1);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(ty));
        for (int tx = 0; tx < w; ++tx) {
            int x0, x1;
            SourceSpan(tx, w, sw, x0, x1);
            bool any = false;
            for (int y = y0; y < y1 && !any; ++y)
                for (int x = x0; x < x1 && !any; ++x) any = black[size_t(y) * sw + x] != 0;
            line[tx] = any ? ink : 0;
        }
    }
    // A full cache is emptied as a whole; images still in use are rebuilt at their next paint.
    // Copies already handed out stay valid, since QImage counts references to its data.
    if (tintCache.size() >= kTintCacheLimit) tintCache.clear();
    tintCache.emplace(key, out);
    return out;
}

}  // namespace

HGDIOBJ GetStockObject(int index) {
    switch (index) {
    case WHITE_BRUSH: return &whiteBrush;
    case BLACK_BRUSH: return &blackBrush;
    case WHITE_PEN: return &whitePen;
    case BLACK_PEN: return &blackPen;
    default: return nullptr;
    }
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto* brush = new TBrush;
    brush->color = color & 0x00FFFFFF;
    return brush;
}

bool DeleteGdiObject(HGDIOBJ object) {
    if (!object) return false;
    // Stock objects are static variables and must not reach delete; the call still reports success
    // for them.
    if (!object->stock) delete object;
    return true;
}

// Brushes and pens arrive as the same base type, so the slot is chosen by the dynamic type. Null
// changes nothing here, while in the bitmap overload it takes the current bitmap out.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!dc || !object) return nullptr;
    if (auto* brush = dynamic_cast<TBrush*>(object)) {
        TBrush* previous = BrushOf(dc);
        dc->brush = brush;
        return previous;
    }
    if (auto* pen = dynamic_cast<TPen*>(object)) {
        TPen* previous = PenOf(dc);
        dc->pen = pen;
        return previous;
    }
    return nullptr;
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
    if (!dc) return nullptr;
    HBITMAP previous = dc->bitmap;
    dc->bitmap = bitmap;
    return previous;
}

int SetPolyFillMode(HDC dc, int mode) {
    if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
    int previous = dc->polyFillMode;
    dc->polyFillMode = mode;
    return previous;
}

bool Polygon(HDC dc, const POINT* points, int count) {
    if (!dc || !dc->Painter() || !points || count < 2) return false;
    QPainter* p = dc->Painter();
    std::vector<QPoint> qpoints;
    qpoints.reserve(size_t(count));
    for (int i = 0; i < count; ++i) qpoints.emplace_back(points[i].x, points[i].y);
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setBrush(ToQColor(BrushOf(dc)->color));
    QPen pen(ToQColor(PenOf(dc)->color), 1);
    pen.setJoinStyle(Qt::MiterJoin);
    p->setPen(pen);
    p->drawPolygon(qpoints.data(), count, dc->polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return true;
}

// Right and bottom are exclusive: for 0 to 10 the outline is centred on 0.5 and 9.5, and its
// one-pixel line covers exactly 0 to 10. Save and restore keep the smoothing from reaching later
// calls.
bool Ellipse(HDC dc, int left, int top, int right, int bottom) {
    if (!dc || !dc->Painter() || right <= left || bottom <= top) return false;
    QPainter* p = dc->Painter();
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setBrush(ToQColor(BrushOf(dc)->color));
    p->setPen(QPen(ToQColor(PenOf(dc)->color), 1));
    // The pen's line runs through the middle of the rectangle's edge pixels.
    p->drawEllipse(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
    p->restore();
    return true;
}

HDC CreateCompatibleDC(HDC) {
    auto* dc = new TDC(nullptr);
    dc->memory = true;
    return dc;
}

// Only contexts marked as memory are freed; others are refused. A painter made by CreateBitmapDC
// ends here, so its bitmap must still exist at this point.
bool DeleteDC(HDC dc) {
    if (!dc || !dc->memory) return false;
    if (dc->ownPainter) {
        dc->ownPainter->end();
        delete dc->ownPainter;
    }
    delete dc;
    return true;
}

HBITMAP CreateColorBitmap(int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    auto* bitmap = new TBitmap;
    bitmap->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new pixels uninitialised, so they have to be cleared before anything is
    // blended onto them.
    bitmap->image.fill(Qt::transparent);
    return bitmap;
}

HDC CreateBitmapDC(HBITMAP bitmap) {
    // Bitmaps from CreateColorBitmap pass this test; a 1-bit image does not.
    if (!bitmap || bitmap->image.format() != QImage::Format_ARGB32_Premultiplied) return nullptr;
    auto* painter = new QPainter(&bitmap->image);
    auto* dc = new TDC(painter);
    dc->memory = true;
    dc->ownPainter = painter;
    return dc;
}

bool AlphaBlend(HDC dst, int x, int y, HBITMAP src) {
    if (!dst || !dst->Painter() || !src) return false;
    QPainter* p = dst->Painter();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QPoint(x, y), src->image);
    return true;
}

bool StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, unsigned long rop) {
    if (!dst || !dst->Painter() || !src || !src->bitmap) return false;
    if (rop != SRCAND && rop != PSDPXAX) return false;
    const QImage& image = src->bitmap->image;
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
    // Written as a subtraction because sx + sw could overflow. With an image 64 wide and sw 16, sx
    // may be 48 at most.
    if (sx < 0 || sy < 0 || sx > image.width() - sw || sy > image.height() - sh) return false;
    COLORREF color = rop == SRCAND ? RGB(0, 0, 0) : BrushOf(dst)->color;
    QPainter* p = dst->Painter();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QPoint(x, y), Tinted(image, sx, sy, sw, sh, w, h, color));
    return true;
}

bool TextOut(HDC dc, int x, int y, const char* text, int count) {
    if (!dc || !dc->Painter() || count < 0 || (!text && count > 0)) return false;
    if (count == 0) return true;
    // The text need not end in a zero byte; the copy takes exactly count bytes and supplies the
    // terminator.
    QString s = DecodeBytes(std::string(text, size_t(count)).c_str());
    QPainter* p = dc->Painter();
    // Black means black: the system font of the design has no grey edges.
    QFont font = QGuiApplication::font();
    font.setStyleStrategy(QFont::NoAntialias);
    p->setFont(font);
    // Measured after setFont, so the white box fits the font in use. drawText wants the baseline,
    // not the top: y 10 with an ascent of 12 puts it at 22.
    QFontMetrics fm = p->fontMetrics();
    p->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), Qt::white);
    p->setPen(Qt::black);
    p->drawText(QPoint(x, y + fm.ascent()), s);
    return true;
}

HPATH CreatePath() { return new TPath; }

bool DeletePath(HPATH path) {
    if (!path) return false;
    delete path;
    return true;
}

namespace {

// A null path is ignored, so the AddPath functions need no check of their own.
void Add(HPATH path, QPainterPath shape) {
    if (path) path->shapes.push_back(std::move(shape));
}

// The transform that puts a path's origin at (x, y), scale pixels a unit.
void Place(QPainter* p, double x, double y, double scale) {
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Points are scaled first and moved second: with x 100, y 50 and scale 10, path point (2, 3)
    // lands on (120, 80). The transform stays on the painter, so callers wrap this in save and
    // restore.
    p->translate(x, y);
    p->scale(scale, scale);
}

}  // namespace

void AddPathRect(HPATH path, double x0, double y0, double x1, double y1) {
    QPainterPath shape;
    // Normalising lets the two corners come in either order.
    shape.addRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)).normalized());
    Add(path, shape);
}

void AddPathEllipse(HPATH path, double cx, double cy, double rx, double ry) {
    QPainterPath shape;
    shape.addEllipse(QPointF(cx, cy), rx, ry);
    Add(path, shape);
}

void AddPathPolygon(HPATH path, const float* xy, int count) {
    if (!xy || count < 3) return;
    QPolygonF corners;
    for (int i = 0; i < count; ++i) corners << QPointF(xy[2 * i], xy[2 * i + 1]);
    QPainterPath shape;
    shape.addPolygon(corners);
    // Closing the outline gives StrokePath the last edge and a joined corner there.
    shape.closeSubpath();
    Add(path, shape);
}

void AddPathStroke(HPATH path, double x0, double y0, double x1, double y1, double width) {
    // A line of no length has no direction to stroke along: its round
    // ends make a disc.
    if (x0 == x1 && y0 == y1) {
        AddPathEllipse(path, x0, y0, width / 2, width / 2);
        return;
    }
    QPainterPath line(QPointF(x0, y0));
    line.lineTo(x1, y1);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath shape = stroker.createStroke(line);
    // The stroker's outline can cross itself; under the default odd-even rule such overlaps would
    // become holes.
    shape.setFillRule(Qt::WindingFill);
    Add(path, shape);
}

bool FillPath(HDC dc, HPATH path, double x, double y, double scale, COLORREF color) {
    if (!dc || !dc->Painter() || !path) return false;
    QPainter* p = dc->Painter();
    p->save();
    Place(p, x, y, scale);
    for (const QPainterPath& shape : path->shapes) p->fillPath(shape, ToQColor(color));
    p->restore();
    return true;
}

bool StrokePath(HDC dc, HPATH path, double x, double y, double scale, double width, COLORREF color) {
    if (!dc || !dc->Painter() || !path) return false;
    QPainter* p = dc->Painter();
    p->save();
    Place(p, x, y, scale);
    QPen pen(ToQColor(color), width);
    pen.setJoinStyle(Qt::RoundJoin);
    for (const QPainterPath& shape : path->shapes) p->strokePath(shape, pen);
    p->restore();
    return true;
}
