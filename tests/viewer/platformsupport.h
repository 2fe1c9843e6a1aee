// Shared by the platform and window tests: what the window code asked of
// the platform layer, recorded through its test hooks while a recorder
// lives (the program itself sets no hook and keeps nothing), where a
// scroll bar's parts are, to click them, and where a box's dialog units
// put its items.
#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>
#include <vector>

#include "platform/winapi.h"
#include "platform/window.h"

struct InvalidatedRect {
    RECT rect;
    bool erase;
};

// Every InvalidateRect, oldest first.
class RepaintLog {
public:
    RepaintLog() {
        SetInvalidateRectHook([this](const RECT& rect, bool erase) { rects.push_back({rect, erase}); });
    }
    ~RepaintLog() { SetInvalidateRectHook(nullptr); }
    RepaintLog(const RepaintLog&) = delete;
    RepaintLog& operator=(const RepaintLog&) = delete;

    const std::vector<InvalidatedRect>& Rects() const { return rects; }
    void Clear() { rects.clear(); }

private:
    std::vector<InvalidatedRect> rects;
};

// Every message the window routes to a handler, oldest first.
class RouteLog {
public:
    explicit RouteLog(TWindow* window) : window(window) {
        window->SetRouteHook([this](const TRoutedMessage& m) { routed.push_back(m); });
    }
    ~RouteLog() { window->SetRouteHook(nullptr); }
    RouteLog(const RouteLog&) = delete;
    RouteLog& operator=(const RouteLog&) = delete;

    const std::vector<TRoutedMessage>& Messages() const { return routed; }
    void Clear() { routed.clear(); }
    // One line a message, as "Command 107 HandleRightKeyMsg", so that a
    // test compares the whole log at once.
    QStringList Lines() const {
        QStringList lines;
        for (const TRoutedMessage& m : routed) {
            const char* kind = m.kind == RouteKind::Command ? "Command"
                               : m.kind == RouteKind::Child ? "Child"
                                                            : "Message";
            lines << QString("%1 %2 %3").arg(kind).arg(m.id).arg(m.handler);
        }
        return lines;
    }

private:
    TWindow* window;
    std::vector<TRoutedMessage> routed;
};

// The rectangle of one part of the bar (an arrow, the thumb, the groove) in
// its own coordinates, as its style lays it out now.
inline QRect SubControl(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = false;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

// The pixels of a rectangle given in dialog units in box: a quarter of the
// average width of the 52 letters, rounded, and an eighth of the height
// of the box's font, as dialog managers count them.
inline QRect DialogPixels(const QWidget* box, int x, int y, int w, int h) {
    QFontMetrics fm(box->font());
    const int cx = (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 26) / 52;
    const int cy = fm.height();
    return QRect(x * cx / 4, y * cy / 8, w * cx / 4, h * cy / 8);
}
