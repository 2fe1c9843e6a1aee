// The drawing operations on their own, each painted into an image and read
// back pixel by pixel: polygons and fill modes, selection, the two raster
// operations with shrinking and stretching, text, and the contexts.
#include <QGuiApplication>
#include <QPainter>
#include <QtTest>

#include "platform/gdi.h"
#include "platform/resource_p.h"

namespace {

constexpr QRgb kGround = 0xFF336699;

// A painter on a filled image, wrapped in a paint context.
struct Canvas {
    explicit Canvas(int w = 100, int h = 100) : image(w, h, QImage::Format_ARGB32) {
        image.fill(kGround);
        painter.begin(&image);
    }
    QImage Done() {
        painter.end();
        return image;
    }
    QImage image;
    QPainter painter;
    TDC dc{&painter};
};

// A 1-bit image, white except where pred(x, y) holds.
template <class Pred>
TBitmap MakeBitmap(int w, int h, Pred pred) {
    QImage img(w, h, QImage::Format_Mono);
    img.setColor(0, qRgb(0, 0, 0));
    img.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, pred(x, y) ? 0 : 1);
    TBitmap b;
    b.image = img;
    return b;
}

int Count(const QImage& img, QRgb c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == c;
    return n;
}

QRect Box(const QImage& img, QRgb c) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == c) box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

class GdiTest : public QObject {
    Q_OBJECT

private slots:
    void rgbLaysOutBgr();
    void selectReturnsTheReplacedObject();
    void polygonFillsAndOutlines();
    void fillModes();
    void rasterOperations();
    void stretching_data();
    void stretching();
    void stretchRefusesWhatItCannotDo();
    void textIsBlackOnWhiteFromTheTopLeft();
    void contexts();
};

void GdiTest::rgbLaysOutBgr() {
    QCOMPARE(RGB(255, 255, 128), COLORREF(0x0080FFFF));
    QCOMPARE(RGB(255, 0, 0), COLORREF(0x000000FF));
    QCOMPARE(RGB(192, 192, 192), COLORREF(0x00C0C0C0));
}

void GdiTest::selectReturnsTheReplacedObject() {
    TDC dc;
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    HGDIOBJ pen = GetStockObject(BLACK_PEN);
    QVERIFY(white && black && pen && GetStockObject(WHITE_PEN));
    QVERIFY(GetStockObject(99) == nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    QCOMPARE(SelectObject(&dc, red), white);  // a fresh context holds the white brush
    QCOMPARE(SelectObject(&dc, black), static_cast<HGDIOBJ>(red));
    QCOMPARE(SelectObject(&dc, GetStockObject(WHITE_PEN)), pen);
    QCOMPARE(SelectObject(&dc, pen), GetStockObject(WHITE_PEN));
    TBitmap bmp;
    QVERIFY(SelectObject(&dc, &bmp) == nullptr);
    QVERIFY(SelectObject(&dc, &bmp) == &bmp);
    QVERIFY(DeleteObject(red));
    // Stock objects survive deletion.
    QVERIFY(DeleteObject(black));
    QCOMPARE(static_cast<TBrush*>(GetStockObject(BLACK_BRUSH))->color, RGB(0, 0, 0));
    QCOMPARE(SetPolyFillMode(&dc, WINDING), int(ALTERNATE));
    QCOMPARE(SetPolyFillMode(&dc, ALTERNATE), int(WINDING));
    QCOMPARE(SetPolyFillMode(&dc, 7), 0);
}

// The outline takes the pixels of the edges, corners included, and the
// brush the pixels strictly inside.
void GdiTest::polygonFillsAndOutlines() {
    Canvas c;
    HBRUSH brush = CreateSolidBrush(RGB(192, 192, 192));
    SelectObject(&c.dc, brush);
    SelectObject(&c.dc, GetStockObject(BLACK_PEN));
    POINT square[4] = {{10, 20}, {58, 20}, {58, 68}, {10, 68}};
    QVERIFY(Polygon(&c.dc, square, 4));
    QImage img = c.Done();
    DeleteObject(brush);
    const QRgb black = qRgb(0, 0, 0), grey = qRgb(192, 192, 192);
    QCOMPARE(Box(img, black), QRect(QPoint(10, 20), QPoint(58, 68)));
    QCOMPARE(Box(img, grey), QRect(QPoint(11, 21), QPoint(57, 67)));
    QCOMPARE(Count(img, grey), 47 * 47);
    QCOMPARE(Count(img, black), 4 * 48);
    QCOMPARE(img.pixel(9, 40), kGround);
    QCOMPARE(img.pixel(59, 40), kGround);
}

// A five-pointed star drawn in one stroke winds twice round its centre.
void GdiTest::fillModes() {
    POINT star[5] = {{50, 5}, {79, 95}, {2, 39}, {98, 39}, {21, 95}};
    for (int mode : {ALTERNATE, WINDING}) {
        Canvas c;
        HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
        SelectObject(&c.dc, brush);
        SetPolyFillMode(&c.dc, mode);
        QVERIFY(Polygon(&c.dc, star, 5));
        QImage img = c.Done();
        DeleteObject(brush);
        QCOMPARE(img.pixel(50, 20), qRgb(255, 0, 0));  // a point of the star
        QCOMPARE(img.pixel(50, 55), mode == WINDING ? qRgb(255, 0, 0) : kGround);
    }
}

// SRCAND blackens where the image is black; PSDPXAX paints the brush
// there; white source pixels leave the destination alone either way.
void GdiTest::rasterOperations() {
    TBitmap left = MakeBitmap(32, 32, [](int x, int) { return x < 16; });
    for (unsigned long rop : {SRCAND, PSDPXAX}) {
        Canvas c;
        HDC mem = CreateCompatibleDC(&c.dc);
        SelectObject(mem, &left);
        HBRUSH brush = CreateSolidBrush(RGB(255, 255, 128));
        SelectObject(&c.dc, brush);
        QVERIFY(StretchBlt(&c.dc, 10, 10, 32, 32, mem, 0, 0, 32, 32, rop));
        QVERIFY(DeleteDC(mem));
        QImage img = c.Done();
        DeleteObject(brush);
        const QRgb ink = rop == SRCAND ? qRgb(0, 0, 0) : qRgb(255, 255, 128);
        QCOMPARE(Box(img, ink), QRect(10, 10, 16, 32));
        QCOMPARE(Count(img, ink), 16 * 32);
        QCOMPARE(img.pixel(26, 20), kGround);
    }
}

// One black source pixel always survives a shrink; an enlargement makes a
// block of it at the nearest-neighbour place.
void GdiTest::stretching_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("px");  // the black source pixel, on the diagonal
    QTest::addColumn<QRect>("expected");
    // Shrinking: target pixel t merges source pixels t*32/side up to,
    // not including, (t+1)*32/side.
    for (int side : {26, 16, 10, 1}) {
        for (int px : {0, 5, 6, 31}) {
            int t = 0;
            while ((t + 1) * 32 / side <= px) ++t;
            QTest::addRow("%d px %d", side, px) << side << px << QRect(t, t, 1, 1);
        }
    }
    QTest::newRow("32") << 32 << 7 << QRect(7, 7, 1, 1);
    QTest::newRow("64") << 64 << 7 << QRect(14, 14, 2, 2);
    QTest::newRow("40 px 3") << 40 << 3 << QRect(4, 4, 1, 1);  // 4*32/40 = 3, 5*32/40 = 4
    QTest::newRow("40 px 4") << 40 << 4 << QRect(5, 5, 2, 2);  // 5 and 6 both floor to 4
}

void GdiTest::stretching() {
    QFETCH(int, side);
    QFETCH(int, px);
    QFETCH(QRect, expected);
    TBitmap dot = MakeBitmap(32, 32, [px](int x, int y) { return x == px && y == px; });
    Canvas c(70, 70);
    HDC mem = CreateCompatibleDC(&c.dc);
    SelectObject(mem, &dot);
    QVERIFY(StretchBlt(&c.dc, 0, 0, side, side, mem, 0, 0, 32, 32, SRCAND));
    DeleteDC(mem);
    QImage img = c.Done();
    QCOMPARE(Box(img, qRgb(0, 0, 0)), expected);
    QCOMPARE(Count(img, qRgb(0, 0, 0)), expected.width() * expected.height());
}

void GdiTest::stretchRefusesWhatItCannotDo() {
    TBitmap bmp = MakeBitmap(32, 32, [](int, int) { return true; });
    Canvas c;
    HDC mem = CreateCompatibleDC(&c.dc);
    QVERIFY(!StretchBlt(&c.dc, 0, 0, 32, 32, mem, 0, 0, 32, 32, SRCAND));  // no bitmap yet
    SelectObject(mem, &bmp);
    QVERIFY(!StretchBlt(&c.dc, 0, 0, 32, 32, mem, 0, 0, 32, 32, 0x00CC0020));  // SRCCOPY
    QVERIFY(!StretchBlt(&c.dc, 0, 0, 0, 32, mem, 0, 0, 32, 32, SRCAND));
    QVERIFY(!StretchBlt(&c.dc, 0, 0, 32, 32, mem, 1, 0, 32, 32, SRCAND));
    QVERIFY(!StretchBlt(&c.dc, 0, 0, 32, 32, mem, -1, 0, 8, 8, SRCAND));
    QVERIFY(!StretchBlt(mem, 0, 0, 32, 32, mem, 0, 0, 32, 32, SRCAND));  // no surface
    // Partly outside the target is clipped, not refused.
    QVERIFY(StretchBlt(&c.dc, 90, 90, 32, 32, mem, 0, 0, 32, 32, SRCAND));
    DeleteDC(mem);
    QImage img = c.Done();
    QCOMPARE(Box(img, qRgb(0, 0, 0)), QRect(90, 90, 10, 10));
}

void GdiTest::textIsBlackOnWhiteFromTheTopLeft() {
    Canvas c;
    QVERIFY(TextOut(&c.dc, 10, 20, "8", 1));
    QVERIFY(TextOut(&c.dc, 40, 20, "  ", 2));
    QVERIFY(TextOut(&c.dc, 40, 60, "ab", 1));  // count bounds the text
    QVERIFY(TextOut(&c.dc, 0, 0, "", 0));
    QVERIFY(!TextOut(&c.dc, 0, 0, nullptr, 1));
    QVERIFY(!TextOut(&c.dc, 0, 0, "x", -1));
    QFontMetrics fm(QGuiApplication::font(), &c.image);
    QImage img = c.Done();
    QImage digit = img.copy(10, 20, fm.horizontalAdvance("8"), fm.height());
    QCOMPARE(digit.pixel(0, 0), qRgb(255, 255, 255));
    QVERIFY(Count(digit, qRgb(0, 0, 0)) > 5);
    QCOMPARE(Count(digit, kGround), 0);
    QCOMPARE(img.pixel(9, 20), kGround);
    QCOMPARE(img.pixel(10, 19), kGround);
    QImage blanks = img.copy(40, 20, fm.horizontalAdvance("  "), fm.height());
    QCOMPARE(Count(blanks, qRgb(255, 255, 255)), blanks.width() * blanks.height());
    QImage a = img.copy(40, 60, fm.horizontalAdvance("ab") + 2, fm.height());
    QCOMPARE(Box(a, qRgb(255, 255, 255)).width(), fm.horizontalAdvance("a"));
}

void GdiTest::contexts() {
    Canvas c;
    HDC mem = CreateCompatibleDC(&c.dc);
    QVERIFY(mem && mem->Painter() == nullptr);
    QVERIFY(!DeleteDC(&c.dc));  // a paint context is not the caller's to delete
    QVERIFY(!DeleteDC(nullptr));
    QVERIFY(DeleteDC(mem));
    QVERIFY(!Polygon(mem = CreateCompatibleDC(nullptr), nullptr, 4));
    QVERIFY(DeleteDC(mem));
    c.Done();
}

QTEST_MAIN(GdiTest)
#include "gdi_test.moc"
