// Go to Game and the search of the tag values: a game by its number, or
// the next game whose header holds a text, as a player, an event, a site
// or a date is looked for.
#include <functional>
#include <string>

#include "platform/dialog.h"
#include "viewer/vevodozi.h"

namespace {

// Blanks around what was typed are no part of it.
std::string Trimmed(const std::string& text) {
    const size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos) return std::string();
    return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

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

// A text to look for in tag values, whatever the case of its letters.
class TextMatch {
public:
    explicit TextMatch(const std::string& text) {
        for (unsigned char c : text) ascii = ascii && c < 0x80;
        if (!ascii) {
            folded = FoldCase(text.data(), text.size());
            return;
        }
        for (unsigned char c : text) folded += static_cast<char>(LowerAscii(c));
    }

    bool operator()(const char* value, size_t length) const {
        if (!ascii) return FoldCase(value, length).find(folded) != std::string::npos;
        // An ASCII text has the same bytes in both readings of a file (UTF-8
        // and Windows-1252), and of all other letters only the Kelvin sign
        // and the long s fold to ASCII ones, so the stored bytes do.
        const size_t n = folded.size();
        for (size_t at = 0; at + n <= length; ++at) {
            size_t k = 0;
            while (k < n &&
                   LowerAscii(static_cast<unsigned char>(value[at + k])) == static_cast<unsigned char>(folded[k]))
                ++k;
            if (k == n) return true;
        }
        return false;
    }

private:
    static unsigned char LowerAscii(unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
    }

    bool ascii = true;
    std::string folded;
};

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
    typed = Trimmed(typed);
    if (typed.empty()) return;
    if (int g = GameNumberOf(typed, count)) {
        ShowGameAt(g, 0);
        return;
    }
    FindText = typed;
    FindGameText(step);
}

void TZelWindow::FindGameText(int step) {
    const long long count = DataMan.GetGameCount();
    const long long shown = GameBar->GetPosition();
    const TextMatch match(FindText);
    const std::function<bool(const char*, size_t)> holds = [&match](const char* value, size_t length) {
        return match(value, length);
    };
    SetCursor(LoadCursor(IDC_WAIT));
    int found = 0;
    // The game shown comes last, so that every game is looked at once.
    for (long long k = 1; k <= count && !found; ++k) {
        const auto g = static_cast<int>(((shown - 1 + step * k) % count + count) % count + 1);
        if (DataMan.AnyTagValue(g, holds)) found = g;
    }
    SetCursor(LoadCursor(IDC_ARROW));
    if (!found) {
        MessageBeep(0);
        std::string text = "No game holds \"";
        text += FindText;
        text += "\".";
        MessageBox(HWindow, text.c_str(), "Go to Game", MB_OK | MB_ICONINFORMATION);
        return;
    }
    ShowGameAt(found, 0);
}
