#include "viewer/vevodozi.h"

#include <cstdio>

#include "engine/engine.h"
#include "platform/dialog.h"
#include "resources/dialogs.h"
#include "resources/menu.h"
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

namespace {

// Design values are unsigned 16-bit sums; the scaled value is a 32-bit
// product and a truncating division, kept in 16 bits.
short ScaledX(int32_t screenWidth, unsigned short v) {
    return static_cast<short>(screenWidth * static_cast<int32_t>(v) / 1024);
}
short ScaledY(int32_t screenHeight, unsigned short v) {
    return static_cast<short>(screenHeight * static_cast<int32_t>(v) / 768);
}
unsigned short Sum(int a, int b = 0, int c = 0) { return static_cast<unsigned short>(a + b + c); }
unsigned short Half(short v) { return static_cast<unsigned short>(static_cast<unsigned short>(v) >> 1); }

}  // namespace

void TZelWindow::InitDimentions(long width, long /*height*/) {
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

    auto w = static_cast<int32_t>(width);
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

void TZelApp::InitMainWindow() { MainWindow = new TZelWindow(nullptr, "Kavrin 1.51"); }

TZelWindow::TZelWindow(TWindow* parent, const char* title) : TWindow(parent, title), FilePath("*.pgn") {
    AssignMenu(FindMenuTemplate("ZelMenu"));

    // Asked once: the context is released at once and not kept.
    HDC screen = GetDC(HWindow);
    ScreenWidth = GetDeviceCaps(screen, HORZRES);
    ScreenHeight = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(HWindow, screen);

    InitDimentions(ScreenWidth, ScreenHeight);

    const int32_t sw = ScreenWidth, sh = ScreenHeight;
    const unsigned short barsHeight = Half(BoardSide);
    const unsigned short moveBarX = Sum(FirstBar_x, BarWidth, BarGap);
    const unsigned short buttonX = Sum(FirstBar_x, 2 * (BarWidth + BarGap));
    const unsigned short buttonW = Sum(3 * BarWidth / 2);

    MoveBar = new TScrollBar(this, 100, ScaledX(sw, moveBarX), ScaledY(sh, FirstBar_y), ScaledX(sw, BarWidth),
                             ScaledY(sh, barsHeight), false);
    MoveLabel = new TStatic(this, 101, "   Start", ScaledX(sw, Sum(moveBarX, 15)), ScaledY(sh, Sum(FirstBar_y, -26)),
                            ScaledX(sw, 120), ScaledY(sh, 26), 0);
    GameBar = new TScrollBar(this, 102, ScaledX(sw, FirstBar_x), ScaledY(sh, FirstBar_y), ScaledX(sw, BarWidth),
                             ScaledY(sh, barsHeight), false);
    GameLabel = new TStatic(this, 103, "Game 1", ScaledX(sw, Sum(FirstBar_x, 15)), ScaledY(sh, Sum(FirstBar_y, -26)),
                            ScaledX(sw, 120), ScaledY(sh, 26), 0);
    char* startUp = szStartUpText();
    GameScore = new TEdit(this, 104, startUp, ScaledX(sw, TextWindow_x), ScaledY(sh, TextWindow_y), ScaledX(sw, 925),
                          ScaledY(sh, 200), 0, true);
    // The edit control keeps its own copy.
    delete[] startUp;
    ScoreLabel = new TStatic(this, 105, "Game Score", ScaledX(sw, TextWindow_x), ScaledY(sh, Sum(TextWindow_y, -26)),
                             ScaledX(sw, 220), ScaledY(sh, 22), 0);
    HeaderText = new TStatic(this, 106, "No .pgn file selected.\nPlease select a game file.", ScaledX(sw, FirstBar_x),
                             ScaledY(sh, Sum(barsHeight, FirstBar_y, 30)), ScaledX(sw, 350), ScaledY(sh, 200), 0);
    ReverseButton = new TButton(this, 107, "Reverse", ScaledX(sw, buttonX), ScaledY(sh, FirstBar_y),
                                ScaledX(sw, buttonW), ScaledY(sh, 24), false);
    NextGameButton =
        new TButton(this, 108, "Next Game", ScaledX(sw, buttonX), ScaledY(sh, Sum(barsHeight, FirstBar_y, -24)),
                    ScaledX(sw, buttonW), ScaledY(sh, 24), false);

    Reversed = 0;
    GameScore->Attr.Style |= ES_READONLY;

    Attr.X = 1;
    Attr.Y = 1;
    Attr.W = ScaledX(sw, 970);
    Attr.H = ScaledY(sh, 760);

    LastMove = -1;
    KeepLastMove = 0;
    SavedFocus = FocusChildHandle;
    GameTextShown = 0;
    StartTimer = 1;
    TimerId = 0;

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
    RouteChild(102, &TZelWindow::HandleGameBarMsg, "HandleGameBarMsg");
    RouteChild(107, &TZelWindow::HandleReverseMsg, "HandleReverseMsg");
    RouteChild(108, &TZelWindow::HandleNextGameMsg, "HandleNextGameMsg");
    RouteMessage(WM_TIMER, &TZelWindow::WMTimer, "WMTimer");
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
