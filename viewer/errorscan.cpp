// Find Errors: replays every game of the file, lists the faulty ones in the
// edit control as the scan goes, and offers the list to the clipboard.
// Next and Previous Faulty Game go from the game shown to the nearest
// faulty one with the same diagnosis.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "pgn/diagnose.h"
#include "pgn/explanation.h"
#include "platform/dialog.h"
#include "viewer/vevodozi.h"

namespace {

// Painting more often than this would slow the scan and show no more.
constexpr auto kPaintInterval = std::chrono::milliseconds(50);

// The head of game i's line in the list, "Game 12 ".
void FormatLineHead(char* buf, size_t size, int i) { std::snprintf(buf, size, "Game %d ", i); }

}  // namespace

void ShowInsufficientMemory(HWND owner) {
    MessageBox(owner, "Insufficient memory for attempted operation", "Sorry", MB_OK | MB_ICONEXCLAMATION);
}

const char* TZelWindow::FindError() { return FormatDiagnosis(DiagnoseGame(Engine), ErrorText, sizeof ErrorText); }

void TZelWindow::CMErrors() {
    if (LastMove == -1) return;
    ErrorList.clear();
    if (MessageBox(HWindow, "Are you sure you wish to continue?", "Error checking is slow",
                   MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    SetCursor(LoadCursor(IDC_WAIT));

    // The edit control holds ErrorList up to shown. Only the first piece
    // replaces what was there; later ones are appended, so a long list
    // costs its length once and not once per line.
    size_t shown = 0;
    auto showList = [&] {
        if (shown == ErrorList.size()) return;
        if (shown == 0)
            GameScore->SetText(ErrorList.c_str());
        else
            GameScore->AppendText(ErrorList.c_str() + shown);
        shown = ErrorList.size();
    };

    using Clock = std::chrono::steady_clock;
    Clock::time_point nextPaint = Clock::now();
    char head[32];
    bool ranToTheEnd = true;
    for (int i = 1; i <= DataMan.GetGameCount(); ++i) {
        FormatLineHead(head, sizeof head, i);
        if (Clock::now() >= nextPaint) {
            ScoreLabel->SetText(head);
            showList();
            ProcessPaintEvents();
            nextPaint = Clock::now() + kPaintInterval;
        }
        if (!DataMan.IsGameStored(i)) continue;
        GiveEngineGame(ScanEngine, i);
        const char* diagnosis = FormatDiagnosis(DiagnoseGame(ScanEngine), ErrorText, sizeof ErrorText);
        if (ScanEngine.OutOfMemory()) {
            // The list would go on past a game it could not judge.
            showList();
            ShowInsufficientMemory(HWindow);
            ranToTheEnd = false;
            break;
        }
        if (!diagnosis) continue;
        ErrorList += head;
        ErrorList += diagnosis;
        ErrorList += "\r\n";
        GameTextShown = 0;
    }
    showList();
    ScoreLabel->SetText("Game Score");
    SetCursor(LoadCursor(IDC_ARROW));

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

    HandleGameBarMsg();
    // A clean scan would otherwise end without a word; one cut short by
    // memory has said so and judged only some games.
    if (ranToTheEnd && ErrorList.empty()) {
        char text[64];
        std::snprintf(text, sizeof text, "No faulty game among %s games.", GroupDigits(DataMan.GetGameCount()).c_str());
        MessageBox(HWindow, text, "Find Errors", MB_OK | MB_ICONINFORMATION);
    }
}

void TZelWindow::CMNextFaultyGame() { FindFaultyGame(1); }

void TZelWindow::CMPreviousFaultyGame() { FindFaultyGame(-1); }

void TZelWindow::FindFaultyGame(int step) {
    if (LastMove == -1) return;
    const int shown = GameBar->GetPosition();
    SetCursor(LoadCursor(IDC_WAIT));
    int found = 0, stop = 0;
    bool outOfMemory = false;
    for (int i = shown + step; i >= 1 && i <= DataMan.GetGameCount(); i += step) {
        if (!DataMan.IsGameStored(i)) continue;
        GiveEngineGame(ScanEngine, i);
        const Diagnosis d = DiagnoseGame(ScanEngine);
        const bool faulty = FormatDiagnosis(d, ErrorText, sizeof ErrorText) != nullptr;
        stop = d.halfMove;
        // A game that could not be judged must not be passed over unsaid.
        if (ScanEngine.OutOfMemory()) {
            outOfMemory = true;
            break;
        }
        if (faulty) {
            found = i;
            break;
        }
    }
    SetCursor(LoadCursor(IDC_ARROW));
    if (!found) {
        if (outOfMemory) {
            ShowInsufficientMemory(HWindow);
            return;
        }
        MessageBeep(0);
        char text[64];
        std::snprintf(text, sizeof text, "No faulty game %s game %d.", step > 0 ? "after" : "before", shown);
        MessageBox(HWindow, text, "Find Errors", MB_OK | MB_ICONINFORMATION);
        return;
    }
    ShowGameAt(found, stop);
    ShowFaultLine(found);
}

// The line as the list would hold it, and under it why, shown until the
// next move or game.
void TZelWindow::ShowFaultLine(int g) {
    char line[sizeof ErrorText + 32];
    FormatLineHead(line, sizeof line, g);
    std::snprintf(line + std::strlen(line), sizeof line - std::strlen(line), "%s", ErrorText);
    std::string text = line;
    const char* header = DataMan.GetpHeader(g);
    const char* movetext = DataMan.GetpGame(g);
    if (header && movetext) {
        GiveEngineGame(ScanEngine, g);
        const Diagnosis d = DiagnoseGame(ScanEngine);
        const auto headerLength = static_cast<size_t>(movetext - header);
        const std::string why =
            ExplainDiagnosis(ScanEngine, d, header, headerLength + std::strlen(movetext), headerLength);
        if (!why.empty()) text += "\r\n" + why;
    }
    GameScore->SetText(text.c_str());
    GameTextShown = 0;
}
