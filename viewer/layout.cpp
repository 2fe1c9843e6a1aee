#include "viewer/layout.h"

#include <algorithm>

namespace {

// The design for a 1024 x 768 screen, in this order so each sum sees the
// values before it. The globals hold it from program start, and
// AdaptLayout puts it back before it adapts it.
struct Design {
    short squareSide = 48;
    short boardSide = static_cast<short>(8 * squareSide);
    short boardCorner_x = 20;
    short boardCorner_y = 40;
    short barWidth = 100;
    short barGap = 30;
    short firstBar_x = static_cast<short>(boardCorner_x + boardSide + squareSide);
    short firstBar_y = 40;
    short textWindow_x = 20;
    short textWindow_y = static_cast<short>(boardSide + firstBar_y + 55);
    short bitmapSide = 32;
};
constexpr Design kDesign;

constexpr int32_t kDesignWidth = 1024, kDesignHeight = 768;
// The first window on the design screen, and the smallest screen laid out.
constexpr int32_t kWindowWidth = 970, kWindowHeight = 760;
constexpr int32_t kLeastWidth = 640, kLeastHeight = 480;
// The 16-bit places hold the layout of a screen up to this size.
constexpr int32_t kLargestLayout = 16384;

// Design values are unsigned 16-bit sums; the scaled value is a 32-bit
// product and a truncating division, kept in 16 bits. x scales by the
// effective width.
short ScaledX(int32_t effectiveWidth, unsigned short v) {
    return static_cast<short>(effectiveWidth * static_cast<int32_t>(v) / kDesignWidth);
}
short ScaledY(int32_t screenHeight, unsigned short v) {
    return static_cast<short>(screenHeight * static_cast<int32_t>(v) / kDesignHeight);
}
// The wide layout's margins right of and below everything, as the board's
// left one; and the width the controls right of the board take in the
// design, from the game bar's left to the buttons' right.
constexpr int32_t kWideMargin = 20;
constexpr int32_t kControlsWidth = 410;

// The design's controls scale by the client height there, in both
// directions, as a 4:3 screen of that height scales them.
struct WideScale {
    int32_t height;
    short operator()(int32_t v) const { return static_cast<short>(height * v / kDesignHeight); }
};

// Between the board and the controls: room for the rank digits and the
// mark of the side to move, as the design's one square.
short WideGutter(const WideScale& s) { return s(kDesign.squareSide); }

short WideSquareSide(int32_t width, int32_t height) {
    const WideScale s{height};
    const int32_t byHeight = (height - kDesign.boardCorner_y - kWideMargin) / 8;
    const int32_t byWidth = (width - kDesign.boardCorner_x - WideGutter(s) - s(kControlsWidth) - kWideMargin) / 8;
    return static_cast<short>(std::max<int32_t>(1, std::min(byHeight, byWidth)));
}

unsigned short Sum(int a, int b = 0, int c = 0) { return static_cast<unsigned short>(a + b + c); }
unsigned short Half(short v) { return static_cast<unsigned short>(static_cast<unsigned short>(v) >> 1); }

}  // namespace

short SquareSide = kDesign.squareSide;
short BoardSide = kDesign.boardSide;
short BoardCorner_x = kDesign.boardCorner_x;
short BoardCorner_y = kDesign.boardCorner_y;
short BarWidth = kDesign.barWidth;
short BarGap = kDesign.barGap;
short FirstBar_x = kDesign.firstBar_x;
short FirstBar_y = kDesign.firstBar_y;
short TextWindow_x = kDesign.textWindow_x;
short TextWindow_y = kDesign.textWindow_y;
short BitmapSide = kDesign.bitmapSide;
short StretchedBitmapSide = 0;

int32_t EffectiveWidth(int32_t width, int32_t height) { return std::min(width, height * kDesignWidth / kDesignHeight); }

void AdaptLayout(long width, long height) {
    SquareSide = kDesign.squareSide;
    BoardSide = kDesign.boardSide;
    BoardCorner_x = kDesign.boardCorner_x;
    BoardCorner_y = kDesign.boardCorner_y;
    BarWidth = kDesign.barWidth;
    BarGap = kDesign.barGap;
    FirstBar_x = kDesign.firstBar_x;
    FirstBar_y = kDesign.firstBar_y;
    TextWindow_x = kDesign.textWindow_x;
    TextWindow_y = kDesign.textWindow_y;
    BitmapSide = kDesign.bitmapSide;

    auto w = EffectiveWidth(static_cast<int32_t>(width), static_cast<int32_t>(height));
    SquareSide = static_cast<short>(w * kDesign.squareSide / kDesignWidth);
    BoardSide = static_cast<short>(SquareSide * 8);
    // The divisor changes at exactly 1024: 1023 draws pieces of 42 in
    // cells of 47, 1024 pieces of 32 in cells of 48.
    StretchedBitmapSide = static_cast<short>(w < 1024 ? w * 32 / 768 : w * 32 / 1024);
}

void CornerLocation(short col, short row, POINT* p) {
    p->x = static_cast<short>(col * SquareSide + BoardCorner_x);
    p->y = static_cast<short>(row * SquareSide + BoardCorner_y);
}

RECT BoardArea() { return RECT{0, 0, 10 * SquareSide + 20, 10 * SquareSide + 40}; }

WindowLayout LayoutFor(int32_t width, int32_t height) {
    const int32_t sw = EffectiveWidth(width, height), sh = height;
    auto place = [&](unsigned short x, unsigned short y, unsigned short w, unsigned short h) {
        return Place{ScaledX(sw, x), ScaledY(sh, y), ScaledX(sw, w), ScaledY(sh, h)};
    };
    // The bars are half the drawn board high, scaled once more, so they
    // shrink twice on small screens. A board above its design size would
    // push the header text into the edit control that way, so it counts
    // as the design board.
    const unsigned short barsHeight = Half(std::min<short>(BoardSide, kDesign.boardSide));
    const unsigned short moveBarX = Sum(FirstBar_x, BarWidth, BarGap);
    const unsigned short buttonX = Sum(FirstBar_x, 2 * (BarWidth + BarGap));
    const unsigned short buttonW = Sum(3 * BarWidth / 2);
    return WindowLayout{ScaledX(sw, kWindowWidth),
                        ScaledY(sh, kWindowHeight),
                        {
                            place(moveBarX, FirstBar_y, BarWidth, barsHeight),
                            place(Sum(moveBarX, 15), Sum(FirstBar_y, -26), 350, 26),
                            place(FirstBar_x, FirstBar_y, BarWidth, barsHeight),
                            place(Sum(FirstBar_x, 15), Sum(FirstBar_y, -26), 120, 26),
                            place(TextWindow_x, TextWindow_y, 925, 200),
                            place(TextWindow_x, Sum(TextWindow_y, -26), 220, 22),
                            place(FirstBar_x, Sum(barsHeight, FirstBar_y, 30), 350, 200),
                            place(buttonX, FirstBar_y, buttonW, 24),
                            place(buttonX, Sum(barsHeight, FirstBar_y, -24), buttonW, 24),
                        }};
}

bool IsWide(int32_t windowWidth, int32_t windowHeight, int32_t clientWidth, int32_t clientHeight) {
    const int32_t leastWidth = kLeastWidth * kWindowWidth / kDesignWidth;
    const int32_t leastHeight = kLeastHeight * kWindowHeight / kDesignHeight;
    if (windowWidth < leastWidth || windowHeight < leastHeight) return false;
    return static_cast<int64_t>(clientWidth) * 3 > static_cast<int64_t>(clientHeight) * 4;
}

void AdaptWideLayout(int32_t clientWidth, int32_t clientHeight) {
    AdaptLayout(kDesignWidth, kDesignHeight);
    SquareSide = WideSquareSide(clientWidth, clientHeight);
    BoardSide = static_cast<short>(8 * SquareSide);
    // As on screens of 1024 and more: two thirds of the square.
    StretchedBitmapSide = static_cast<short>(SquareSide * 32 / 48);
}

WindowLayout WideLayoutFor(int32_t clientWidth, int32_t clientHeight) {
    const WideScale s{clientHeight};
    const short square = WideSquareSide(clientWidth, clientHeight);
    const auto x0 = static_cast<short>(kDesign.boardCorner_x + 8 * square + WideGutter(s));
    const auto columnWidth = static_cast<short>(std::max<int32_t>(clientWidth - kWideMargin - x0, s(kControlsWidth)));
    const short textTop = s(498);
    const auto textHeight = static_cast<short>(std::max<int32_t>(clientHeight - kWideMargin - textTop, s(26)));
    auto at = [&](int dx, int y, int w, int h) { return Place{static_cast<short>(x0 + s(dx)), s(y), s(w), s(h)}; };
    // The design's places right of the board, with the score label and
    // the game text below the header in place of below the board.
    return WindowLayout{static_cast<short>(clientWidth),
                        static_cast<short>(clientHeight),
                        {
                            at(130, 40, 100, 192),
                            // The move label runs to the column's end, so
                            // the clocks beside the move stay on its line.
                            Place{static_cast<short>(x0 + s(145)), s(14),
                                  static_cast<short>(std::max<int32_t>(columnWidth - s(145), s(120))), s(26)},
                            at(0, 40, 100, 192),
                            at(15, 14, 120, 26),
                            Place{x0, textTop, columnWidth, textHeight},
                            at(0, 472, 220, 22),
                            Place{x0, s(262), columnWidth, s(200)},
                            at(260, 40, 150, 24),
                            at(260, 208, 150, 24),
                        }};
}

ScreenSize ScreenForWindow(int32_t width, int32_t height) {
    auto screen = [](int32_t size, int32_t screenUnit, int32_t windowUnit, int32_t least) {
        int32_t s =
            static_cast<int32_t>((static_cast<int64_t>(std::max(size, 0)) * screenUnit + windowUnit - 1) / windowUnit);
        return std::clamp(s, least, kLargestLayout);
    };
    return ScreenSize{screen(width, kDesignWidth, kWindowWidth, kLeastWidth),
                      screen(height, kDesignHeight, kWindowHeight, kLeastHeight)};
}
