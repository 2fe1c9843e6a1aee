// The system calls the window code makes beside the controls: cursors,
// focus, timers, repaint, clipboard, sound, screen size and resources.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/wintypes.h"

HCURSOR LoadCursor(int id);
// Shows the cursor at once; returns the one it replaces.
HCURSOR SetCursor(HCURSOR cursor);

// A null window takes the keyboard focus from every control of the
// program's windows; a box keeps it.
HWND SetFocus(HWND window);
HWND GetFocus();

// Repaints rect (the whole client area when null) at the next paint. Qt
// composes every paint, so erase only matters to the hook.
bool InvalidateRect(HWND window, const RECT* rect, bool erase);
// Tests watch the repaints asked for through this hook. The program sets
// none, so it keeps nothing of them; an empty hook removes the one set.
using InvalidateRectHook = std::function<void(const RECT& rect, bool erase)>;
void SetInvalidateRectHook(InvalidateRectHook hook);

// The client area of window, from (0, 0) to its width and height.
bool GetClientRect(HWND window, RECT* rect);

// Timer messages (WM_TIMER, WParam = id) every ms milliseconds until
// KillTimer. Returns id, or 0 when no timer could be started.
unsigned SetTimer(HWND window, unsigned id, unsigned ms);
bool KillTimer(HWND window, unsigned id);

// Queues message for window's message table, to be routed on the window's
// thread once the messages before it are handled. Safe on any thread; the
// message is dropped when the window is destroyed first.
bool PostMessage(HWND window, unsigned message, int wParam, long lParam);

// Ends the message loop once the current message is handled.
void PostQuitMessage(int exitCode);

// Lets pending paints reach the screen in the middle of a long handler;
// the user's input waits until the handler has ended.
void ProcessPaintEvents();

bool SetClipboardText(const char* text);
std::string GetClipboardText();  // as UTF-8
void MessageBeep(unsigned type);
// Tests hear the beeps through this hook; the program sets none, and an
// empty hook removes the one set.
using MessageBeepHook = std::function<void(unsigned type)>;
void SetMessageBeepHook(MessageBeepHook hook);

// The n bytes as the screen reads them (UTF-8 when valid, else
// Windows-1252), case-folded, in UTF-8: two texts that differ only in the
// case of their letters fold to the same bytes. Safe on any thread.
std::string FoldCase(const char* bytes, size_t n);
// Whether the screen reads the n bytes as UTF-8 (they are valid UTF-8),
// and the bytes in UTF-8 as it reads them, for pieces of one text that
// the screen reads as a whole.
bool ReadsAsUtf8(const char* bytes, size_t n);
std::string ScreenUtf8(const char* bytes, size_t n, bool utf8);

// Screen metrics: GetDeviceCaps(dc, HORZRES / VERTRES) is the primary
// screen's size in device-independent pixels.
HDC GetDC(HWND window);
int GetDeviceCaps(HDC dc, int index);
int ReleaseDC(HWND window, HDC dc);
// Tests pretend a screen size; (0, 0) goes back to the real one.
void SetScreenSizeForTesting(int width, int height);

// Resources by name: ":/bitmaps/<name>" as a 1-bit image and
// ":/icons/<name>". Null when missing.
HBITMAP LoadBitmap(const char* name);
HICON LoadIcon(const char* name);
bool DeleteObject(HBITMAP bitmap);
bool DestroyIcon(HICON icon);
// Size of a loaded bitmap, 0 x 0 for null.
void GetBitmapSize(HBITMAP bitmap, int& width, int& height);
