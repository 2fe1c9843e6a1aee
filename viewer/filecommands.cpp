// The File commands: Open (from the dialog, or once from the command line
// when the start-up timer fires) and Save As, which copies the opened file.

#include <string>

#include "engine/engine.h"
#include "pgn/dataman.h"
#include "platform/dialog.h"
#include "viewer/textcopy.h"
#include "viewer/vevodozi.h"

namespace {

const char kNoFileHeader[] = "No .pgn file selected.\nPlease select a game file.";

// The store's tick, often enough for the bar and caption to keep up with
// the reading, seldom enough to cost nothing.
constexpr unsigned kStoreTick = 100;

// A share as the caption shows it: whole percents, 100 only at the end.
std::string Percent(double share) {
    int p = static_cast<int>(share * 100);
    if (p > 99) p = 99;
    if (p < 0) p = 0;
    return std::to_string(p) + "%";
}

}  // namespace

void TZelWindow::CMOpen() {
    CaptionBuf.clear();
    if (UseCommandLine == 1 && lpCommandLine && *lpCommandLine) {
        FilePath = lpCommandLine;
        UseCommandLine = 0;
    } else {
        // Qt's list of patterns: compressed files open as the text they hold.
        FilePath = "*.pgn *.pgn.gz *.pgn.zst *.pgn.bz2 *.pgn.xz";
        if (GetApplication()->ExecDialog(new TFileDialog(this, SD_FILEOPEN, FilePath)) != IDOK) return;
    }

    // The store opens the file as OpenInputFile does, so a FIFO is refused
    // at once; it reads the first game and goes on with the rest on a
    // thread of its own.
    SetCursor(LoadCursor(IDC_WAIT));
    const StoreStatus status = DataMan.OpenGames(FilePath.c_str());
    SetCursor(LoadCursor(IDC_ARROW));
    ShowOpenedFile(status);
}

void TZelWindow::ShowOpenedFile(StoreStatus status) {
    PendingGame = 0;
    GameOnShow = LastShownGame = 0;
    ReadFailureReported = false;
    int count = DataMan.GetGameCount();
    GamesInBar = count;
    if (count > 0) {
        LastMove = 0;
        GameBar->SetRange(1, count);
        GameBar->SetPosition(1);
        HandleGameBarMsg();
    } else {
        // The store has let the old games go; nothing may point into them.
        LastMove = -1;
        KeepLastMove = 0;
        Engine.Reset(nullptr);
        MoveBar->SetRange(0, 100);
        MoveBar->SetPosition(0);
        GameBar->SetRange(0, 100);
        GameBar->SetPosition(0);
        MoveLabel->SetText("   Start");
        GameLabel->SetText("Game 1");
        HeaderText->SetText(kNoFileHeader);
        GameScore->SetText(StartUpText.c_str());
        GameTextShown = 0;
        RECT boardArea = BoardArea();
        InvalidateRect(HWindow, &boardArea, false);
    }

    Indexing = !DataMan.IndexingDone();
    IndexEndReported = false;
    ShowCaption();
    if (status == StoreStatus::CannotOpen)
        MessageBox(HWindow, "Unable to open input file", "Open", MB_OK | MB_ICONEXCLAMATION);
    if (Indexing)
        StartWatchingStore();
    else
        WatchStore();
}

void TZelWindow::CMReload() {
    if (FilePath.empty() || FilePath[0] == '*') return;
    // The reading still going on takes in whatever has come.
    if (Indexing) return;
    bool resumed = false;
    SetCursor(LoadCursor(IDC_WAIT));
    const StoreStatus status = DataMan.ReloadGames(resumed);
    SetCursor(LoadCursor(IDC_ARROW));
    if (!resumed) {
        ShowOpenedFile(status);
        return;
    }
    // The games read stay; the last one may have grown, so the game shown
    // is read again, at the same place.
    ReadFailureReported = false;
    PendingGame = 0;
    GamesInBar = DataMan.GetGameCount();
    GameBar->SetRange(1, GamesInBar);
    KeepLastMove = 0;
    const int p = MoveBar->GetPosition();
    HandleGameBarMsg();
    MoveBar->SetPosition(p);
    HandleMoveBarMsg();
    Indexing = !DataMan.IndexingDone();
    IndexEndReported = false;
    ShowCaption();
    if (Indexing)
        StartWatchingStore();
    else
        WatchStore();
}

void TZelWindow::StartWatchingStore() {
    if (Watching) return;
    Watching = SetTimer(HWindow, kStoreTimer, kStoreTick) != 0;
}

void TZelWindow::WatchStore() {
    // Asked before the count, so a count taken after the end is whole.
    if (Indexing && DataMan.IndexingDone()) Indexing = false;
    const int count = DataMan.GetGameCount();
    if (count > GamesInBar && LastMove != -1) {
        GameBar->SetRange(1, count);
        GamesInBar = count;
    }
    // What the reading met is said once, when it has ended.
    if (!Indexing && !IndexEndReported) {
        IndexEndReported = true;
        const char* cut = nullptr;
        switch (DataMan.IndexStatus()) {
        case StoreStatus::OutOfMemory: cut = "Not enough memory"; break;
        case StoreStatus::ReadError: cut = "Read error"; break;
        case StoreStatus::Loaded:
        case StoreStatus::CannotOpen:
        case StoreStatus::NoGames: break;
        }
        if (cut) {
            std::string text = std::string(cut) + ": only the first " +
                               GroupDigits(static_cast<unsigned long long>(DataMan.GetGameCount())) +
                               " games were loaded.";
            ShowCaption();
            MessageBox(HWindow, text.c_str(), "Open", MB_OK | MB_ICONEXCLAMATION);
        }
    }
    if (PendingGame && DataMan.LongReadDone()) {
        PendingGame = 0;
        HandleGameBarMsg();
    }
    EndSave();
    if (!Indexing && !PendingGame && !Saving && Watching) {
        KillTimer(HWindow, kStoreTimer);
        Watching = false;
    }
    ShowCaption();
}

void TZelWindow::ShowCaption() {
    std::string caption = "Kavrin  [" + FilePath + "]";
    if (Indexing) caption += "  " + Percent(DataMan.IndexedShare());
    if (PendingGame)
        caption += "  reading to game " + GroupDigits(static_cast<unsigned long long>(PendingGame)) + ": " +
                   Percent(DataMan.LongReadShare());
    else if (DataMan.ReReadsFromStart())
        caption += "  going back re-reads from the start";
    if (Saving) {
        const unsigned long long total = SaveProgress.total.load(std::memory_order_relaxed);
        const unsigned long long done = SaveProgress.done.load(std::memory_order_relaxed);
        caption += "  saving " + Percent(total ? static_cast<double>(done) / static_cast<double>(total) : 0);
    }
    if (caption == CaptionBuf) return;
    CaptionBuf = caption;
    SetCaption(CaptionBuf.c_str());
}

void TZelWindow::ReportReadFailure() {
    if (ReadFailureReported) return;
    ReadFailureReported = true;
    switch (DataMan.LastReadStatus()) {
    case ReadStatus::FileChanged:
        MessageBox(HWindow, "The file has changed on disk; reload it.", "Open", MB_OK | MB_ICONEXCLAMATION);
        break;
    case ReadStatus::ReadError:
        MessageBox(HWindow, "Read error: the game could not be read.", "Open", MB_OK | MB_ICONEXCLAMATION);
        break;
    case ReadStatus::OutOfMemory: ShowInsufficientMemory(HWindow); break;
    case ReadStatus::Done:
    case ReadStatus::NoSuchGame:
    case ReadStatus::Stopped: ReadFailureReported = false; break;
    }
}

void TZelWindow::CMSave() {
    if (FilePath.empty() || FilePath[0] == '*') return;
    // One copy at a time.
    if (Saving) {
        MessageBeep(0);
        return;
    }
    std::string target = "*.pgn";
    if (GetApplication()->ExecDialog(new TFileDialog(this, SD_FILESAVE, target)) != IDOK) return;

    // A copy of gigabytes takes a while: it is made on a thread of its own,
    // with its progress in the caption, and Esc stops it.
    SaveProgress.done = 0;
    SaveProgress.total = 0;
    SaveProgress.stop = false;
    SaveEnded = false;
    Saving = true;
    try {
        SaveThread = std::thread([this, from = FilePath, target] {
            SaveStatus = SaveTextCopy(from.c_str(), target.c_str(), &SaveProgress);
            SaveEnded.store(true, std::memory_order_release);
        });
    } catch (const std::exception&) {
        SaveStatus = SaveTextCopy(FilePath.c_str(), target.c_str());
        SaveEnded = true;
    }
    StartWatchingStore();
    WatchStore();
}

void TZelWindow::EndSave() {
    if (!Saving || !SaveEnded.load(std::memory_order_acquire)) return;
    if (SaveThread.joinable()) SaveThread.join();
    Saving = false;
    ShowCaption();
    const char* text = nullptr;
    switch (SaveStatus) {
    case CopyStatus::Done:
    case CopyStatus::Stopped: break;
    case CopyStatus::NoInput: text = "Unable to open input file"; break;
    case CopyStatus::NoOutput: text = "Unable to open output file"; break;
    case CopyStatus::WriteFailed: text = "Unable to write output file"; break;
    case CopyStatus::CutAtCtrlZ:
        text = "The copy would end at a Ctrl-Z byte inside the file. Choose another name.";
        break;
    case CopyStatus::EndsAtCtrlZ:
        text = "The copy ends at a Ctrl-Z byte inside the file; the text after it was not copied.";
        break;
    }
    if (text) MessageBox(HWindow, text, "Save File", MB_OK);
}

void TZelWindow::WMTimer(TMessage& msg) {
    if (msg.WParam == static_cast<int>(kStoreTimer)) {
        WatchStore();
        return;
    }
    if (TimerPending == 0) return;
    TimerPending = 0;
    if (!KillTimer(HWindow, 1)) MessageBox(HWindow, "Timer not killed", "sorry", MB_OK);
    CMOpen();
}
