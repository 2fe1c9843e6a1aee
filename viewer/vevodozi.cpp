/*
 * Sets up the application object and runs the main window's life from construction to teardown.
 * The constructor measures the screen, adapts the shared layout, creates the nine controls at the
 * places that layout gives, reads the kept choices and ties command, child and message numbers to
 * handlers; SetupWindow then loads the piece images and puts back the last placement. Size
 * messages go through WMSize, which picks the wide or the proportional layout and hands its places
 * to PlaceControls. The destructor first ends the copy thread and the scans, then keeps the user's
 * choices and frees the piece images.
 */
#include "viewer/vevodozi.h"

#include <cstdio>

#include "platform/dialog.h"
#include "resources/dialogs.h"
#include "resources/menu.h"
#include "version.h"
#include "viewer/choices.h"
#include "viewer/fortune.h"
#include "viewer/gametable.h"

char* lpCommandLine = nullptr;
short UseCommandLine = 1;
short TimerPending = 1;
std::string CaptionBuf;
char ErrorText[80] = "";
std::string ErrorList;

namespace {

// Each key is used both to read a choice at start-up and to write it back, so changing one drops
// the value kept by earlier runs.
constexpr char kPlacementKey[] = "Window/Placement";
constexpr char kReversedKey[] = "Board/Reversed";
constexpr char kClassicPiecesKey[] = "View/ClassicPieces";

}  // namespace

// Called before LayoutFor in both the constructor and LayOut, so the layout globals already suit
// the new screen when the places are worked out.
void TZelWindow::InitDimentions(long width, long height) { AdaptLayout(width, height); }

TZelApp::TZelApp(const char* name, int& argc, char** argv) : TApplication(name, argc, argv) {}

void TZelApp::InitInstance() {
    TApplication::InitInstance();
    HAccTable = FindAccelTable("ACCELTABLE");
}

// The title is joined from two adjacent string literals, so KAVRIN_VERSION has to be a literal
// macro and not a variable.
void TZelApp::InitMainWindow() { MainWindow = new TZelWindow(nullptr, "Kavrin " KAVRIN_VERSION); }

// FilePath starts as a pattern, not as the name of a file.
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
    Wide = false;
    ClientWidth = ClientHeight = 0;
    const WindowLayout layout = LayoutFor(ScreenWidth, ScreenHeight);
    // Points into the local layout, which therefore has to live until the last control is made.
    const Place* at = layout.controls;

    // The place indices 0 to 8 follow the same order as the controls array in PlaceControls. A
    // control added or moved here must be moved there too, or it jumps to another's place at the
    // first resize. The ids 100 to 108 are what the RouteChild calls below refer to.
    MoveBar = new TScrollBar(this, 100, at[0].x, at[0].y, at[0].w, at[0].h, false);
    MoveLabel = new TStatic(this, 101, "   Start", at[1].x, at[1].y, at[1].w, at[1].h, 0);
    GameBar = new TScrollBar(this, 102, at[2].x, at[2].y, at[2].w, at[2].h, false);
    GameLabel = new TStatic(this, 103, "Game 1", at[3].x, at[3].y, at[3].w, at[3].h, 0);
    // The saying comes as an array the caller owns: it is copied into StartUpText and freed with
    // delete[].
    char* startUp = szStartUpText();
    StartUpText = startUp;
    delete[] startUp;
    GameScore = new TEdit(this, 104, StartUpText.c_str(), at[4].x, at[4].y, at[4].w, at[4].h, 0, true);
    ScoreLabel = new TStatic(this, 105, "Game Score", at[5].x, at[5].y, at[5].w, at[5].h, 0);
    HeaderText = new TStatic(this, 106, "No .pgn file selected.\nPlease select a game file.", at[6].x, at[6].y, at[6].w,
                             at[6].h, 0);
    ReverseButton = new TButton(this, 107, "Reverse", at[7].x, at[7].y, at[7].w, at[7].h, false);
    NextGameButton = new TButton(this, 108, "Next Game", at[8].x, at[8].y, at[8].w, at[8].h, false);

    Reversed = ReadFlag(kReversedKey, false) ? 1 : 0;
    Pieces = ReadFlag(kClassicPiecesKey, false) ? PieceStyle::Classic : PieceStyle::Smooth;
    RecentFiles = ReadRecentFiles();
    GameScore->Attr.Style |= ES_READONLY;
    // Every tag can be reached, however many a game has.
    HeaderText->Attr.Style |= WS_VSCROLL;

    Attr.X = 1;
    Attr.Y = 1;
    Attr.W = layout.w;
    Attr.H = layout.h;

    LastMove = -1;
    KeepLastMove = 0;
    SavedFocus = FocusChildHandle;
    GameTextShown = 0;
    FormattedText = FormattedTextChosen();
    // Menu items 130 and 131 form a radio pair, the formatted text and the text as written; the
    // same numbers are routed as commands below.
    CheckMenuRadioItem(130, 131, FormattedText ? 130 : 131);
    ShownHalfMove = 0;
    ReplayLimit = 0;
    StartTimer = 1;
    TimerId = 0;
    WheelTurn = 0;
    Indexing = false;
    AwaitingFirstGame = false;
    // A first game that takes longer than this to read shows when it is
    // read, with the caption's share counting meanwhile.
    DataMan.SetFirstGameWait(500);
    Watching = false;
    // True from the start, as no file is being read yet and there is no end of reading to tell of.
    IndexEndReported = true;
    GamesInBar = 0;
    GameOnShow = 0;
    LastShownGame = 0;
    PendingGame = 0;
    ReadFailureReported = false;
    Saving = false;
    SaveEnded = false;
    SaveStatus = CopyStatus::Done;

    RouteCommand(101, &TZelWindow::CMQuit, "CMQuit");
    RouteCommand(102, &TZelWindow::CMOpen, "CMOpen");
    RouteCommand(113, &TZelWindow::CMSave, "CMSave");
    RouteCommand(160, &TZelWindow::CMReload, "CMReload");
    RouteCommand(111, &TZelWindow::CMHelp, "CMHelp");
    RouteCommand(103, &TZelWindow::CMAbout, "CMAbout");
    RouteCommand(110, &TZelWindow::CMErrors, "CMErrors");
    // Child ids and command ids are separate number spaces: 104 is the game score as a child but
    // the Up key as a command, and 161 and 162 are used in both as well.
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
    RouteCommand(161, &TZelWindow::CMGameList, "CMGameList");
    RouteCommand(162, &TZelWindow::CMStopScan, "CMStopScan");
    RouteCommand(130, &TZelWindow::CMFormattedGameText, "CMFormattedGameText");
    RouteCommand(131, &TZelWindow::CMWrittenGameText, "CMWrittenGameText");
    RouteChild(104, &TZelWindow::HandleGameScoreMsg, "HandleGameScoreMsg");
    RouteCommand(140, &TZelWindow::CMCopyPosition, "CMCopyPosition");
    RouteCommand(141, &TZelWindow::CMCopyGame, "CMCopyGame");
    RouteCommand(142, &TZelWindow::CMClassicPieces, "CMClassicPieces");
    RouteCommand(144, &TZelWindow::CMClearRecentFiles, "CMClearRecentFiles");
    // The recent files take the commands from 150 up, and 160 is Reload, so kRecentFileCount can
    // be at most 10 (150 to 159) before the numbers collide.
    for (int i = 0; i < static_cast<int>(kRecentFileCount); ++i)
        RouteCommand(150 + i, &TZelWindow::CMOpenRecentFile, "CMOpenRecentFile");
    RouteChild(102, &TZelWindow::HandleGameBarMsg, "HandleGameBarMsg");
    RouteChild(107, &TZelWindow::HandleReverseMsg, "HandleReverseMsg");
    RouteChild(108, &TZelWindow::HandleNextGameMsg, "HandleNextGameMsg");
    RouteMessage(WM_TIMER, &TZelWindow::WMTimer, "WMTimer");
    RouteMessage(WM_SIZE, &TZelWindow::WMSize, "WMSize");
    RouteMessage(WM_MOUSEWHEEL, &TZelWindow::WMMouseWheel, "WMMouseWheel");
    RouteChild(161, &TZelWindow::HandleGameTableMsg, "HandleGameTableMsg");
    RouteChild(162, &TZelWindow::HandleFaultListMsg, "HandleFaultListMsg");
    RouteMessage(WM_SCANNED, &TZelWindow::WMScanned, "WMScanned");
    RouteMessage(WM_TABLESCANNED, &TZelWindow::WMTableScanned, "WMTableScanned");
    RouteMessage(WM_DROPFILES, &TZelWindow::WMDropFiles, "WMDropFiles");

    CheckMenuItem(142, Pieces == PieceStyle::Classic);
    ShowRecentFiles();
    DragAcceptFiles(true);
}

void TZelWindow::LayOut(int32_t width, int32_t height) {
    LayoutWidth = width;
    LayoutHeight = height;
    // Cleared here so that WMSize next compares against LayoutWidth and LayoutHeight, and not
    // against the client size of a wide layout.
    Wide = false;
    InitDimentions(width, height);
    PlaceControls(LayoutFor(width, height));
}

void TZelWindow::LayOutWide(int32_t clientWidth, int32_t clientHeight) {
    Wide = true;
    ClientWidth = clientWidth;
    ClientHeight = clientHeight;
    AdaptWideLayout(clientWidth, clientHeight);
    PlaceControls(WideLayoutFor(clientWidth, clientHeight));
}

void TZelWindow::PlaceControls(const WindowLayout& layout) {
    // In the order of WindowLayout's places, as in the constructor; the loop below counts on nine
    // of each.
    TControl* controls[] = {MoveBar,    MoveLabel,  GameBar,       GameLabel,     GameScore,
                            ScoreLabel, HeaderText, ReverseButton, NextGameButton};
    for (int i = 0; i < 9; ++i) {
        const Place& p = layout.controls[i];
        controls[i]->MoveWindow(p.x, p.y, p.w, p.h);
    }
    // The whole window is erased and repainted, since the board's place changes with the layout
    // and the controls leave their old places behind.
    InvalidateRect(HWindow, nullptr, true);
}

void TZelWindow::WMSize(TMessage& msg) {
    // The width comes in WParam and the height alone in LParam, unlike Win32, which packs both
    // into LParam.
    const int32_t width = msg.WParam;
    const auto height = static_cast<int32_t>(msg.LParam);
    RECT client;
    GetClientRect(HWindow, &client);
    if (IsWide(width, height, client.right, client.bottom)) {
        // A repeated message for the same client area changes nothing, so it causes no new layout
        // and no repaint.
        if (Wide && client.right == ClientWidth && client.bottom == ClientHeight) return;
        LayOutWide(client.right, client.bottom);
        return;
    }
    // A window that already has its layout's own size is left alone, before any screen is worked
    // out from that size.
    if (!Wide) {
        const WindowLayout now = LayoutFor(LayoutWidth, LayoutHeight);
        if (width == now.w && height == now.h) return;
    }
    const ScreenSize screen = ScreenForWindow(width, height);
    // Coming from the wide layout, the controls have to be placed again even when the screen found
    // is the one used before; hence the test of Wide.
    if (!Wide && screen.width == LayoutWidth && screen.height == LayoutHeight) return;
    LayOut(screen.width, screen.height);
}

// Engine and DataMan go after the bitmaps, as members, in that order; the
// scans reading the games go before them.
TZelWindow::~TZelWindow() {
    // A copy still being made is given up; its target stays as it was.
    if (SaveThread.joinable()) {
        // CopyText looks at the flag before each chunk, so the join is usually short. An in-place
        // copy that has begun to write its target no longer looks at it, and the join then waits
        // for its end. The thread must be joined in either case, as destroying a joinable
        // std::thread ends the program.
        SaveProgress.stop = true;
        SaveThread.join();
    }
    if (Scan) Scan->Stop();
    Scan.reset();
    ListOfGames.reset();
    EndedScans.Clear();
    KeepChoices();
    DeletePiecePaths();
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
    // A missing icon is only reported; the window class is still filled in and the window opens
    // without it.
    if (!wc.hIcon) MessageBox(nullptr, "Bad Icon Load", "icon", MB_OK | MB_ICONSTOP);
}

void TZelWindow::SetupWindow() {
    TWindow::SetupWindow();
    const char* letters = "PNBRQK";
    const char* variants = "123";
    char name[16];
    for (int p = 0; p < 6; ++p) {
        for (int v = 0; v < 3; ++v) {
            // Builds the names BITMAP_P1 to BITMAP_K3: p = 1 and v = 2 give BITMAP_N3. Each takes
            // 10 bytes with its terminator, within the 16 of name. The letters' order fixes the
            // rows of PieceBmpArray.
            std::snprintf(name, sizeof name, "BITMAP_%c%c", letters[p], variants[v]);
            PieceBmpArray[p][v] = LoadBitmap(name);
        }
    }
    MakePiecePaths();
    // The last run's window, unless its record is missing or broken.
    SetWindowPlacement(ReadText(kPlacementKey));
}

void TZelWindow::KeepChoices() {
    KeepText(kPlacementKey, GetWindowPlacement());
    KeepFlag(kReversedKey, Reversed != 0);
    KeepFlag(kClassicPiecesKey, Pieces == PieceStyle::Classic);
}

void TZelWindow::CMClassicPieces() {
    Pieces = Pieces == PieceStyle::Classic ? PieceStyle::Smooth : PieceStyle::Classic;
    CheckMenuItem(142, Pieces == PieceStyle::Classic);
    // Kept at once as well as in KeepChoices, so the choice does not depend on the destructor
    // being reached.
    KeepFlag(kClassicPiecesKey, Pieces == PieceStyle::Classic);
    RECT area = BoardArea();
    // Only the board is repainted, and without erasing, as the piece style touches nothing outside
    // it.
    InvalidateRect(HWindow, &area, false);
}

void TZelWindow::Paint(TDC& dc, PaintInfo&) {
    DrawBoard(&dc, Engine.GetPosition(), Reversed, RGB(128, 128, 128), RGB(192, 192, 192), Pieces);
    DrawCoordinates(&dc, Reversed);
    DrawTurnMark(&dc, Reversed, Engine.GetPosition().sideToMove);
    SetFocus(SavedFocus);
    // The first paint starts timer 1 and clears the flag, so later paints do not start it again.
    // The store timer uses id 2, which keeps the two apart in WMTimer.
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
