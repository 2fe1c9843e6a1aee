// The Qt widgets behind TWindow and TScrollBar. Inside the platform layer only.
#pragma once

#include <QMainWindow>
#include <QScrollBar>
#include <QWidget>
#include <map>

#include "platform/window.h"

class TScrollBar;

class FrameWidget : public QMainWindow {
public:
    explicit FrameWidget(TWindow* owner) : owner(owner) {}

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    TWindow* owner;
};

// A message from PostMessage, routed when the client widget gets it.
class PostedMessage : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1);
    PostedMessage(unsigned message, int wParam, long lParam)
        : QEvent(kType), message(message), wParam(wParam), lParam(lParam) {}
    unsigned message;
    int wParam;
    long lParam;
};

class ClientWidget : public QWidget {
public:
    explicit ClientWidget(TWindow* owner) : owner(owner) {}
    TWindow* Owner() const { return owner; }

    unsigned StartTimer(unsigned id, unsigned ms);
    bool StopTimer(unsigned id);

protected:
    void paintEvent(QPaintEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void customEvent(QEvent* e) override;

private:
    TWindow* owner;
    std::map<unsigned, int> timers;  // our id -> Qt's id
};

// Remembers that an action moved the thumb and tells the owner once the
// action is over: on mouse release, or right after a key, wheel or menu step.
class ScrollBarWidget : public QScrollBar {
public:
    ScrollBarWidget(TScrollBar* owner, Qt::Orientation o, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void EndAction();
    TScrollBar* owner;
    bool pending = false;
};
