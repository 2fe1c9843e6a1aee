// The device context handed to a window's Paint hook. It wraps the painter
// of one paint, already clipped to the area that was invalidated.
#pragma once

#include "platform/wintypes.h"

class QPainter;

class TDC {
public:
    explicit TDC(QPainter* painter = nullptr) : painter(painter) {}
    TDC(const TDC&) = delete;
    TDC& operator=(const TDC&) = delete;

    // Null for a context that only answers questions (GetDC).
    QPainter* Painter() const { return painter; }

private:
    QPainter* painter;
};

struct PaintInfo {
    RECT rcPaint;  // bounding box of the invalid area
};
