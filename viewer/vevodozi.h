// The application object and the main window: nine controls laid out in
// proportion to the screen, the menu, the keys, and the game store and
// replay engine the window owns for its whole life.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pgn/dataman.h"
#include "pgn/movelist.h"
#include "pgn/pape.h"
#include "pgn/storescan.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/tablewindow.h"
#include "platform/winapi.h"
#include "platform/window.h"
#include "viewer/gametext.h"
#include "viewer/layout.h"
#include "viewer/render.h"
#include "viewer/textcopy.h"

// Module data shared by the window's handlers.
extern char* lpCommandLine;
extern short UseCommandLine;
extern short TimerPending;
extern std::string CaptionBuf;
extern char ErrorText[80];
// Every faulty game's line, however many there are.
extern std::string ErrorList;

// The window's own messages: a scan of the window's, or of the game list,
// has something new.
enum : unsigned { WM_SCANNED = WM_USER + 1, WM_TABLESCANNED = WM_USER + 2 };

// The scans that run off the window's thread, one at a time.
enum class ScanKind { FindErrors, FaultyGame, FindText };

// One line of the Find Errors list: its game, and where it stands in the
// list, without its line end.
struct FaultLine {
    int game;
    size_t at;
    size_t length;
};

class GameTable;

// The box for an operation that memory did not suffice for.
void ShowInsufficientMemory(HWND owner);
// The box for game g that could not be read, as status says.
void ShowReadFailure(HWND owner, ReadStatus status, int g);
// n with its digits grouped by threes ("245,000"), for counts in boxes.
std::string GroupDigits(unsigned long long n);

class TZelApp : public TApplication {
public:
    TZelApp(const char* name, int& argc, char** argv);
    void InitInstance() override;
    void InitMainWindow() override;
};

class TZelWindow : public TWindow {
public:
    TZelWindow(TWindow* parent, const char* title);
    ~TZelWindow() override;

    void GetWindowClass(WNDCLASS& wc) override;
    const char* GetClassName() override;
    void SetupWindow() override;
    void Paint(TDC& dc, PaintInfo& ps) override;

    // Adapts the layout globals to a screen of width x height.
    void InitDimentions(long width, long height);
    // Lays the window out again for a screen of width x height: the
    // layout globals, every control's place, and a repaint of it all.
    void LayOut(int32_t width, int32_t height);
    // The wide layout for a client area of that size.
    void LayOutWide(int32_t clientWidth, int32_t clientHeight);
    void PlaceControls(const WindowLayout& layout);

    void CMQuit();
    void CMOpen();
    // Opens path as Open opens the file chosen in its dialog.
    void OpenPath(const std::string& path);
    // Loads FilePath and shows its first game, with the caption, the list
    // of files last opened and any message about the file.
    void LoadFile();
    void CMSave();
    // Open Recent: the files last opened as the submenu's items, and the
    // commands of its items.
    void ShowRecentFiles();
    void CMOpenRecentFile(TMessage& msg);
    void CMClearRecentFiles();
    void WMDropFiles(TMessage& msg);
    // The Edit menu's copies to the clipboard: the position on the board
    // as FEN; the game shown, header and movetext, as the file holds it.
    void CMCopyPosition();
    void CMCopyGame();
    // View > Classic Pieces: the 1-bit images, or the smooth pieces.
    void CMClassicPieces();
    // The window's place, the orientation and the piece style, kept for the
    // next run.
    void KeepChoices();
    // File > Reload: a file that only grew keeps its games and the game
    // shown, and the rest is read; any other is opened afresh.
    void CMReload();
    // Once the copy Save As began has ended: what it met, in a box.
    void EndSave();
    void CMHelp();
    void CMAbout(TMessage& msg);
    void CMErrors();
    // The diagnosis of the game Engine holds, in ErrorText; null when it is
    // sound. Leaves the engine restarted on the same game.
    const char* FindError();
    // Hands Engine (or engine) game g, which the store holds, with its
    // header, so that it starts where the game does. False, the engine
    // holding an empty game, when the game could not be read.
    bool GiveEngineGame(int g);
    bool GiveEngineGame(ParseAndPlayEngine& engine, int g);
    // The Go menu. Each does nothing while no file is loaded.
    void CMGoToGame();
    void CMFindNext();
    void CMFindPrevious();
    void CMNextFaultyGame();
    void CMPreviousFaultyGame();
    // Asks for a game number or a text; a text is then looked for from the
    // game shown in direction step (1 or -1).
    void AskForGame(int step);
    // Shows the next game in direction step, wrapping, the game shown
    // last, whose tag values hold FindText; beeps and says so when none does.
    void FindGameText(int step);
    // Shows the first faulty game from the one shown in direction step,
    // without wrapping, where its replay stops, with its diagnosis line
    // in the edit control; beeps and says so when there is none.
    void FindFaultyGame(int step);
    // Game g at position p, through the game update.
    void ShowGameAt(int g, int p);
    // Game g where its replay stops, at half-move stop, with its Find
    // Errors line and why under it in the edit control until the next move
    // or game.
    void ShowFaultyGame(int g, int stop);

    // The scans off the window's thread. StartScan runs one for kind over
    // ranges on every core; false, with a beep, while one runs already.
    bool StartScan(ScanKind kind, const std::vector<ScanRange>& ranges, const ScanJudgeMaker& maker,
                   bool stopAtFirstHit);
    bool ScanRunning() const { return Scan != nullptr; }
    // Esc: stops the scan that runs, and the window is as it was before it.
    void CMStopScan();
    // The scan that runs, stopped; nothing else.
    void StopScan();
    // Stops every scan, the game list's too, and waits for their workers:
    // before the store loads another file.
    void StopScans();
    void WMScanned(TMessage& msg);
    // Takes what the scan has found, shows its progress, and ends it once
    // it has ended.
    void TakeScan();
    // The caption names the game judged games on in scan order, and Find
    // Errors shows its list as far as it goes.
    void ShowScanProgress(long long judged);
    void ShowScanList();
    void EndFindErrors(ScanEnd end);
    void EndFaultyGame(ScanEnd end);
    void EndFindText(ScanEnd end);
    // The judge of the faulty-game scans, whose engines take what ScanEngine may.
    ScanJudgeMaker FaultJudgeMaker();
    // A double click or Enter on a line of the Find Errors list shows that
    // game as F4 does; Escape puts the list away.
    void HandleFaultListMsg(TMessage& msg);

    // Go > Game List (Ctrl+L): the file's games in a window of their own.
    void CMGameList();
    void HandleGameTableMsg(TMessage& msg);
    void WMTableScanned(TMessage& msg);
    // Game g's line of the error list, its diagnosis left in ErrorText, and
    // under it why, in the edit control until the next move or game.
    void ShowFaultLine(int g);
    void HandleMoveBarMsg();
    void HandleUpKeyMsg();
    void HandleDownKeyMsg();
    void HandleLeftKeyMsg();
    void HandleRightKeyMsg();
    void HandleEnterKeyMsg();
    void HandleReverseKeyMsg();
    void HandleTopKeyMsg();
    void HandleHomeKeyMsg();
    void HandleEndKeyMsg();
    void HandlePageUpKeyMsg();
    void HandlePageDownKeyMsg();
    void HandleCopyKeyMsg();
    void HandleGameBarMsg();
    void HandleReverseMsg();
    void HandleNextGameMsg();
    // Invalidates the cell that shows square, in the current orientation.
    void InvalidateSquare(int square);
    void HiLight_Squares();
    // Selects the current half-move's token in the game text, or its move
    // in the move list, kept in view with its comment.
    void MarkCurrentMove();
    // The View menu: the move list, or the movetext as the file writes it.
    // The choice is kept between runs.
    void CMFormattedGameText();
    void CMWrittenGameText();
    void ChooseGameText(bool formatted);
    // A click on a main-line move in the move list goes to the position
    // after it; any other click puts the mark back.
    void HandleGameScoreMsg(TMessage& msg);
    // The text box shows the move list: the formatted view, with a list
    // that memory sufficed for (else the game as written stands in).
    bool ListShown() const { return FormattedText && !GameList.outOfMemory; }
    void WMTimer(TMessage& msg);
    // A new window size: the wide layout for a client area wider than 4:3,
    // else the layout of the screen that the first window would have this
    // size on, never less than that of 640 x 480.
    // Esc, beside the scans: stops a copy Save As is making, or gives up
    // reading the file to a game and shows the game shown before.
    void StopLongWork();
    // The games of a file just opened, or read afresh: game 1 at its
    // start, the game bar, the caption, and what the opening met.
    void ShowOpenedFile(StoreStatus status);
    void ShowFirstGame(int count);
    // Each tick of the store timer, while the file is being read or a
    // long read runs: the game bar grows with the count, the caption
    // shows the share read, and a game read at length is shown.
    void WatchStore();
    void StartWatchingStore();
    // "Kavrin  [path]", with what is being read and how far.
    void ShowCaption();
    // Says once why the store could not read a game: the file changed,
    // a read error, or memory.
    void ReportReadFailure();
    // Shows that game g is being read from afar, on a thread of the
    // store's, until WatchStore shows it.
    void BeginLongRead(int g);
    // A new window size: the layout of the screen that the first window
    // would have this size on, never less than that of 640 x 480.
    void WMSize(TMessage& msg);
    // The wheel over the board: a half-move a notch.
    void WMMouseWheel(TMessage& msg);

    TScrollBar* MoveBar;
    TStatic* MoveLabel;
    TScrollBar* GameBar;
    TStatic* GameLabel;
    TStatic* ScoreLabel;
    TButton* ReverseButton;
    TButton* NextGameButton;
    TEdit* GameScore;
    short Reversed;
    PieceStyle Pieces;
    // The files last opened, newest first.
    std::vector<std::string> RecentFiles;
    TStatic* HeaderText;
    std::string FilePath;
    // -1 until a file with games is loaded; every navigation handler
    // returns at once while it is.
    int LastMove;
    short KeepLastMove;
    // The remembered focus child as it was after construction: none.
    // Giving it the focus takes the focus from every control.
    HWND SavedFocus;
    pgnDataMan DataMan;
    ParseAndPlayEngine Engine;
    // Find Errors and the faulty game search replay their games on this
    // one, so the game on show stays where it is.
    ParseAndPlayEngine ScanEngine;
    int32_t ScreenWidth;
    int32_t ScreenHeight;
    // The screen the layout is made for: the real one until the window is
    // resized, then the one its new size stands for.
    int32_t LayoutWidth;
    int32_t LayoutHeight;
    // The wide layout is on show, for a client area of this size.
    bool Wide;
    int32_t ClientWidth;
    int32_t ClientHeight;
    // The wheel's turn not yet made into half-moves, below a notch.
    int WheelTurn;
    // Built once, so each return to the start shows the same saying.
    std::string StartUpText;
    // The text the last search looked for in the tag values; empty before
    // the first. Kept from file to file.
    std::string FindText;
    // The last half-move the shape of the game shown lets the replay reach:
    // past it the tokens stand out of their places, and nothing is played.
    int ReplayLimit;
    short GameTextShown;
    // The text box shows the move list (the formatted view) rather than
    // the movetext as written.
    bool FormattedText;
    // The move list of the game last shown, and the text box's form of it.
    MoveList GameList;
    ListedText GameListText;
    // The half-move the board and the label show, 0 at the start.
    int ShownHalfMove;
    short StartTimer;
    short TimerId;

    // The Find Errors list of the last scan that ran to its end: each
    // line's game and place in ErrorList.
    std::vector<FaultLine> FaultLines;
    std::unique_ptr<TTableSource> FaultListText;
    std::unique_ptr<TTableWindow> FaultList;
    std::unique_ptr<GameTable> ListOfGames;

    // The scan that runs, after the games it reads: it goes first. Null
    // while none runs.
    std::unique_ptr<StoreScan> Scan;
    ScanYard EndedScans;
    // The workers of a scan: every online core, or as many as this says.
    int ScanThreads = 0;
    ScanKind ScanFor = ScanKind::FindErrors;
    std::vector<ScanRange> ScanRanges;
    // The game shown when the scan started.
    int ScanFrom = 0;
    // F4 and the text search: the game found (0 for none), and where its
    // replay stops.
    int ScanFound = 0;
    int ScanStop = 0;
    // The text search: what it looks for.
    std::string ScanText;
    // The game the scan could not read, and why.
    ReadStatus ScanFailure = ReadStatus::Done;
    int ScanFailedAt = 0;
    // Find Errors: its list as it grows, with its lines; how much of it
    // the edit control shows, and the edit control's TextChanges when the
    // scan last put it there, so that a game shown meanwhile is left be.
    std::string ScanList;
    std::vector<FaultLine> ScanLines;
    size_t ScanListShown = 0;
    unsigned long ScanListChanges = 0;
    std::chrono::steady_clock::time_point NextScanPaint;
    // The file is still being read; the store timer runs.
    bool Indexing;
    // Opened before its first game was read: the timer shows it once it is.
    bool AwaitingFirstGame;
    bool Watching;
    // How the reading ended has been said.
    bool IndexEndReported;
    // The game count the game bar was last given.
    int GamesInBar;
    // The game Engine holds, read whole (0: none), and the last one shown,
    // which Esc goes back to.
    int GameOnShow;
    int LastShownGame;
    // The game a long read is reading, 0 when none runs.
    int PendingGame;
    // A failed read was reported; the next failure is not, until a file
    // is opened or reloaded.
    bool ReadFailureReported;
    // ScanEngine's game.
    GameText ScanGame;
    // Save As's copy, on a thread of its own while Saving.
    bool Saving;
    std::thread SaveThread;
    CopyProgress SaveProgress;
    std::atomic<bool> SaveEnded;
    CopyStatus SaveStatus;
};

// The store timer's id; 1 is the start-up timer.
constexpr unsigned kStoreTimer = 2;
