// The File commands: Open (from the dialog, once from the command line
// when the start-up timer fires, from the files last opened, or a file
// dropped on the window) and Save As, which copies the opened file.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/engine.h"
#include "pgn/dataman.h"
#include "platform/dialog.h"
#include "viewer/choices.h"
#include "viewer/gametable.h"
#include "viewer/textcopy.h"
#include "viewer/vevodozi.h"

namespace {

const char kNoFileHeader[] = "No .pgn file selected.\nPlease select a game file.";
const char kReadingHeader[] = "Reading the first game...";

// The message names the file on a line of its own, so the first line
// stays the same for every file.
std::string UnableToOpen(const std::string& path) { return "Unable to open input file\n" + path; }

// The path as the list of files last opened keeps it: from the root, so
// that it names the same file whatever folder the program starts in.
std::string FullPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
    if (error) full = std::filesystem::absolute(path, error);
    return error ? path : full.string();
}

// The folder a path names a file in, with its closing slash; empty for a
// bare name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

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
        // A cancelled dialog leaves the file on show its own: Save As,
        // Reload and the captions go on naming it.
        std::string chosen = "*.pgn *.pgn.gz *.pgn.zst *.pgn.bz2 *.pgn.xz";
        if (GetApplication()->ExecDialog(new TFileDialog(this, SD_FILEOPEN, chosen)) != IDOK) return;
        FilePath = chosen;
    }
    LoadFile();
}

void TZelWindow::OpenPath(const std::string& path) {
    CaptionBuf.clear();
    FilePath = path;
    LoadFile();
}

void TZelWindow::LoadFile() {
    // Nothing may read the games while they are replaced.
    StopScans();
    // The store opens the file as OpenInputFile does, so a FIFO is refused
    // at once; it reads the first game and goes on with the rest on a
    // thread of its own.
    SetCursor(LoadCursor(IDC_WAIT));
    const StoreStatus status = DataMan.OpenGames(FilePath.c_str());
    SetCursor(LoadCursor(IDC_ARROW));
    ShowOpenedFile(status);

    // A file that cannot be opened leaves the list of those last opened.
    const bool opened = status != StoreStatus::CannotOpen;
    const std::string listed = FullPath(FilePath);
    if (opened)
        PutFirst(RecentFiles, listed);
    else
        RecentFiles.erase(std::remove(RecentFiles.begin(), RecentFiles.end(), listed), RecentFiles.end());
    KeepRecentFiles(RecentFiles);
    ShowRecentFiles();
    if (!opened) MessageBox(HWindow, UnableToOpen(FilePath).c_str(), "Open", MB_OK | MB_ICONEXCLAMATION);
    // How the reading ended is said once it has, by WatchStore.
    if (Indexing)
        StartWatchingStore();
    else
        WatchStore();
}

void TZelWindow::ShowOpenedFile(StoreStatus) {
    PendingGame = 0;
    GameOnShow = LastShownGame = 0;
    ReadFailureReported = false;
    // The lists of the file before are no lists of this one.
    FaultLines.clear();
    if (FaultList) {
        FaultList->ResetRows(0);
        FaultList->Hide();
    }
    if (ListOfGames) ListOfGames->Reload(FilePath);

    const int count = DataMan.GetGameCount();
    GamesInBar = count;
    if (count > 0) {
        ShowFirstGame(count);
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
    AwaitingFirstGame = count == 0 && Indexing;
    if (AwaitingFirstGame) HeaderText->SetText(kReadingHeader);
    IndexEndReported = false;
    ShowCaption();
}

void TZelWindow::CMReload() {
    if (FilePath.empty() || FilePath[0] == '*') return;
    // Nothing may read the games while the store reads the file again, even
    // when it keeps them: a scan that runs is stopped as Esc stops it.
    StopScans();
    bool resumed = false;
    SetCursor(LoadCursor(IDC_WAIT));
    const StoreStatus status = DataMan.ReloadGames(resumed);
    SetCursor(LoadCursor(IDC_ARROW));
    if (!resumed) {
        ShowOpenedFile(status);
        if (status == StoreStatus::CannotOpen)
            MessageBox(HWindow, UnableToOpen(FilePath).c_str(), "Open", MB_OK | MB_ICONEXCLAMATION);
        if (Indexing)
            StartWatchingStore();
        else
            WatchStore();
        return;
    }
    // Still before the first game: the reading going on shows it.
    if (AwaitingFirstGame) return;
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

void TZelWindow::ShowFirstGame(int count) {
    GamesInBar = count;
    LastMove = 0;
    GameBar->SetRange(1, count);
    GameBar->SetPosition(1);
    HandleGameBarMsg();
}

void TZelWindow::WatchStore() {
    // Asked before the count, so a count taken after the end is whole.
    if (Indexing && DataMan.IndexingDone()) Indexing = false;
    const int count = DataMan.GetGameCount();
    if (AwaitingFirstGame && (count > 0 || !Indexing)) {
        AwaitingFirstGame = false;
        if (count > 0)
            ShowFirstGame(count);
        else
            HeaderText->SetText(kNoFileHeader);
    }
    if (count > GamesInBar && LastMove != -1) {
        GameBar->SetRange(1, count);
        GamesInBar = count;
    }
    // What the reading met is said once, when it has ended; a game list
    // open meanwhile takes in the games read since.
    if (!Indexing && !IndexEndReported) {
        IndexEndReported = true;
        if (ListOfGames) ListOfGames->Reload(FilePath);
        const char* cut = nullptr;
        switch (DataMan.IndexStatus()) {
        case StoreStatus::OutOfMemory: cut = "Not enough memory"; break;
        case StoreStatus::ReadError: cut = "Read error"; break;
        case StoreStatus::Loaded:
        case StoreStatus::CannotOpen:
        case StoreStatus::NoGames: break;
        }
        if (cut && DataMan.IndexMetChange()) {
            // The games read stand; the rest is not what they were read from.
            ShowCaption();
            ShowReadFailure(HWindow, ReadStatus::FileChanged, 0);
        } else if (cut) {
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
    const ReadStatus status = DataMan.LastReadStatus();
    if (ReadFailureReported || status == ReadStatus::Done || status == ReadStatus::NoSuchGame ||
        status == ReadStatus::Stopped)
        return;
    ReadFailureReported = true;
    ShowReadFailure(HWindow, status, GameBar->GetPosition());
}

void TZelWindow::CMSave() {
    if (FilePath.empty() || FilePath[0] == '*') return;
    // One copy at a time.
    if (Saving) {
        MessageBeep(0);
        return;
    }
    // The dialog starts in the opened file's folder.
    std::string target = FolderOf(FilePath) + "*.pgn";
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
    const std::string noInput = UnableToOpen(FilePath);
    const char* text = nullptr;
    switch (SaveStatus) {
    case CopyStatus::Done:
    case CopyStatus::Stopped: break;
    case CopyStatus::NoInput: text = noInput.c_str(); break;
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

void TZelWindow::ShowRecentFiles() {
    ClearSubmenu(143);
    for (size_t i = 0; i < RecentFiles.size(); ++i) {
        // The number is the item's key; an & of the path is shown as one.
        std::string text(1, '&');
        text += std::to_string(i + 1);
        text += ' ';
        for (char c : RecentFiles[i]) {
            if (c == '&') text += '&';
            text += c;
        }
        AppendMenuItem(143, MenuItemTemplate{text.c_str(), 150 + static_cast<int>(i), nullptr});
    }
    if (!RecentFiles.empty()) AppendMenuItem(143, MenuItemTemplate{nullptr, 0, nullptr});
    AppendMenuItem(143, MenuItemTemplate{"Clear List", 144, nullptr});
    EnableMenuItem(144, !RecentFiles.empty());
}

void TZelWindow::CMOpenRecentFile(TMessage& msg) {
    const auto i = static_cast<size_t>(msg.WParam - 150);
    if (i >= RecentFiles.size()) return;
    OpenPath(RecentFiles[i]);
}

void TZelWindow::CMClearRecentFiles() {
    RecentFiles.clear();
    KeepRecentFiles(RecentFiles);
    ShowRecentFiles();
}

// Of several files dropped at once, the first is opened: the window shows
// one file.
void TZelWindow::WMDropFiles(TMessage& msg) {
    const std::vector<std::string>& files = DroppedFiles(msg);
    if (!files.empty()) OpenPath(files.front());
}
