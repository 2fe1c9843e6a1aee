// The application object and the main window: nine controls laid out in
// proportion to the screen, the menu, the keys, and the game store and
// replay engine the window owns for its whole life.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "pgn/dataman.h"
#include "pgn/pape.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/winapi.h"
#include "platform/window.h"
#include "viewer/textcopy.h"
#include "viewer/layout.h"
#include "viewer/render.h"

// Module data shared by the window's handlers.
extern char* lpCommandLine;
extern short UseCommandLine;
extern short TimerPending;
extern std::string CaptionBuf;
extern char ErrorText[80];
// Every faulty game's line, however many there are.
extern std::string ErrorList;

// The box for an operation that memory did not suffice for.
void ShowInsufficientMemory(HWND owner);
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

    void CMQuit();
    void CMOpen();
    // File > Reload: a file that only grew keeps its games and the game
    // shown, and the rest is read; any other is opened afresh.
    void CMReload();
    void CMSave();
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
    // Game g's line of the error list for the diagnosis in ErrorText, in
    // the edit control until the next move or game.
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
    // Selects the current half-move's token in the game text.
    void MarkCurrentMove();
    void WMTimer(TMessage& msg);
    // Esc: stops a copy Save As is making, or gives up reading the file
    // to a game and shows the game shown before.
    void HandleStopKeyMsg();
    // The games of a file just opened, or read afresh: game 1 at its
    // start, the game bar, the caption, and what the opening met.
    void ShowOpenedFile(StoreStatus status);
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
    short StartTimer;
    short TimerId;
    // The file is still being read; the store timer runs.
    bool Indexing;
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
    GameText ScanText;
    // Save As's copy, on a thread of its own while Saving.
    bool Saving;
    std::thread SaveThread;
    CopyProgress SaveProgress;
    std::atomic<bool> SaveEnded;
    CopyStatus SaveStatus;
};

// The store timer's id; 1 is the start-up timer.
constexpr unsigned kStoreTimer = 2;
