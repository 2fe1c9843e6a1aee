/*
 * Carries out Windows-style system calls with Qt. Most calls pass straight through; the state kept
 * here is the current cursor, whether a wait cursor is up, the two test hooks and the pretended
 * screen size. Timers and posted messages go to a ClientWidget, which hands them to its window's
 * message table. Device contexts, bitmaps and icons are created here with new, and the caller must
 * give each back through its matching release call.
 */
#include "platform/winapi.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QScreen>
#include <QWidget>

#include "platform/dc.h"
#include "platform/resource_p.h"
#include "platform/text.h"
#include "platform/widgets_p.h"

namespace {
HCURSOR currentCursor = IDC_ARROW;
// True while SetCursor has an entry on Qt's stack of override cursors; it puts at most one there.
bool overrideShown = false;
InvalidateRectHook invalidateRectHook;
MessageBeepHook messageBeepHook;
int testScreenWidth = 0, testScreenHeight = 0;
}  // namespace

HCURSOR LoadCursor(int id) { return id; }

// Only the two busy shapes change the screen here; other cursors are just recorded. Wait, then
// app-starting, then arrow runs set, change, restore: a second set would stack an entry that the
// single restore leaves behind.
HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = currentCursor;
    currentCursor = cursor;
    if (cursor == IDC_WAIT || cursor == IDC_APPSTARTING) {
        const Qt::CursorShape shape = cursor == IDC_WAIT ? Qt::WaitCursor : Qt::BusyCursor;
        if (overrideShown)
            QApplication::changeOverrideCursor(shape);
        else
            QApplication::setOverrideCursor(shape);
        overrideShown = true;
    } else if (overrideShown) {
        QApplication::restoreOverrideCursor();
        overrideShown = false;
    }
    return previous;
}

HWND SetFocus(HWND window) {
    QWidget* previous = QApplication::focusWidget();
    // A box open over the window keeps its focus: the window's paints
    // take it only from the window's own controls.
    if (window)
        window->setFocus(Qt::OtherFocusReason);
    else if (previous && dynamic_cast<FrameWidget*>(previous->window()))
        previous->clearFocus();
    return previous;
}

HWND GetFocus() { return QApplication::focusWidget(); }

bool InvalidateRect(HWND window, const RECT* rect, bool erase) {
    if (!window) return false;
    RECT r = rect ? *rect : RECT{0, 0, window->width(), window->height()};
    // The hook hears the filled-in rectangle, so a null rect reaches it as the whole client area.
    if (invalidateRectHook) invalidateRectHook(r, erase);
    window->update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    return true;
}

void SetInvalidateRectHook(InvalidateRectHook hook) { invalidateRectHook = std::move(hook); }

bool GetClientRect(HWND window, RECT* rect) {
    if (!window || !rect) return false;
    *rect = RECT{0, 0, window->width(), window->height()};
    return true;
}

unsigned SetTimer(HWND window, unsigned id, unsigned ms) {
    // Only a client widget keeps timers by id; for another window, or null, no timer starts and
    // the result is 0.
    auto* client = dynamic_cast<ClientWidget*>(window);
    return client ? client->StartTimer(id, ms) : 0;
}

bool KillTimer(HWND window, unsigned id) {
    auto* client = dynamic_cast<ClientWidget*>(window);
    return client && client->StopTimer(id);
}

bool PostMessage(HWND window, unsigned message, int wParam, long lParam) {
    if (!window) return false;
    // Behind input and repaints, as posted messages come after them; Qt
    // drops the event with the window.
    QCoreApplication::postEvent(window, new PostedMessage(message, wParam, lParam), Qt::LowEventPriority);
    return true;
}

void PostQuitMessage(int exitCode) {
    // Queued, so the exit runs from the event loop and not inside the handler that asked for it.
    QMetaObject::invokeMethod(
        qApp, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

// Timers and posted messages are still delivered here, so their handlers may run inside the
// caller's; its state must be consistent before the call.
void ProcessPaintEvents() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

bool SetClipboardText(const char* text) {
    QClipboard* clip = QGuiApplication::clipboard();
    if (!clip) return false;
    // A null text decodes to an empty string, which replaces what the clipboard held.
    clip->setText(DecodeBytes(text));
    return true;
}

std::string GetClipboardText() {
    QClipboard* clip = QGuiApplication::clipboard();
    return clip ? TextToUtf8(clip->text()) : std::string();
}

void MessageBeep(unsigned type) {
    if (messageBeepHook) messageBeepHook(type);
    QApplication::beep();
}

void SetMessageBeepHook(MessageBeepHook hook) { messageBeepHook = std::move(hook); }

// The single byte 0xC9 is not valid UTF-8, so it reads as U+00C9 and folds to the bytes C3 A9, as
// a UTF-8 U+00C9 does. The result's length can differ from n.
std::string FoldCase(const char* bytes, size_t n) { return TextToUtf8(DecodeBytes(bytes, n).toCaseFolded()); }

bool ReadsAsUtf8(const char* bytes, size_t n) { return IsUtf8(bytes, n); }

std::string ScreenUtf8(const char* bytes, size_t n, bool utf8) {
    if (utf8) return std::string(bytes, n);
    return TextToUtf8(DecodeBytesAs(bytes, n, false));
}

// The context is tied to no window. ReleaseDC deletes it, so each one must be released exactly
// once.
HDC GetDC(HWND) { return new TDC(); }

int GetDeviceCaps(HDC, int index) {
    QSize size(testScreenWidth, testScreenHeight);
    // QSize is empty when either side is zero or less, so a pretended size counts only with both
    // sides positive.
    if (size.isEmpty()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        size = screen ? screen->size() : QSize(1024, 768);
    }
    if (index == HORZRES) return size.width();
    if (index == VERTRES) return size.height();
    return 0;
}

int ReleaseDC(HWND, HDC dc) {
    delete dc;
    return 1;
}

void SetScreenSizeForTesting(int width, int height) {
    testScreenWidth = width;
    testScreenHeight = height;
}

// The caller owns the result and frees it with DeleteObject.
HBITMAP LoadBitmap(const char* name) {
    if (!name) return nullptr;
    QImage image(QStringLiteral(":/bitmaps/") + QString::fromLatin1(name));
    if (image.isNull()) return nullptr;
    auto* bitmap = new TBitmap;
    bitmap->image = image.convertToFormat(QImage::Format_Mono);
    return bitmap;
}

// The caller owns the result. An icon put into WNDCLASS is freed by TWindow::Create; others go to
// DestroyIcon.
HICON LoadIcon(const char* name) {
    if (!name) return nullptr;
    QImage image(QStringLiteral(":/icons/") + QString::fromLatin1(name));
    if (image.isNull()) return nullptr;
    auto* icon = new TIcon;
    icon->image = image;
    return icon;
}

bool DeleteObject(HBITMAP bitmap) {
    if (!bitmap) return false;
    delete bitmap;
    return true;
}

bool DestroyIcon(HICON icon) {
    if (!icon) return false;
    delete icon;
    return true;
}

void GetBitmapSize(HBITMAP bitmap, int& width, int& height) {
    width = bitmap ? bitmap->image.width() : 0;
    height = bitmap ? bitmap->image.height() : 0;
}
