// The File commands: Open (from the dialog, once from the command line
// when the start-up timer fires, from the files last opened, or a file
// dropped on the window) and Save As, which copies the opened file.

#include <sys/stat.h>
#include <unistd.h>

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

// LoadGames of path, opened as OpenInputFile opens it, so that a FIFO is
// refused at once instead of holding the window until a writer comes. The
// store opens by name; given the name of the descriptor already checked,
// it reads that very file, and nothing can be put in its place between.
StoreStatus LoadInputFile(pgnDataMan& store, const std::string& path) {
    const int fd = OpenInputFile(path.c_str());
    // No name: the store lets its games go, as for any file it cannot open.
    if (fd < 0) return store.LoadGames(nullptr);
    const std::string held = "/proc/self/fd/" + std::to_string(fd);
    struct stat opened, named;
    const bool byDescriptor = ::fstat(fd, &opened) == 0 && ::stat(held.c_str(), &named) == 0 &&
                              opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    const StoreStatus status = store.LoadGames(byDescriptor ? held.c_str() : path.c_str());
    ::close(fd);
    return status;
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
    SetCursor(LoadCursor(IDC_WAIT));
    const StoreStatus status = LoadInputFile(DataMan, FilePath);
    SetCursor(LoadCursor(IDC_ARROW));
    // The lists of the file before are no lists of this one.
    FaultLines.clear();
    if (FaultList) {
        FaultList->ResetRows(0);
        FaultList->Hide();
    }
    if (ListOfGames) ListOfGames->Reload(FilePath);

    int count = DataMan.GetGameCount();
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

    CaptionBuf = "Kavrin  [" + FilePath + "]";
    SetCaption(CaptionBuf.c_str());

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
    const char* cut = nullptr;
    if (status == StoreStatus::OutOfMemory) cut = "Not enough memory";
    if (status == StoreStatus::ReadError) cut = "Read error";
    if (cut) {
        std::string text = std::string(cut) + ": only the first " + GroupDigits(count) + " games were loaded.";
        MessageBox(HWindow, text.c_str(), "Open", MB_OK | MB_ICONEXCLAMATION);
    }
}

void TZelWindow::CMSave() {
    if (FilePath.empty() || FilePath[0] == '*') return;
    // The dialog starts in the opened file's folder.
    std::string target = FolderOf(FilePath) + "*.pgn";
    if (GetApplication()->ExecDialog(new TFileDialog(this, SD_FILESAVE, target)) != IDOK) return;

    SetCursor(LoadCursor(IDC_WAIT));
    CopyStatus status = SaveTextCopy(FilePath.c_str(), target.c_str());
    SetCursor(LoadCursor(IDC_ARROW));

    const std::string noInput = UnableToOpen(FilePath);
    const char* text = nullptr;
    switch (status) {
    case CopyStatus::Done: break;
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

void TZelWindow::WMTimer(TMessage&) {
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
