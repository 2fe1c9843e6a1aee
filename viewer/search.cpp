// Go to Game and the search of the tag values: a game by its number, or
// the next game whose header holds a text, as a player, an event, a site
// or a date is looked for.
#include <string>

#include "platform/dialog.h"
#include "viewer/textmatch.h"
#include "viewer/vevodozi.h"

namespace {

// The game number that text names, in digits with or without the grouping
// the prompt shows ("31415", "31,415"); 0 when it names none of 1 to count,
// so that anything else is looked for as text.
int GameNumberOf(const std::string& text, int count) {
    long long n = 0;
    int run = 0;  // digits since the start or the last comma
    bool grouped = false;
    for (char c : text) {
        if (c == ',') {
            if (run == 0 || run > 3 || (grouped && run != 3)) return 0;
            grouped = true;
            run = 0;
            continue;
        }
        if (c < '0' || c > '9') return 0;
        ++run;
        n = n * 10 + (c - '0');
        // More digits only make it bigger.
        if (n > count) return 0;
    }
    if (run == 0 || (grouped && run != 3)) return 0;
    return static_cast<int>(n);
}

}  // namespace

std::string GroupDigits(unsigned long long n) {
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

void TZelWindow::ShowGameAt(int g, int p) {
    GameBar->SetPosition(g);
    LastMove = p;
    HandleGameBarMsg();
}

void TZelWindow::CMGoToGame() { AskForGame(1); }

void TZelWindow::CMFindNext() {
    if (LastMove == -1) return;
    if (FindText.empty())
        AskForGame(1);
    else
        FindGameText(1);
}

void TZelWindow::CMFindPrevious() {
    if (LastMove == -1) return;
    if (FindText.empty())
        AskForGame(-1);
    else
        FindGameText(-1);
}

void TZelWindow::AskForGame(int step) {
    if (LastMove == -1) return;
    const int count = DataMan.GetGameCount();
    std::string prompt = "Game number (1 to ";
    prompt += GroupDigits(count);
    prompt += ") or text to find:";
    std::string typed = FindText;
    if (GetApplication()->ExecDialog(new TInputDialog(this, "Go to Game", prompt.c_str(), typed)) != IDOK) return;
    typed = TrimmedText(typed);
    if (typed.empty()) return;
    if (int g = GameNumberOf(typed, count)) {
        ShowGameAt(g, 0);
        return;
    }
    FindText = typed;
    FindGameText(step);
}

void TZelWindow::FindGameText(int step) {
    const int count = DataMan.GetGameCount();
    const int shown = GameBar->GetPosition();
    // Round past the end; the game shown comes last, so that every game
    // is looked at once.
    std::vector<ScanRange> ranges;
    if (step > 0)
        ranges = {{shown + 1, count}, {1, shown}};
    else
        ranges = {{1, shown - 1, true}, {shown, count, true}};
    if (StartScan(
            ScanKind::FindText, ranges, [text = FindText] { return MakeTagTextJudge(text); }, true))
        ScanText = FindText;
}

void TZelWindow::EndFindText(ScanEnd end) {
    switch (end) {
    case ScanEnd::Running:
    case ScanEnd::Stopped:
    case ScanEnd::TooLarge: return;
    case ScanEnd::ReadFailed: ShowReadFailure(HWindow, ScanFailure, ScanFailedAt); return;
    case ScanEnd::Done: break;
    }
    if (!ScanFound) {
        MessageBeep(0);
        std::string text = "No game holds \"";
        text += ScanText;
        text += "\".";
        MessageBox(HWindow, text.c_str(), "Go to Game", MB_OK | MB_ICONINFORMATION);
        return;
    }
    ShowGameAt(ScanFound, 0);
}
