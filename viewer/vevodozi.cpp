#include "viewer/vevodozi.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"
#include "platform/dialog.h"
#include "resources/dialogs.h"
#include "resources/menu.h"
#include "version.h"
#include "viewer/fortune.h"

char* lpCommandLine = nullptr;
short UseCommandLine = 1;
short TimerPending = 1;
std::string CaptionBuf;
char ErrorText[80] = "";
std::string ErrorList;
HBITMAP PieceBmpArray[6][3] = {};

// The design for a 1024 x 768 screen, in this order so each sum sees the
// values before it.
short SquareSide = 48;
short BoardSide = 8 * SquareSide;
short BoardCorner_x = 20;
short BoardCorner_y = 40;
short BarWidth = 100;
short BarGap = 30;
short FirstBar_x = BoardCorner_x + BoardSide + SquareSide;
short FirstBar_y = 40;
short TextWindow_x = 20;
short TextWindow_y = BoardSide + FirstBar_y + 55;
short BitmapSide = 32;
short StretchedBitmapSide = 0;

void CornerLocation(short col, short row, POINT* p) {
    p->x = static_cast<short>(col * SquareSide + BoardCorner_x);
    p->y = static_cast<short>(row * SquareSide + BoardCorner_y);
}

int32_t EffectiveWidth(int32_t width, int32_t height) { return std::min(width, height * 1024 / 768); }

namespace {

// Design values are unsigned 16-bit sums; the scaled value is a 32-bit
// product and a truncating division, kept in 16 bits. x scales by the
// effective width.
short ScaledX(int32_t effectiveWidth, unsigned short v) {
    return static_cast<short>(effectiveWidth * static_cast<int32_t>(v) / 1024);
}
short ScaledY(int32_t screenHeight, unsigned short v) {
    return static_cast<short>(screenHeight * static_cast<int32_t>(v) / 768);
}
unsigned short Sum(int a, int b = 0, int c = 0) { return static_cast<unsigned short>(a + b + c); }
unsigned short Half(short v) { return static_cast<unsigned short>(static_cast<unsigned short>(v) >> 1); }

struct Place {
    short x, y, w, h;
};

// The window's size and the nine controls' places (by id - 100) on a
// screen of width x height, from the layout globals InitDimentions set
// for it.
struct WindowLayout {
    short w, h;
    Place controls[9];
};

WindowLayout LayoutFor(int32_t width, int32_t height) {
    const int32_t sw = EffectiveWidth(width, height), sh = height;
    auto place = [&](unsigned short x, unsigned short y, unsigned short w, unsigned short h) {
        return Place{ScaledX(sw, x), ScaledY(sh, y), ScaledX(sw, w), ScaledY(sh, h)};
    };
    // The bars are half the drawn board high, scaled once more, so they
    // shrink twice on small screens. A board above its design size would
    // push the header text into the edit control that way, so it counts
    // as the design board.
    const unsigned short barsHeight = Half(std::min<short>(BoardSide, 8 * 48));
    const unsigned short moveBarX = Sum(FirstBar_x, BarWidth, BarGap);
    const unsigned short buttonX = Sum(FirstBar_x, 2 * (BarWidth + BarGap));
    const unsigned short buttonW = Sum(3 * BarWidth / 2);
    return WindowLayout{ScaledX(sw, 970),
                        ScaledY(sh, 760),
                        {
                            place(moveBarX, FirstBar_y, BarWidth, barsHeight),
                            place(Sum(moveBarX, 15), Sum(FirstBar_y, -26), 120, 26),
                            place(FirstBar_x, FirstBar_y, BarWidth, barsHeight),
                            place(Sum(FirstBar_x, 15), Sum(FirstBar_y, -26), 120, 26),
                            place(TextWindow_x, TextWindow_y, 925, 200),
                            place(TextWindow_x, Sum(TextWindow_y, -26), 220, 22),
                            place(FirstBar_x, Sum(barsHeight, FirstBar_y, 30), 350, 200),
                            place(buttonX, FirstBar_y, buttonW, 24),
                            place(buttonX, Sum(barsHeight, FirstBar_y, -24), buttonW, 24),
                        }};
}

// The 16-bit places hold the layout of a screen up to this size.
constexpr int32_t kLargestLayout = 16384;

}  // namespace

void TZelWindow::InitDimentions(long width, long height) {
    SquareSide = 48;
    BoardSide = SquareSide * 8;
    BoardCorner_x = 20;
    BoardCorner_y = 40;
    BarWidth = 100;
    BarGap = 30;
    FirstBar_x = BoardCorner_x + BoardSide + SquareSide;
    FirstBar_y = 40;
    TextWindow_x = 20;
    TextWindow_y = BoardSide + FirstBar_y + 55;
    BitmapSide = 32;

    auto w = EffectiveWidth(static_cast<int32_t>(width), static_cast<int32_t>(height));
    SquareSide = static_cast<short>(w * 48 / 1024);
    BoardSide = static_cast<short>(SquareSide * 8);
    // The divisor changes at exactly 1024: 1023 draws pieces of 42 in
    // cells of 47, 1024 pieces of 32 in cells of 48.
    StretchedBitmapSide = static_cast<short>(w < 1024 ? w * 32 / 768 : w * 32 / 1024);
}

TZelApp::TZelApp(const char* name, int& argc, char** argv) : TApplication(name, argc, argv) {}

void TZelApp::InitInstance() {
    TApplication::InitInstance();
    HAccTable = FindAccelTable("ACCELTABLE");
}

void TZelApp::InitMainWindow() { MainWindow = new TZelWindow(nullptr, "Kavrin " KAVRIN_VERSION); }

TZelWindow::TZelWindow(TWindow* parent, const char* title) : TWindow(parent, title), FilePath("*.pgn") {
    AssignMenu(FindMenuTemplate("ZelMenu"));

    // Asked once: the context is released at once and not kept.
    HDC screen = GetDC(HWindow);
    ScreenWidth = GetDeviceCaps(screen, HORZRES);
    ScreenHeight = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(HWindow, screen);

    InitDimentions(ScreenWidth, ScreenHeight);
    LayoutWidth = ScreenWidth;
    LayoutHeight = ScreenHeight;
    const WindowLayout layout = LayoutFor(ScreenWidth, ScreenHeight);
    const Place* at = layout.controls;

    MoveBar = new TScrollBar(this, 100, at[0].x, at[0].y, at[0].w, at[0].h, false);
    MoveLabel = new TStatic(this, 101, "   Start", at[1].x, at[1].y, at[1].w, at[1].h, 0);
    GameBar = new TScrollBar(this, 102, at[2].x, at[2].y, at[2].w, at[2].h, false);
    GameLabel = new TStatic(this, 103, "Game 1", at[3].x, at[3].y, at[3].w, at[3].h, 0);
    char* startUp = szStartUpText();
    StartUpText = startUp;
    delete[] startUp;
    GameScore = new TEdit(this, 104, StartUpText.c_str(), at[4].x, at[4].y, at[4].w, at[4].h, 0, true);
    ScoreLabel = new TStatic(this, 105, "Game Score", at[5].x, at[5].y, at[5].w, at[5].h, 0);
    HeaderText = new TStatic(this, 106, "No .pgn file selected.\nPlease select a game file.", at[6].x, at[6].y, at[6].w,
                             at[6].h, 0);
    ReverseButton = new TButton(this, 107, "Reverse", at[7].x, at[7].y, at[7].w, at[7].h, false);
    NextGameButton = new TButton(this, 108, "Next Game", at[8].x, at[8].y, at[8].w, at[8].h, false);

    Reversed = 0;
    GameScore->Attr.Style |= ES_READONLY;

    Attr.X = 1;
    Attr.Y = 1;
    Attr.W = layout.w;
    Attr.H = layout.h;

    LastMove = -1;
    KeepLastMove = 0;
    SavedFocus = FocusChildHandle;
    GameTextShown = 0;
    StartTimer = 1;
    TimerId = 0;
    WheelTurn = 0;

    RouteCommand(101, &TZelWindow::CMQuit, "CMQuit");
    RouteCommand(102, &TZelWindow::CMOpen, "CMOpen");
    RouteCommand(113, &TZelWindow::CMSave, "CMSave");
    RouteCommand(111, &TZelWindow::CMHelp, "CMHelp");
    RouteCommand(103, &TZelWindow::CMAbout, "CMAbout");
    RouteCommand(110, &TZelWindow::CMErrors, "CMErrors");
    RouteChild(100, &TZelWindow::HandleMoveBarMsg, "HandleMoveBarMsg");
    RouteCommand(104, &TZelWindow::HandleUpKeyMsg, "HandleUpKeyMsg");
    RouteCommand(105, &TZelWindow::HandleDownKeyMsg, "HandleDownKeyMsg");
    RouteCommand(106, &TZelWindow::HandleLeftKeyMsg, "HandleLeftKeyMsg");
    RouteCommand(107, &TZelWindow::HandleRightKeyMsg, "HandleRightKeyMsg");
    RouteCommand(108, &TZelWindow::HandleEnterKeyMsg, "HandleEnterKeyMsg");
    RouteCommand(109, &TZelWindow::HandleReverseKeyMsg, "HandleReverseKeyMsg");
    RouteCommand(112, &TZelWindow::HandleTopKeyMsg, "HandleTopKeyMsg");
    RouteCommand(114, &TZelWindow::HandleHomeKeyMsg, "HandleHomeKeyMsg");
    RouteCommand(115, &TZelWindow::HandleEndKeyMsg, "HandleEndKeyMsg");
    RouteCommand(116, &TZelWindow::HandlePageUpKeyMsg, "HandlePageUpKeyMsg");
    RouteCommand(117, &TZelWindow::HandlePageDownKeyMsg, "HandlePageDownKeyMsg");
    RouteCommand(118, &TZelWindow::HandleCopyKeyMsg, "HandleCopyKeyMsg");
    RouteCommand(119, &TZelWindow::CMGoToGame, "CMGoToGame");
    RouteCommand(120, &TZelWindow::CMFindNext, "CMFindNext");
    RouteCommand(121, &TZelWindow::CMFindPrevious, "CMFindPrevious");
    RouteCommand(122, &TZelWindow::CMNextFaultyGame, "CMNextFaultyGame");
    RouteCommand(123, &TZelWindow::CMPreviousFaultyGame, "CMPreviousFaultyGame");
    RouteChild(102, &TZelWindow::HandleGameBarMsg, "HandleGameBarMsg");
    RouteChild(107, &TZelWindow::HandleReverseMsg, "HandleReverseMsg");
    RouteChild(108, &TZelWindow::HandleNextGameMsg, "HandleNextGameMsg");
    RouteMessage(WM_TIMER, &TZelWindow::WMTimer, "WMTimer");
    RouteMessage(WM_SIZE, &TZelWindow::WMSize, "WMSize");
    RouteMessage(WM_MOUSEWHEEL, &TZelWindow::WMMouseWheel, "WMMouseWheel");
}

void TZelWindow::LayOut(int32_t width, int32_t height) {
    LayoutWidth = width;
    LayoutHeight = height;
    InitDimentions(width, height);
    const WindowLayout layout = LayoutFor(width, height);
    TControl* controls[] = {MoveBar,    MoveLabel,  GameBar,       GameLabel,     GameScore,
                            ScoreLabel, HeaderText, ReverseButton, NextGameButton};
    for (int i = 0; i < 9; ++i) {
        const Place& p = layout.controls[i];
        controls[i]->MoveWindow(p.x, p.y, p.w, p.h);
    }
    InvalidateRect(HWindow, nullptr, true);
}

void TZelWindow::WMSize(TMessage& msg) {
    const int32_t width = msg.WParam;
    const auto height = static_cast<int32_t>(msg.LParam);
    const WindowLayout now = LayoutFor(LayoutWidth, LayoutHeight);
    if (width == now.w && height == now.h) return;
    // The smallest screen whose first window is at least this big: the
    // inverse of the window's size, rounded up, so each screen's own
    // window size gives back that screen.
    auto screen = [](int32_t size, int32_t screenUnit, int32_t windowUnit, int32_t least) {
        int32_t s =
            static_cast<int32_t>((static_cast<int64_t>(std::max(size, 0)) * screenUnit + windowUnit - 1) / windowUnit);
        return std::clamp(s, least, kLargestLayout);
    };
    const int32_t w = screen(width, 1024, 970, 640), h = screen(height, 768, 760, 480);
    if (w == LayoutWidth && h == LayoutHeight) return;
    LayOut(w, h);
}

// Engine and DataMan go after the bitmaps, as members, in that order.
TZelWindow::~TZelWindow() {
    for (auto& row : PieceBmpArray) {
        for (HBITMAP& bmp : row) {
            DeleteObject(bmp);
            bmp = nullptr;
        }
    }
}

const char* TZelWindow::GetClassName() { return "TZelWindow"; }

void TZelWindow::GetWindowClass(WNDCLASS& wc) {
    TWindow::GetWindowClass(wc);
    wc.hIcon = LoadIcon("IDI_ZelApp");
    if (!wc.hIcon) MessageBox(nullptr, "Bad Icon Load", "icon", MB_OK | MB_ICONSTOP);
}

void TZelWindow::SetupWindow() {
    TWindow::SetupWindow();
    const char* letters = "PNBRQK";
    const char* variants = "123";
    char name[16];
    for (int p = 0; p < 6; ++p) {
        for (int v = 0; v < 3; ++v) {
            std::snprintf(name, sizeof name, "BITMAP_%c%c", letters[p], variants[v]);
            PieceBmpArray[p][v] = LoadBitmap(name);
        }
    }
}

short boarddraw[64] = {};
short colordraw[64] = {};
short hilight[64] = {};

namespace {

constexpr COLORREF kWhitePieceColour = RGB(255, 255, 128);
constexpr COLORREF kBlackPieceColour = RGB(255, 0, 0);
// Columns of PieceBmpArray, image variants 1 to 3.
enum { kBody = 0, kSilhouette = 1, kOutline = 2 };

}  // namespace

void DrawSquare(HDC dc, short col, short row) {
    POINT corners[4];
    CornerLocation(col, row, &corners[0]);
    CornerLocation(static_cast<short>(col + 1), row, &corners[1]);
    CornerLocation(static_cast<short>(col + 1), static_cast<short>(row + 1), &corners[2]);
    CornerLocation(col, static_cast<short>(row + 1), &corners[3]);
    Polygon(dc, corners, 4);
}

void UpdateDrawBoard() {
    for (int i = 0; i < 64; ++i) {
        boarddraw[i] = board[i];
        colordraw[i] = color[i];
    }
}

void ShowPiece(HDC dc, short col, short y, short piece, unsigned long colour) {
    if (piece < 1 || piece > 6) return;
    HBITMAP* images = PieceBmpArray[piece - 1];
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HDC memory = CreateCompatibleDC(dc);

    POINT at;
    CornerLocation(col, static_cast<short>(7 - y), &at);
    const unsigned short inset = static_cast<unsigned short>(SquareSide - StretchedBitmapSide) >> 1;
    at.x += inset;
    at.y += inset;
    const int side = StretchedBitmapSide;

    SelectObject(memory, images[kSilhouette]);
    StretchBlt(dc, at.x, at.y, side, side, memory, 0, 0, BitmapSide, BitmapSide, SRCAND);
    HBRUSH tint = CreateSolidBrush(colour);
    SelectObject(dc, tint);
    SelectObject(memory, images[kBody]);
    StretchBlt(dc, at.x, at.y, side, side, memory, 0, 0, BitmapSide, BitmapSide, PSDPXAX);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(memory, images[kOutline]);
    StretchBlt(dc, at.x, at.y, side, side, memory, 0, 0, BitmapSide, BitmapSide, PSDPXAX);

    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(tint);
    if (!DeleteDC(memory)) MessageBeep(0);
}

void DrawBoard(HDC dc, short reversed, unsigned long darkColour, unsigned long lightColour) {
    HBRUSH light = CreateSolidBrush(lightColour);
    HBRUSH dark = CreateSolidBrush(darkColour);
    HGDIOBJ oldBrush = SelectObject(dc, light);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    int oldFillMode = SetPolyFillMode(dc, WINDING);

    UpdateDrawBoard();
    for (short row = 0; row < 8; ++row) {
        for (short col = 0; col < 8; ++col) {
            SelectObject(dc, (col + row) % 2 == 0 ? light : dark);
            DrawSquare(dc, col, row);
            int square = reversed ? row * 8 + (7 - col) : (7 - row) * 8 + col;
            if (boarddraw[square] != 0)
                ShowPiece(dc, col, static_cast<short>(7 - row), boarddraw[square],
                          colordraw[square] == 1 ? kWhitePieceColour : kBlackPieceColour);
        }
    }

    SetPolyFillMode(dc, oldFillMode);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(light);
    DeleteObject(dark);
}

void DrawCoordinates(HDC dc, short reversed) {
    const char* ranks = reversed ? "12345678" : "87654321";
    const char* files = reversed ? "hgfedcba" : "abcdefgh";
    const int side = SquareSide;
    const int half = static_cast<unsigned short>(SquareSide) >> 1;
    for (int i = 0; i < 8; ++i) {
        TextOut(dc, BoardCorner_x + 8 * side + 10, BoardCorner_y + i * side + half - 10, &ranks[i], 1);
        // The opaque blanks wipe out the letter of the other orientation.
        const int x = BoardCorner_x + i * side + half - 5;
        TextOut(dc, x, BoardCorner_y - 22, "  ", 2);
        TextOut(dc, x, BoardCorner_y - 22, &files[i], 1);
    }
}

void TZelWindow::Paint(TDC& dc, PaintInfo&) {
    DrawBoard(&dc, Reversed, RGB(128, 128, 128), RGB(192, 192, 192));
    DrawCoordinates(&dc, Reversed);
    SetFocus(SavedFocus);
    if (StartTimer) {
        StartTimer = 0;
        TimerId = static_cast<short>(SetTimer(HWindow, 1, 800));
    }
}

void TZelWindow::CMQuit() { PostQuitMessage(0); }

// Both boxes are static content; the result of running them says nothing.
void TZelWindow::CMHelp() { GetApplication()->ExecDialog(new TDialog(this, FindDialogTemplate("HelpDialog"))); }

void TZelWindow::CMAbout(TMessage&) {
    GetApplication()->ExecDialog(new TDialog(this, FindDialogTemplate("AboutDialog")));
}
