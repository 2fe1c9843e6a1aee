// The device context handed to a window's Paint hook. It wraps the painter
// of one paint, already clipped to the area that was invalidated.
#pragma once

#include "platform/wintypes.h"

class QPainter;
class TBrush;
class TPen;

class TDC {
public:
    explicit TDC(QPainter* painter = nullptr) : painter(painter) {}
    TDC(const TDC&) = delete;
    TDC& operator=(const TDC&) = delete;

    // Null for a context that only answers questions (GetDC) or only holds
    // a bitmap (CreateCompatibleDC).
    QPainter* Painter() const { return painter; }

    // What the drawing operations (gdi.h) have selected; null is the
    // default object of its kind.
    TBrush* brush = nullptr;
    TPen* pen = nullptr;
    TBitmap* bitmap = nullptr;
    int polyFillMode = 1;  // ALTERNATE
    bool memory = false;   // made by CreateCompatibleDC or CreateBitmapDC
    // The painter of a CreateBitmapDC context, ended by DeleteDC.
    QPainter* ownPainter = nullptr;

private:
    QPainter* painter;
};

struct PaintInfo {
    RECT rcPaint;  // bounding box of the invalid area
};
