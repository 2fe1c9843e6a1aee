// The File commands: Open (from the dialog, or once from the command line
// when the start-up timer fires) and Save As, which copies the opened file.

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/engine.h"
#include "pgn/dataman.h"
#include "platform/dialog.h"
#include "viewer/textcopy.h"
#include "viewer/vevodozi.h"

namespace {

const char kNoFileHeader[] = "No .pgn file selected.\nPlease select a game file.";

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

    SetCursor(LoadCursor(IDC_WAIT));
    const StoreStatus status = LoadInputFile(DataMan, FilePath);
    SetCursor(LoadCursor(IDC_ARROW));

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

    if (status == StoreStatus::CannotOpen)
        MessageBox(HWindow, "Unable to open input file", "Open", MB_OK | MB_ICONEXCLAMATION);
    const char* cut = nullptr;
    if (status == StoreStatus::OutOfMemory) cut = "Not enough memory";
    if (status == StoreStatus::ReadError) cut = "Read error";
    if (cut) {
        std::string text = std::string(cut) + ": only the first " + std::to_string(count) + " games were loaded.";
        MessageBox(HWindow, text.c_str(), "Open", MB_OK | MB_ICONEXCLAMATION);
    }
}

void TZelWindow::CMSave() {
    if (FilePath.empty() || FilePath[0] == '*') return;
    std::string target = "*.pgn";
    if (GetApplication()->ExecDialog(new TFileDialog(this, SD_FILESAVE, target)) != IDOK) return;

    SetCursor(LoadCursor(IDC_WAIT));
    CopyStatus status = SaveTextCopy(FilePath.c_str(), target.c_str());
    SetCursor(LoadCursor(IDC_ARROW));

    const char* text = nullptr;
    switch (status) {
    case CopyStatus::Done: break;
    case CopyStatus::NoInput: text = "Unable to open input file"; break;
    case CopyStatus::NoOutput: text = "Unable to open output file"; break;
    case CopyStatus::WriteFailed: text = "Unable to write output file"; break;
    case CopyStatus::CutAtCtrlZ:
        text = "The copy would end at a Ctrl-Z byte inside the file. Choose another name.";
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
