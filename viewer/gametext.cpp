#include "viewer/gametext.h"

#include <algorithm>
#include <string_view>

#include "platform/gdi.h"
#include "platform/settings.h"
#include "platform/winapi.h"
#include "viewer/vevodozi.h"

namespace {

constexpr COLORREF kCommentColour = RGB(0, 90, 170);
constexpr COLORREF kVariationColour = RGB(125, 125, 125);
constexpr COLORREF kVariationCommentColour = RGB(105, 150, 200);
// The control's own colour: no range is given for it.
constexpr COLORREF kPlain = RGB(0, 0, 0);

COLORREF ColourOf(const TextRun& r) {
    if (r.kind == RunKind::Comment) return r.depth > 0 ? kVariationCommentColour : kCommentColour;
    return r.depth > 0 ? kVariationColour : kPlain;
}

constexpr char kMinus[] = "\u2212";
constexpr char kWordJoiner[] = "\u2060";

// A piece of the list, a move, a glyph or a result, added to out whole: a
// word joiner goes where the text layout would otherwise break a line
// inside it, after a hyphen before a letter ("O-O", "e2-e4"), after a
// slash ("1/2-1/2"), and between the two signs of "+\u2212" and
// "\u2212+". A copy leaves the joiners out again.
void AppendWhole(std::string& out, std::string_view piece) {
    const std::string_view minus(kMinus);
    auto minusAt = [&](size_t at) { return piece.substr(at, minus.size()) == minus; };
    for (size_t i = 0; i < piece.size();) {
        // One byte, or the minus sign's three.
        const size_t n = minusAt(i) ? minus.size() : 1;
        out.append(piece.substr(i, n));
        const size_t next = i + n;
        if (next < piece.size()) {
            const char c = piece[i], d = piece[next];
            const bool signs = (c == '+' && minusAt(next)) || (n > 1 && d == '+');
            if ((c == '-' && !(d >= '0' && d <= '9')) || c == '/' || signs) out += kWordJoiner;
        }
        i = next;
    }
}

}  // namespace

ListedText ListedTextOf(const MoveList& list) {
    ListedText t;
    // The file's bytes are read as the screen reads the whole text.
    const bool utf8 = ReadsAsUtf8(list.text.data(), list.text.size());
    t.bytes.reserve(list.text.size() + list.text.size() / 8);
    t.runBegin.reserve(list.runs.size());
    t.runEnd.reserve(list.runs.size());
    size_t end = 0;
    for (const TextRun& r : list.runs) {
        if (r.begin > end) t.bytes += r.keepWithPrevious ? "\u00a0" : " ";
        const size_t begin = t.bytes.size();
        const char* raw = list.text.data() + r.begin;
        const std::string screen = r.own || utf8 ? std::string() : ScreenUtf8(raw, r.end - r.begin, false);
        const std::string_view piece = r.own || utf8 ? std::string_view(raw, r.end - r.begin) : screen;
        if (r.kind == RunKind::Comment)
            t.bytes += piece;
        else
            AppendWhole(t.bytes, piece);
        t.runBegin.push_back(begin);
        t.runEnd.push_back(t.bytes.size());
        const COLORREF colour = ColourOf(r);
        // A blank between two runs of one colour takes it too.
        if (colour != kPlain && !t.colours.empty() && t.colours.back().colour == colour &&
            t.colours.back().to + 1 >= begin)
            t.colours.back().to = t.bytes.size();
        else if (colour != kPlain)
            t.colours.push_back({begin, t.bytes.size(), colour});
        end = r.end;
    }
    t.shownEnd.reserve(list.halfMoves.size());
    for (const MoveList::HalfMove& h : list.halfMoves) {
        // What stays in view ends where a run of the list ends.
        auto run = std::lower_bound(list.runs.begin(), list.runs.end(), h.shownEnd,
                                    [](const TextRun& r, size_t at) { return r.end < at; });
        const size_t i = static_cast<size_t>(run - list.runs.begin());
        t.shownEnd.push_back(i < list.runs.size() ? t.runEnd[i] : t.bytes.size());
    }
    return t;
}

int ListedText::HalfMoveAt(const MoveList& list, size_t offset) const {
    auto after = std::upper_bound(runBegin.begin(), runBegin.end(), offset);
    if (after == runBegin.begin()) return 0;
    const size_t i = static_cast<size_t>(after - runBegin.begin()) - 1;
    return offset < runEnd[i] ? list.runs[i].halfMove : 0;
}

namespace {

constexpr char kGameTextKey[] = "View/GameText";
constexpr char kFormattedWord[] = "Formatted";
constexpr char kWrittenWord[] = "Written";

}  // namespace

bool FormattedTextChosen() { return GetProfileText(kGameTextKey, kFormattedWord) != kWrittenWord; }

// A choice that cannot be kept is still the one on show.
void KeepTextChoice(bool formatted) { WriteProfileText(kGameTextKey, formatted ? kFormattedWord : kWrittenWord); }

void TZelWindow::CMFormattedGameText() { ChooseGameText(true); }

void TZelWindow::CMWrittenGameText() { ChooseGameText(false); }

void TZelWindow::ChooseGameText(bool formatted) {
    CheckMenuRadioItem(130, 131, formatted ? 130 : 131);
    if (formatted == FormattedText) return;
    FormattedText = formatted;
    KeepTextChoice(formatted);
    // The game is shown again in the view chosen.
    if (LastMove == -1) return;
    GameTextShown = 0;
    HandleMoveBarMsg();
}

void TZelWindow::HandleGameScoreMsg(TMessage& msg) {
    if (static_cast<unsigned>(msg.LParam) != EN_CLICKED || LastMove == -1 || !ListShown() || GameTextShown != 1) return;
    const size_t at = GameScore->GetClickedByte();
    const int h = at == TEdit::npos ? 0 : GameListText.HalfMoveAt(GameList, at);
    int lo = 0, hi = 0;
    MoveBar->GetRange(lo, hi);
    // A move of a variation, or past where the move bar ends, is no place
    // the replay goes to.
    if (h >= 1 && h <= hi && !Engine.StartFault()) {
        FocusChildHandle = SavedFocus;
        MoveBar->SetPosition(h);
        HandleMoveBarMsg();
        return;
    }
    MarkCurrentMove();
}
