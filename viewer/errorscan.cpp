// Find Errors: replays every game of the file, lists the faulty ones in the
// edit control as the scan goes, and offers the list to the clipboard.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "pgn/diagnose.h"
#include "platform/dialog.h"
#include "viewer/vevodozi.h"

namespace {

// Painting more often than this would slow the scan and show no more.
constexpr auto kPaintInterval = std::chrono::milliseconds(50);

}  // namespace

void ShowInsufficientMemory(HWND owner) {
    MessageBox(owner, "Insufficient memory for attempted operation", "Sorry", MB_OK | MB_ICONEXCLAMATION);
}

const char* TZelWindow::FindError() { return DiagnoseGame(Engine, ErrorText, sizeof ErrorText); }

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
    for (int i = 1; i <= DataMan.GetGameCount(); ++i) {
        std::snprintf(head, sizeof head, "Game %d ", i);
        if (Clock::now() >= nextPaint) {
            ScoreLabel->SetText(head);
            showList();
            ProcessPaintEvents();
            nextPaint = Clock::now() + kPaintInterval;
        }
        if (!DataMan.IsGameStored(i)) continue;
        GiveEngineGame(i);
        const char* diagnosis = FindError();
        if (Engine.OutOfMemory()) {
            // The list would go on past a game it could not judge.
            showList();
            ShowInsufficientMemory(HWindow);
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
}
