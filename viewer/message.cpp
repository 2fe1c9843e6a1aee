// Navigation only, whatever the module's name (it keeps the one the
// program's layout gives it): the window's handlers for the two bars, the
// keys, the wheel and the two buttons. Each change shows the labels, the
// header and the comment or game text with the current move marked, and
// invalidates only the squares whose content changed.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "engine/engine.h"
#include "viewer/vevodozi.h"

namespace {

// Builds the move label for position p into buf, numbered as the engine
// numbers the game's half-moves. The token has no length bound of its own,
// so it is cut at the buffer's end, before any UTF-8 sequence that would
// not fit whole.
void FormatMoveLabel(char* buf, size_t size, int p, const ParseAndPlayEngine& engine, const char* token) {
    if (p <= 0) {
        std::snprintf(buf, size, "%s", "   Start");
        return;
    }
    int n = std::snprintf(buf, size, "%lld%s", engine.FullMoveOf(p), engine.IsBlacksHalfMove(p) ? "..." : ". ");
    size_t used = std::min(static_cast<size_t>(std::max(n, 0)), size - 1);
    size_t length = token ? std::strlen(token) : 0;
    size_t take = std::min(length, size - 1 - used);
    if (take < length)
        while (take > 0 && (static_cast<unsigned char>(token[take]) & 0xC0) == 0x80) --take;
    if (take) std::memcpy(buf + used, token, take);
    buf[used + take] = '\0';
}

// The move of half-move h as the game writes it. The replay cuts a token
// at its "=" once it has played it, and "e8" alone would name the queen's
// promotion whatever piece the pawn became; the move list keeps the token
// whole. The token itself where the list does not hold that move.
std::string WrittenMove(const MoveList& list, int h, const char* token) {
    if (!token) return std::string();
    if (h < 1 || h > list.HalfMoveCount()) return token;
    const size_t begin = list.MoveBegin(h), end = list.MoveEnd(h);
    const size_t n = std::strlen(token);
    // Only the cut suffix may differ.
    if (end - begin < n || list.text.compare(begin, n, token) != 0) return token;
    return list.text.substr(begin, end - begin);
}

}  // namespace

bool TZelWindow::GiveEngineGame(int g) { return GiveEngineGame(Engine, g); }

bool TZelWindow::GiveEngineGame(ParseAndPlayEngine& engine, int g) {
    // Any other engine takes its game from a text of its own, so that the
    // game Engine holds stays where it is.
    if (&engine != &Engine) {
        if (DataMan.ReadForWindow(g, ScanGame) != ReadStatus::Done) {
            engine.Reset(nullptr);
            return false;
        }
        engine.Reset(ScanGame.Movetext(), ScanGame.Text(), ScanGame.movetext);
        return true;
    }
    char* header = DataMan.GetpHeader(g);
    char* movetext = header ? DataMan.GetpGame(g) : nullptr;
    if (!movetext) {
        engine.Reset(nullptr);
        return false;
    }
    engine.Reset(movetext, header, static_cast<size_t>(movetext - header));
    return true;
}

void TZelWindow::HandleMoveBarMsg() {
    int g = GameBar->GetPosition();
    SetFocus(SavedFocus);
    // While a game is read from afar there is no game to move in.
    if (LastMove == -1 || PendingGame) return;

    int p = MoveBar->GetPosition();
    char label[300];
    // Open puts the bar on stored games only, and a load with none leaves
    // LastMove at -1; should the bar still name a game the engine does not
    // hold (one the store could not read), the engine is not asked and the
    // view stays at the start. A game whose start cannot be played from
    // shows the start whatever p.
    const bool stored = g == GameOnShow;
    bool pastStop = false;
    int shown = 0;
    if (stored) {
        // The label and the mark name only a move the board shows played:
        // the one that cannot be played is named at its own half-move, but
        // past it, and past what the game's shape lets the replay reach,
        // the view stays where the replay stops, with the game's line of
        // the error list.
        shown = std::min(p, ReplayLimit);
        const int failed = Engine.SetPositionToMove(shown);
        if (failed != 0 && failed < p) shown = failed - 1;
        if (shown < p) {
            // The diagnosis restarts the engine.
            pastStop = FindError() != nullptr;
            Engine.SetPositionToMove(shown);
        }
        if (Engine.StartFault()) shown = 0;
        const std::string move = WrittenMove(GameList, shown, Engine.GetCurtok());
        FormatMoveLabel(label, sizeof label, shown, Engine, move.c_str());
    } else {
        FormatMoveLabel(label, sizeof label, 0, Engine, nullptr);
    }
    ShownHalfMove = shown;
    // The clocks and evaluation the game gives, beside the move.
    const std::string notes = GameList.DescribeNotes(shown);
    MoveLabel->SetText(notes.empty() ? label : (std::string(label) + "   " + notes).c_str());
    HiLight_Squares();
    if (KeepLastMove == 0) LastMove = p;
    KeepLastMove = 0;
    FocusChildHandle = SavedFocus;

    if (pastStop) {
        ShowFaultLine(g);
        return;
    }
    if (ListShown()) {
        if (GameTextShown == 0) {
            GameTextShown = 1;
            GameScore->SetCopyNoBreakAsBlank(true);
            // The list is one paragraph, laid out whole.
            GameScore->SetQuickLayout(true);
            GameScore->SetText(GameListText.bytes.c_str(), GameListText.colours);
        }
        MarkCurrentMove();
        return;
    }
    if (stored && Engine.comment && Engine.comment[0] != '\0') {
        GameScore->SetText(Engine.comment);
        GameTextShown = 0;
        return;
    }
    if (GameTextShown == 0) {
        GameTextShown = 1;
        GameScore->SetCopyNoBreakAsBlank(false);
        GameScore->SetQuickLayout(false);
        const char* text = stored ? DataMan.GetpConvertedGame(g) : nullptr;
        GameScore->SetText(text ? text : "");
        if (!text && stored) {
            if (DataMan.LastReadStatus() == ReadStatus::Done)
                ShowInsufficientMemory(HWindow);
            else
                ReportReadFailure();
        }
    }
    MarkCurrentMove();
}

void TZelWindow::MarkCurrentMove() {
    if (ListShown()) {
        const int p = ShownHalfMove;
        if (p <= 0 || p > GameList.HalfMoveCount()) {
            GameScore->SelectBytes(0, 0);
            return;
        }
        const size_t run = GameList.halfMoves[static_cast<size_t>(p) - 1].run;
        GameScore->SelectBytes(GameListText.runBegin[run], GameListText.runEnd[run],
                               GameListText.shownEnd[static_cast<size_t>(p) - 1]);
        return;
    }
    size_t from = 0, to = 0;
    // The token is where the engine's own tokenizer cut it, in its copy of
    // the movetext; before the first move there is none.
    if (Engine.movenum > 1 && Engine.curtok && Engine.pGame) {
        const size_t at = Engine.TokenOffset(Engine.curtok);
        // The edit control's text has a CR before every LF of the movetext.
        from = at + static_cast<size_t>(std::count(Engine.pGame, Engine.pGame + at, '\n'));
        to = from + WrittenMove(GameList, ShownHalfMove, Engine.curtok).size();
    }
    GameScore->SelectBytes(from, to);
}

void TZelWindow::HandleGameBarMsg() {
    SetFocus(SavedFocus);
    if (LastMove == -1) return;

    int g = GameBar->GetPosition();
    char label[32];
    std::snprintf(label, sizeof label, "Game %d", g);
    GameLabel->SetText(label);
    GameTextShown = 0;
    // A game far from where the file can be read from is read on a thread;
    // the store timer shows it once it is there.
    if (DataMan.IsLongRead(g)) {
        BeginLongRead(g);
        return;
    }
    PendingGame = 0;

    int n = 0;
    bool tooLarge = false;
    bool unread = false;
    GameOnShow = 0;
    GameList = MoveList();
    GameListText = ListedText();
    ReplayLimit = 0;
    if (DataMan.IsGameStored(g) && !GiveEngineGame(g)) {
        unread = true;
        HeaderText->SetText("");
        GameScore->SetText("");
        GameTextShown = 1;
    } else if (DataMan.IsGameStored(g)) {
        GameOnShow = LastShownGame = g;
        const char* header = DataMan.GetpConvertedHeader(g);
        HeaderText->SetText(header ? header : "");
        if (!Engine.StartFault()) {
            Engine.Reset();
            short err = 0;
            const int count = Engine.CountMoves(&err);
            n = count - 1;
            ReplayLimit = err != 0 ? ParseAndPlayEngine::LastCounted(count, err) : std::numeric_limits<int>::max();
            Engine.Reset();
        }
        // Made once a game: a step only moves the mark.
        GameList = FormatMoveList(Engine);
        try {
            GameListText = ListedTextOf(GameList);
        } catch (const std::bad_alloc&) {
            GameList = MoveList();
            GameList.outOfMemory = true;
        }
        // A game the engine cannot hold whole is shown as an empty one.
        if (!header || Engine.OutOfMemory()) {
            tooLarge = true;
            Engine.Reset(nullptr);
            GameList = MoveList();
            n = 0;
            ReplayLimit = std::numeric_limits<int>::max();
            GameScore->SetText("");
            GameTextShown = 1;
        }
    } else {
        HeaderText->SetText("");
    }
    MoveBar->SetRange(0, std::max(n, 1));
    MoveBar->SetPosition(std::min<int>(LastMove, n));
    KeepLastMove = 1;
    HandleMoveBarMsg();
    if (tooLarge) ShowInsufficientMemory(HWindow);
    if (unread) ReportReadFailure();
}

void TZelWindow::BeginLongRead(int g) {
    DataMan.StartLongRead(g);
    PendingGame = g;
    GameOnShow = 0;
    // The board and bars wait at the start, with nothing to move in.
    Engine.Reset(nullptr);
    MoveBar->SetRange(0, 1);
    MoveBar->SetPosition(0);
    MoveLabel->SetText("   Start");
    HiLight_Squares();
    HeaderText->SetText("");
    std::string text = "Reading the file to game " + GroupDigits(static_cast<unsigned long long>(g)) +
                       " (Esc stops)...";
    GameScore->SetText(text.c_str());
    GameTextShown = 0;
    StartWatchingStore();
    ShowCaption();
}

void TZelWindow::StopLongWork() {
    if (Saving) SaveProgress.stop = true;
    if (!PendingGame) return;
    DataMan.StopLongRead();
    PendingGame = 0;
    // The game shown before is still at hand in the store.
    GameBar->SetPosition(LastShownGame > 0 ? LastShownGame : 1);
    HandleGameBarMsg();
    ShowCaption();
}

void TZelWindow::HandleReverseMsg() {
    Reversed = static_cast<short>(1 - Reversed);
    RECT area = BoardArea();
    InvalidateRect(HWindow, &area, false);
}

void TZelWindow::HandleNextGameMsg() {
    if (LastMove == -1) return;
    int next = GameBar->GetPosition() + 1;
    GameBar->SetPosition(next > DataMan.GetGameCount() ? 1 : next);
    LastMove = 2;
    HandleGameBarMsg();
    // After Black's first move, which is the first of a game Black begins.
    if (GameOnShow == GameBar->GetPosition() && Engine.BlacksFirstHalfMove() != 2) {
        LastMove = Engine.BlacksFirstHalfMove();
        MoveBar->SetPosition(LastMove);
        HandleMoveBarMsg();
    }
}

void TZelWindow::HandleUpKeyMsg() {
    FocusChildHandle = SavedFocus;
    MoveBar->DeltaPos(-1);
    HandleMoveBarMsg();
}

void TZelWindow::HandleDownKeyMsg() {
    FocusChildHandle = SavedFocus;
    MoveBar->DeltaPos(1);
    HandleMoveBarMsg();
}

void TZelWindow::HandleLeftKeyMsg() {
    GameBar->DeltaPos(-1);
    HandleGameBarMsg();
}

void TZelWindow::HandleRightKeyMsg() {
    GameBar->DeltaPos(1);
    HandleGameBarMsg();
}

void TZelWindow::HandleEnterKeyMsg() { HandleNextGameMsg(); }

void TZelWindow::HandleReverseKeyMsg() { HandleReverseMsg(); }

void TZelWindow::HandleTopKeyMsg() {
    FocusChildHandle = SavedFocus;
    MoveBar->SetPosition(Engine.BlacksFirstHalfMove());
    HandleMoveBarMsg();
}

void TZelWindow::HandleHomeKeyMsg() {
    FocusChildHandle = SavedFocus;
    MoveBar->SetPosition(0);
    HandleMoveBarMsg();
}

void TZelWindow::HandleEndKeyMsg() {
    FocusChildHandle = SavedFocus;
    int lo = 0, hi = 0;
    MoveBar->GetRange(lo, hi);
    MoveBar->SetPosition(hi);
    HandleMoveBarMsg();
}

void TZelWindow::HandlePageUpKeyMsg() {
    FocusChildHandle = SavedFocus;
    MoveBar->DeltaPos(-10);
    HandleMoveBarMsg();
}

void TZelWindow::HandlePageDownKeyMsg() {
    FocusChildHandle = SavedFocus;
    MoveBar->DeltaPos(10);
    HandleMoveBarMsg();
}

void TZelWindow::HandleCopyKeyMsg() { GameScore->Copy(); }

void TZelWindow::WMMouseWheel(TMessage& msg) {
    const auto x = static_cast<short>(msg.LParam & 0xFFFF);
    const auto y = static_cast<short>((msg.LParam >> 16) & 0xFFFF);
    POINT first, last;
    CornerLocation(0, 0, &first);
    CornerLocation(8, 8, &last);
    if (x < first.x || x >= last.x || y < first.y || y >= last.y) return;
    // A fine-grained wheel turns by parts of a notch; they add up.
    const long long turn = static_cast<long long>(WheelTurn) + msg.WParam;
    const auto notches = static_cast<int>(turn / WHEEL_DELTA);
    WheelTurn = static_cast<int>(turn % WHEEL_DELTA);
    if (notches == 0) return;
    // Turned away from the user, the wheel goes back, as on the move bar.
    FocusChildHandle = SavedFocus;
    MoveBar->DeltaPos(-notches);
    HandleMoveBarMsg();
}

void TZelWindow::InvalidateSquare(int square) {
    int file = square % 8, rank = square / 8;
    short col = static_cast<short>(Reversed ? 7 - file : file);
    short row = static_cast<short>(Reversed ? rank : 7 - rank);
    POINT topLeft, bottomRight;
    CornerLocation(col, row, &topLeft);
    CornerLocation(static_cast<short>(col + 1), static_cast<short>(row + 1), &bottomRight);
    RECT cell{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    InvalidateRect(HWindow, &cell, false);
}

// A cell whose piece or mark changed is repainted: the squares of the
// move, those the last move's mark leaves, a king that comes into or out
// of check; and the mark of whose move it is, at both ends.
void TZelWindow::HiLight_Squares() {
    const Position& pos = Engine.GetPosition();
    short marks[64];
    MarksOf(pos, marks);
    for (int i = 0; i < 64; ++i)
        if (pos.board[i] != boarddraw[i] || pos.color[i] != colordraw[i] || marks[i] != markdraw[i]) hilight[i] = 1;
    for (int i = 0; i < 64; ++i) {
        if (!hilight[i]) continue;
        hilight[i] = 0;
        InvalidateSquare(i);
    }
    if (pos.sideToMove != sidedraw) {
        for (bool top : {true, false}) {
            const RECT area = TurnMarkArea(top);
            InvalidateRect(HWindow, &area, false);
        }
    }
}
