// Find Errors: replays every game of the file, lists the faulty ones in the
// edit control as the scan goes, offers the list to the clipboard, and
// leaves it open in a window of its own whose lines lead to the games.
// Next and Previous Faulty Game go from the game shown to the nearest
// faulty one with the same diagnosis. The scans run off the window's
// thread on every core, and Esc stops them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "pgn/diagnose.h"
#include "pgn/explanation.h"
#include "platform/dialog.h"
#include "viewer/gametable.h"
#include "viewer/vevodozi.h"

namespace {

// Painting more often than this would slow the scan and show no more.
constexpr auto kPaintInterval = std::chrono::milliseconds(50);

// The head of game i's line in the list, "Game 12 ".
void FormatLineHead(char* buf, size_t size, int i) { std::snprintf(buf, size, "Game %d ", i); }

// The Find Errors list window's one column: the lines of ErrorList.
class FaultListCells : public TTableSource {
public:
    explicit FaultListCells(const std::vector<FaultLine>& lines) : lines(lines) {}
    std::string CellText(int row, int) override {
        if (row < 0 || static_cast<size_t>(row) >= lines.size()) return std::string();
        const FaultLine& line = lines[static_cast<size_t>(row)];
        return ErrorList.substr(line.at, line.length);
    }

private:
    const std::vector<FaultLine>& lines;
};

}  // namespace

void ShowInsufficientMemory(HWND owner) {
    MessageBox(owner, "Insufficient memory for attempted operation", "Sorry", MB_OK | MB_ICONEXCLAMATION);
}

void ShowReadFailure(HWND owner, ReadStatus status, int g) {
    switch (status) {
    case ReadStatus::Done:
    case ReadStatus::NoSuchGame:
    case ReadStatus::Stopped: return;
    case ReadStatus::OutOfMemory: ShowInsufficientMemory(owner); return;
    case ReadStatus::FileChanged:
        MessageBox(owner, "The file has changed on disk; reload it.", "Open", MB_OK | MB_ICONEXCLAMATION);
        return;
    case ReadStatus::ReadError: {
        const std::string text = "Unable to read game " + GroupDigits(static_cast<unsigned long long>(g)) + ".";
        MessageBox(owner, text.c_str(), "Open", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    }
}

const char* TZelWindow::FindError() { return FormatDiagnosis(DiagnoseGame(Engine), ErrorText, sizeof ErrorText); }

ScanJudgeMaker TZelWindow::FaultJudgeMaker() {
    return [limit = ScanEngine.MemoryLimit()] { return MakeFaultJudge(limit); };
}

bool TZelWindow::StartScan(ScanKind kind, const std::vector<ScanRange>& ranges, const ScanJudgeMaker& maker,
                           bool stopAtFirstHit) {
    if (Scan) {
        MessageBeep(0);
        return false;
    }
    // The ranges hold the games read so far: while the file is still being
    // read, a scan would pass over the rest unsaid.
    if (Indexing) {
        MessageBeep(0);
        MessageBox(HWindow, "The file is still being read; try again once it is.", "Kavrin",
                   MB_OK | MB_ICONINFORMATION);
        return false;
    }
    EndedScans.Sweep();
    ScanFor = kind;
    ScanRanges = ranges;
    ScanFrom = GameBar->GetPosition();
    ScanFound = 0;
    ScanStop = 0;
    ScanList.clear();
    ScanLines.clear();
    ScanListShown = 0;
    ScanOptions options;
    options.threads = ScanThreads > 0 ? ScanThreads : OnlineCores();
    options.stopAtFirstHit = stopAtFirstHit;
    HWND window = HWindow;
    options.wake = [window] { PostMessage(window, WM_SCANNED, 0, 0); };
    // Shown before the workers start, so that it is painted before what
    // they post is handled.
    ShowScanProgress(0);
    Scan = std::make_unique<StoreScan>(DataMan, ranges, maker, options);
    NextScanPaint = std::chrono::steady_clock::now() + kPaintInterval;
    return true;
}

void TZelWindow::ShowScanProgress(long long judged) {
    // The game as far on in scan order as the workers have judged games;
    // past them all, the last.
    const int count = DataMan.GetGameCount();
    int game = ScanFrom;
    long long left = judged;
    for (const ScanRange& r : ScanRanges) {
        const int first = std::max(r.first, 1), last = std::min(r.last, count);
        if (first > last) continue;
        const long long span = static_cast<long long>(last) - first + 1;
        game = r.backward ? first : last;
        if (left < span) {
            game = static_cast<int>(r.backward ? last - left : first + left);
            break;
        }
        left -= span;
    }
    std::string caption = CaptionBuf;
    caption += ScanFor == ScanKind::FindText ? "  Searching game " : "  Checking game ";
    caption += GroupDigits(static_cast<unsigned long long>(game));
    caption += " of ";
    caption += GroupDigits(static_cast<unsigned long long>(count));
    SetCaption(caption.c_str());
    SetCursor(LoadCursor(IDC_APPSTARTING));
    if (ScanFor != ScanKind::FindErrors) return;
    char head[32];
    FormatLineHead(head, sizeof head, game);
    ScoreLabel->SetText(head);
    ShowScanList();
}

void TZelWindow::ShowScanList() {
    // The list goes on growing in the edit control for as long as nothing
    // else has been shown there. Only the first piece replaces what was
    // there; later ones are appended, so a long list costs its length once.
    if (ScanListShown == ScanList.size()) return;
    if (ScanListShown == 0) {
        GameScore->SetText(ScanList.c_str());
        GameTextShown = 0;
    } else if (GameScore->TextChanges() == ScanListChanges) {
        GameScore->AppendText(ScanList.c_str() + ScanListShown);
    } else {
        return;
    }
    ScanListShown = ScanList.size();
    ScanListChanges = GameScore->TextChanges();
}

void TZelWindow::WMScanned(TMessage&) { TakeScan(); }

void TZelWindow::TakeScan() {
    EndedScans.Sweep();
    if (!Scan) return;
    const ScanEnd end = Scan->Take([this](const ScanHit& hit) {
        if (ScanFor != ScanKind::FindErrors) {
            ScanFound = hit.game;
            ScanStop = hit.halfMove;
            return;
        }
        char head[32];
        FormatLineHead(head, sizeof head, hit.game);
        const size_t at = ScanList.size();
        ScanList += head;
        ScanList += hit.line;
        ScanLines.push_back({hit.game, at, ScanList.size() - at});
        ScanList += "\r\n";
    });
    if (end == ScanEnd::Running) {
        // The first lines show at once, the rest with the progress.
        if (ScanListShown == 0) ShowScanList();
        const auto now = std::chrono::steady_clock::now();
        if (now < NextScanPaint) return;
        ShowScanProgress(Scan->Judged());
        NextScanPaint = now + kPaintInterval;
        return;
    }
    ScanFailure = Scan->ReadFailure();
    ScanFailedAt = Scan->EndGame();
    // Out of the way before any box: a message that comes while one is
    // open finds no scan.
    EndedScans.Retire(std::move(Scan));
    SetCaption(CaptionBuf.c_str());
    SetCursor(LoadCursor(IDC_ARROW));
    switch (ScanFor) {
    case ScanKind::FindErrors: EndFindErrors(end); break;
    case ScanKind::FaultyGame: EndFaultyGame(end); break;
    case ScanKind::FindText: EndFindText(end); break;
    }
}

void TZelWindow::CMStopScan() {
    // Esc stops whatever long work runs: a scan, a long read, a copy.
    StopLongWork();
    StopScan();
}

void TZelWindow::StopScan() {
    if (!Scan) return;
    Scan->Stop();
    TakeScan();
}

void TZelWindow::StopScans() {
    StopScan();
    if (ListOfGames) ListOfGames->Halt();
    EndedScans.Clear();
}

void TZelWindow::CMErrors() {
    if (LastMove == -1) return;
    // One scan at a time; Esc stops the one that runs.
    if (Scan) {
        MessageBeep(0);
        return;
    }
    if (MessageBox(HWindow, "Are you sure you wish to continue?", "Error checking is slow",
                   MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    StartScan(ScanKind::FindErrors, {{1, DataMan.GetGameCount()}}, FaultJudgeMaker(), false);
}

void TZelWindow::EndFindErrors(ScanEnd end) {
    if (end == ScanEnd::Stopped) {
        // As before the command: the game back in the edit control, and
        // the list of the last scan that ran to its end kept.
        ScoreLabel->SetText("Game Score");
        if (ScanListShown > 0 && GameScore->TextChanges() == ScanListChanges) HandleGameBarMsg();
        ScanList.clear();
        ScanLines.clear();
        return;
    }
    // The whole list stands in the edit control until the clipboard
    // question has been answered.
    if (ScanListShown == 0 || GameScore->TextChanges() != ScanListChanges) {
        if (!ScanList.empty()) GameScore->SetText(ScanList.c_str());
    } else if (ScanListShown < ScanList.size()) {
        GameScore->AppendText(ScanList.c_str() + ScanListShown);
    }
    if (!ScanList.empty()) GameTextShown = 0;
    // A scan cut short has said so, and judged only some games.
    const bool ranToTheEnd = end == ScanEnd::Done;
    if (end == ScanEnd::TooLarge) ShowInsufficientMemory(HWindow);
    if (end == ScanEnd::ReadFailed) ShowReadFailure(HWindow, ScanFailure, ScanFailedAt);
    ScoreLabel->SetText("Game Score");
    ErrorList = std::move(ScanList);
    ScanList.clear();
    FaultLines = std::move(ScanLines);
    ScanLines.clear();
    if (ListOfGames) ListOfGames->FaultsChanged();

    if (!ErrorList.empty() && MessageBox(HWindow, "Would you like the errors sent to the clipboard?",
                                         "Errors to clipboard?", MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
        // The list goes through a block of its own, NUL included; the
        // clipboard keeps a copy of the text, so the block is freed after.
        char* block = new (std::nothrow) char[ErrorList.size() + 1]();
        if (!block) {
            ShowInsufficientMemory(HWindow);
        } else {
            std::memcpy(block, ErrorList.c_str(), ErrorList.size() + 1);
            SetClipboardText(block);
            delete[] block;
        }
    }

    if (!FaultListText) FaultListText = std::make_unique<FaultListCells>(FaultLines);
    if (!FaultList)
        FaultList = std::make_unique<TTableWindow>(this, 162, "Find Errors", nullptr, 1, false, FaultListText.get());
    std::string caption = "Find Errors  [" + FilePath + "]";
    FaultList->SetCaption(caption.c_str());
    FaultList->ResetRows(static_cast<int>(FaultLines.size()));
    if (FaultLines.empty())
        FaultList->Hide();
    else
        FaultList->Show();

    HandleGameBarMsg();
    if (ranToTheEnd && ErrorList.empty()) {
        char text[64];
        std::snprintf(text, sizeof text, "No faulty game among %s games.", GroupDigits(DataMan.GetGameCount()).c_str());
        MessageBox(HWindow, text, "Find Errors", MB_OK | MB_ICONINFORMATION);
    }
}

void TZelWindow::HandleFaultListMsg(TMessage& msg) {
    if (!FaultList) return;
    if (msg.LParam == TN_ESCAPE) {
        FaultList->Hide();
        return;
    }
    if (msg.LParam != TN_ACTIVATE || LastMove == -1) return;
    const int row = FaultList->GetCurrentRow();
    if (row < 0 || static_cast<size_t>(row) >= FaultLines.size()) return;
    const FaultLine& line = FaultLines[static_cast<size_t>(row)];
    if (!DataMan.IsGameStored(line.game)) return;
    // Diagnosed again for where its replay stops: the list keeps only the
    // lines.
    GiveEngineGame(ScanEngine, line.game);
    const Diagnosis d = DiagnoseGame(ScanEngine);
    if (ScanEngine.OutOfMemory()) {
        ShowInsufficientMemory(HWindow);
        return;
    }
    ShowFaultyGame(line.game, d.halfMove);
}

void TZelWindow::ShowFaultyGame(int g, int stop) {
    ShowGameAt(g, stop);
    ShowFaultLine(g);
}

void TZelWindow::CMNextFaultyGame() { FindFaultyGame(1); }

void TZelWindow::CMPreviousFaultyGame() { FindFaultyGame(-1); }

void TZelWindow::FindFaultyGame(int step) {
    if (LastMove == -1) return;
    const int shown = GameBar->GetPosition();
    const ScanRange range = step > 0 ? ScanRange{shown + 1, DataMan.GetGameCount()} : ScanRange{1, shown - 1, true};
    StartScan(ScanKind::FaultyGame, {range}, FaultJudgeMaker(), true);
}

void TZelWindow::EndFaultyGame(ScanEnd end) {
    switch (end) {
    case ScanEnd::Running:
    case ScanEnd::Stopped: return;
    // A game that could not be judged must not be passed over unsaid.
    case ScanEnd::TooLarge: ShowInsufficientMemory(HWindow); return;
    case ScanEnd::ReadFailed: ShowReadFailure(HWindow, ScanFailure, ScanFailedAt); return;
    case ScanEnd::Done: break;
    }
    if (!ScanFound) {
        MessageBeep(0);
        char text[64];
        const bool forward = !ScanRanges.empty() && !ScanRanges.front().backward;
        std::snprintf(text, sizeof text, "No faulty game %s game %d.", forward ? "after" : "before", ScanFrom);
        MessageBox(HWindow, text, "Find Errors", MB_OK | MB_ICONINFORMATION);
        return;
    }
    ShowFaultyGame(ScanFound, ScanStop);
}

// The line as the list would hold it, and under it why, shown until the
// next move or game.
void TZelWindow::ShowFaultLine(int g) {
    std::string why;
    const char* header = DataMan.GetpHeader(g);
    const char* movetext = DataMan.GetpGame(g);
    if (header && movetext) {
        GiveEngineGame(ScanEngine, g);
        const Diagnosis d = DiagnoseGame(ScanEngine);
        FormatDiagnosis(d, ErrorText, sizeof ErrorText);
        const auto headerLength = static_cast<size_t>(movetext - header);
        why = ExplainDiagnosis(ScanEngine, d, header, headerLength + std::strlen(movetext), headerLength);
    }
    char line[sizeof ErrorText + 32];
    FormatLineHead(line, sizeof line, g);
    std::snprintf(line + std::strlen(line), sizeof line - std::strlen(line), "%s", ErrorText);
    std::string text = line;
    if (!why.empty()) text += "\r\n" + why;
    GameScore->SetText(text.c_str());
    GameTextShown = 0;
}
