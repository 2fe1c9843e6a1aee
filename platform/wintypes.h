// The handles, records and constants the window code passes to the
// platform layer. No Qt here: the viewer sees Qt only through opaque
// pointers.
#pragma once

class QWidget;
class TDC;
class TBitmap;
class TIcon;
class TPath;

// A window handle is the widget whose coordinates are the window's client
// area; null means no window.
using HWND = QWidget*;
using HDC = TDC*;
using HBITMAP = TBitmap*;
using HICON = TIcon*;
using HPATH = TPath*;
using HCURSOR = int;

struct POINT {
    int x, y;
};

struct RECT {
    int left, top, right, bottom;
};

// Results of message boxes and dialogs.
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// MessageBox flags: one button set, optionally one icon.
enum : unsigned {
    MB_OK = 0x0000,
    MB_YESNO = 0x0004,
    MB_ICONSTOP = 0x0010,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONINFORMATION = 0x0040,
};

// Cursors for LoadCursor.
// IDC_APPSTARTING: the arrow with the hourglass, for work going on behind a
// window that still takes input.
enum : int { IDC_ARROW = 32512, IDC_WAIT = 32514, IDC_APPSTARTING = 32650 };

// GetDeviceCaps indices.
enum : int { HORZRES = 8, VERTRES = 10 };

// Window messages a message table can route by number. WM_SIZE: WParam and
// LParam are the window's new width and height, as its creation attributes
// count them. WM_MOUSEWHEEL: WParam is the turn, WHEEL_DELTA a notch,
// positive away from the user; LParam the pointer in client coordinates,
// x in the low 16 bits and y in the high 16. WM_DROPFILES: files dropped
// on the window, read with DroppedFiles.
// From WM_USER on, numbers are the program's own (PostMessage).
enum : unsigned { WM_SIZE = 0x0005, WM_TIMER = 0x0113, WM_MOUSEWHEEL = 0x020A, WM_DROPFILES = 0x0233, WM_USER = 0x0400 };
enum : int { WHEEL_DELTA = 120 };

// Child notification codes.
enum : unsigned { BN_CLICKED = 0, SB_ENDSCROLL = 8, EN_CLICKED = 0x0900 };

// File dialog templates: open and save-as.
enum : int { SD_FILEOPEN = 32512, SD_FILESAVE = 32513 };
