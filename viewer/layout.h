// The screen layout: the window is designed for a 1024 x 768 screen and
// adapted to the one it runs on. The layout globals, the board's cells in
// pixels, and the places of the window and its nine controls.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

// Layout: pixels of the client area. Only SquareSide, BoardSide and
// StretchedBitmapSide follow the screen; the rest are design values that
// the window scales itself when it places the controls.
//
// The layout is made for a screen of 1024 x 768. A screen wider than 4:3
// is laid out as the 4:3 screen of its height: its effective width, which
// takes the place of the width wherever the layout scales by it.
int32_t EffectiveWidth(int32_t width, int32_t height);
extern short SquareSide;
extern short BoardSide;
extern short BoardCorner_x;
extern short BoardCorner_y;
extern short BarWidth;
extern short BarGap;
extern short FirstBar_x;
extern short FirstBar_y;
extern short TextWindow_x;
extern short TextWindow_y;
extern short BitmapSide;
extern short StretchedBitmapSide;

// Sets the layout globals for a screen of width x height: the design
// values first, then the three that follow the screen.
void AdaptLayout(long width, long height);

// Top-left corner of board cell (col, row); 8 gives the edge past the last cell.
void CornerLocation(short col, short row, POINT* p);

// The board with its rank digits and file letters, from the client
// area's corner: what turning the board repaints.
RECT BoardArea();

struct Place {
    short x, y, w, h;
};

// The window's size and the nine controls' places (by id - 100) on a
// screen of width x height, from the layout globals AdaptLayout set for it.
struct WindowLayout {
    short w, h;
    Place controls[9];
};
WindowLayout LayoutFor(int32_t width, int32_t height);

// A client area wider than 4:3 in a window no smaller than the first
// window of the smallest screen laid out gets the wide layout: the board,
// with its coordinates, as high as the client area less the margins, and
// to its right the bars with their labels, the buttons, the header and the
// game text down to the bottom. Smaller windows are cut, as before.
bool IsWide(int32_t windowWidth, int32_t windowHeight, int32_t clientWidth, int32_t clientHeight);
// The nine controls' places in a client area of width x height, with the
// client size as the window's; and the layout globals for it, the board's
// corner where it is in every layout.
WindowLayout WideLayoutFor(int32_t clientWidth, int32_t clientHeight);
void AdaptWideLayout(int32_t clientWidth, int32_t clientHeight);

struct ScreenSize {
    int32_t width, height;
};
// The smallest screen whose first window is at least width x height, and
// never less than 640 x 480: the inverse of the window's size, rounded up,
// so each screen's own window size gives back that screen.
ScreenSize ScreenForWindow(int32_t width, int32_t height);
