#include "pgn/movelist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "pgn/pape.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsMark(char c) { return c == '+' || c == '#' || c == '!' || c == '?'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes that end a token after the first, as the tokenizer cuts them.
bool EndsToken(char c) { return IsBlank(c) || IsMark(c) || c == '.'; }
// Inside a variation, which the replay never cuts, a token also ends where
// a comment, a variation or a NAG starts.
bool EndsVariationToken(char c) { return EndsToken(c) || std::strchr("(){};$", c) != nullptr; }

bool AllDigits(const char* s, size_t n) {
    if (n == 0) return false;
    for (size_t i = 0; i < n; ++i)
        if (!IsDigit(s[i])) return false;
    return true;
}

bool IsResult(const char* s, size_t n) {
    const std::string_view t(s, n);
    return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*";
}

// Where the variation opened at s[from] closes, as the tokenizer matches
// it: by its parentheses, a brace comment inside taken whole; to when it
// does not close before it.
size_t ClosingParenthesis(const char* s, size_t from, size_t to) {
    int depth = 0;
    for (size_t p = from; p < to; ++p) {
        if (s[p] == '(') {
            ++depth;
        } else if (s[p] == ')') {
            if (--depth == 0) return p;
        } else if (s[p] == '{') {
            while (p < to && s[p] != '}') ++p;
            if (p == to) return to;
        }
    }
    return to;
}

size_t Find(const char* s, size_t from, size_t to, char c) {
    const void* at = from < to ? std::memchr(s + from, c, to - from) : nullptr;
    return at ? static_cast<size_t>(static_cast<const char*>(at) - s) : to;
}

class Builder {
public:
    Builder(MoveList& list, const char* source, const ParseAndPlayEngine& engine)
        : list(list), s(source), engine(engine) {}

    // The main-line move of half-move h, the token of length bytes at
    // offset at of the movetext.
    void Move(int h, size_t at, size_t length) {
        const bool black = engine.IsBlacksHalfMove(h);
        bool numbered = false;
        if (!black || h == 1 || interrupted) {
            char number[32];
            const int n = std::snprintf(number, sizeof number, "%lld%s", engine.FullMoveOf(h), black ? "..." : ".");
            Add(RunKind::Number, number, static_cast<size_t>(n), 0, h, false, false, true);
            numbered = true;
        }
        Add(RunKind::Move, s + at, length, 0, h, numbered);
        list.halfMoves.push_back(MoveList::HalfMove{list.runs.size() - 1, list.text.size()});
        list.notes.emplace_back();
        interrupted = false;
    }

    // The main-line text between two moves, bytes [from, to) of the
    // movetext, after half-move h (0: before the first). In the tail the
    // move numbers are shown as written, since no move follows them.
    void Gap(size_t from, size_t to, int h, bool tail) {
        size_t p = from;
        // The marks written on the move itself, "Nf3+", "e4!?".
        if (h > 0 && p < to && IsMark(s[p])) {
            size_t q = p;
            while (q < to && IsMark(s[q])) ++q;
            Glyph(s + p, q - p, 0, true);
            p = q;
        }
        bool keepInView = h > 0;
        auto extend = [&] {
            if (keepInView) list.halfMoves[static_cast<size_t>(h) - 1].shownEnd = list.text.size();
        };
        extend();
        while (p < to) {
            const char c = s[p];
            if (IsBlank(c) || c == '.') {
                ++p;
            } else if (c == '{' || c == ';') {
                const size_t q = Find(s, p + 1, to, c == '{' ? '}' : '\n');
                if (h > 0) ReadMoveNote(s + p + 1, q - p - 1, list.notes[static_cast<size_t>(h) - 1]);
                Comment(p + 1, q, 0);
                extend();
                p = c == '{' && q < to ? q + 1 : q;
            } else if (c == '(') {
                p = Variation(p, to, 1);
                keepInView = false;
            } else if (c == '$') {
                size_t q = p + 1;
                while (q < to && !IsBlank(s[q])) ++q;
                Nag(p, q, 0);
                extend();
                p = q;
            } else if (IsMark(c)) {
                size_t q = p;
                while (q < to && IsMark(s[q])) ++q;
                Glyph(s + p, q - p, 0, false);
                extend();
                p = q;
            } else {
                size_t q = p;
                while (q < to && !EndsToken(s[q])) ++q;
                if (Word(p, q, to, tail)) keepInView = false;
                p = q;
            }
        }
    }

private:
    // A run, after a blank unless glued to the one before.
    void Add(RunKind kind, const char* bytes, size_t n, int depth, int halfMove, bool keep, bool glued = false,
             bool own = false) {
        if (!list.runs.empty() && !glued && !glueNext) list.text += ' ';
        glueNext = false;
        onMove = kind == RunKind::Move;
        const size_t begin = list.text.size();
        list.text.append(bytes, n);
        list.runs.push_back(TextRun{begin, list.text.size(), halfMove, depth, kind, keep, own});
    }

    // A glyph: on the move before it when nothing else came between them,
    // and then glued to it when asked.
    void Glyph(const char* bytes, size_t n, int depth, bool glued, bool own = false) {
        const bool onTheMove = onMove && !glueNext;
        const int halfMove = onTheMove ? list.runs.back().halfMove : 0;
        Add(RunKind::Glyph, bytes, n, depth, halfMove, onTheMove, glued && onTheMove, own);
        onMove = onTheMove;
    }

    // The NAG of bytes [from, to): a glyph, glued to its move for the
    // judgements of a move ($1 to $6); one the list has no glyph for as
    // written.
    void Nag(size_t from, size_t to, int depth) {
        long n = -1;
        const size_t digits = to - from - 1;
        if (digits <= 6 && AllDigits(s + from + 1, digits)) {
            n = 0;
            for (size_t i = from + 1; i < to; ++i) n = n * 10 + (s[i] - '0');
        }
        const char* glyph = n >= 0 ? NagGlyph(n) : nullptr;
        if (!glyph) {
            Glyph(s + from, to - from, depth, false);
            return;
        }
        Glyph(glyph, std::strlen(glyph), depth, n >= 1 && n <= 6, true);
    }

    // A comment's words, bytes [from, to) of the movetext: commands and an
    // engine's figures left out, blanks joined. Shown only when words remain.
    void Comment(size_t from, size_t to, int depth) {
        words.clear();
        bool blank = false;
        for (size_t p = from; p < to; ++p) {
            const char c = s[p];
            if (c == '[' && p + 1 < to && s[p + 1] == '%') {
                const size_t close = Find(s, p + 2, to, ']');
                if (close < to) {
                    p = close;
                    blank = true;
                    continue;
                }
            }
            if (IsBlank(c)) {
                blank = true;
                continue;
            }
            if (blank && !words.empty()) words += ' ';
            blank = false;
            words += c;
        }
        words.erase(0, EngineNoteLength(words.data(), words.size()));
        if (words.empty()) return;
        Add(RunKind::Comment, words.data(), words.size(), depth, 0, false);
        interrupted = true;
    }

    // The variation opened at s[from], nested depth deep, its inside up to
    // where it closes (or to); returns where the text after it starts.
    size_t Variation(size_t from, size_t to, int depth) {
        const size_t close = ClosingParenthesis(s, from, to);
        Add(RunKind::Other, "(", 1, depth, 0, false, false, true);
        glueNext = true;
        size_t p = from + 1;
        bool afterNumber = false;
        size_t wordEnd = 0;  // where the last move of the variation ended
        while (p < close) {
            const char c = s[p];
            if (IsBlank(c) || c == '.') {
                ++p;
            } else if (c == '{' || c == ';') {
                const size_t q = Find(s, p + 1, close, c == '{' ? '}' : '\n');
                Comment(p + 1, q, depth);
                p = c == '{' && q < close ? q + 1 : q;
                afterNumber = false;
            } else if (c == '(') {
                p = Variation(p, close, depth + 1);
                afterNumber = false;
            } else if (c == ')' || c == '}') {
                // Closing what was never opened: shown as written.
                Add(RunKind::Other, s + p, 1, depth, 0, false);
                ++p;
                afterNumber = false;
            } else if (c == '$') {
                size_t q = p + 1;
                while (q < close && !EndsVariationToken(s[q])) ++q;
                Nag(p, q, depth);
                p = q;
                afterNumber = false;
            } else if (IsMark(c)) {
                size_t q = p;
                while (q < close && IsMark(s[q])) ++q;
                Glyph(s + p, q - p, depth, p == wordEnd);
                p = q;
                afterNumber = false;
            } else {
                size_t q = p;
                while (q < close && !EndsVariationToken(s[q])) ++q;
                if (AllDigits(s + p, q - p)) {
                    p = MoveNumber(p, q, close, depth);
                    afterNumber = true;
                    continue;
                }
                Add(IsResult(s + p, q - p) ? RunKind::Result : RunKind::Move, s + p, q - p, depth, 0, afterNumber);
                afterNumber = false;
                wordEnd = q;
                p = q;
            }
        }
        Add(RunKind::Other, ")", 1, depth, 0, false, true, true);
        interrupted = true;
        return close < to ? close + 1 : to;
    }

    // A move number as a variation writes it, digits [from, to): "12." for
    // White, "12..." when the dots after it (blanks between them allowed)
    // are more than one. Returns where the text after its dots starts.
    size_t MoveNumber(size_t from, size_t to, size_t end, int depth) {
        size_t p = to;
        int dots = 0;
        for (size_t q = p; q < end && (s[q] == '.' || IsBlank(s[q])); ++q) {
            if (s[q] == '.') {
                ++dots;
                p = q + 1;
            }
        }
        std::string number(s + from, to - from);
        number += dots > 1 ? "..." : ".";
        Add(RunKind::Number, number.data(), number.size(), depth, 0, false, false, true);
        return p;
    }

    // A main-line token the replay does not play, bytes [from, to): the
    // move number it steps over, which the list writes anew; the result; or
    // anything else, as written. Says whether it showed anything.
    bool Word(size_t from, size_t to, size_t end, bool tail) {
        const size_t n = to - from;
        if (IsResult(s + from, n)) {
            Add(RunKind::Result, s + from, n, 0, 0, false);
            return true;
        }
        if (AllDigits(s + from, n)) {
            if (!tail) return false;
            size_t q = to;
            while (q < end && s[q] == '.') ++q;
            Add(RunKind::Other, s + from, q - from, 0, 0, false);
        } else {
            Add(RunKind::Other, s + from, n, 0, 0, false);
        }
        interrupted = true;
        return true;
    }

    MoveList& list;
    const char* s;
    const ParseAndPlayEngine& engine;
    std::string words;
    // The next run follows an opening parenthesis.
    bool glueNext = false;
    // The last run is a move or a glyph on one, which later glyphs stay with.
    bool onMove = false;
    // Something stands between the last move and the next one.
    bool interrupted = false;
};

}  // namespace

const char* NagGlyph(long n) {
    switch (n) {
    case 1: return "!";
    case 2: return "?";
    case 3: return "!!";
    case 4: return "??";
    case 5: return "!?";
    case 6: return "?!";
    case 10: return "=";
    case 13: return "\u221e";
    case 14: return "\u2a72";
    case 15: return "\u2a71";
    case 16: return "\u00b1";
    case 17: return "\u2213";
    case 18: return "+\u2212";
    case 19: return "\u2212+";
    default: return nullptr;
    }
}

int MoveList::HalfMoveAt(size_t offset) const {
    auto after =
        std::upper_bound(runs.begin(), runs.end(), offset, [](size_t at, const TextRun& r) { return at < r.begin; });
    if (after == runs.begin()) return 0;
    const TextRun& r = *(after - 1);
    return offset < r.end ? r.halfMove : 0;
}

std::string MoveList::DescribeNotes(int p) const {
    if (!anyNote || p <= 0 || static_cast<size_t>(p) > notes.size()) return std::string();
    // Each side's last clock up to p; the sides alternate from p down.
    const MoveClock* clocks[2] = {nullptr, nullptr};  // White, Black
    for (int h = p; h >= 1 && !(clocks[0] && clocks[1]); --h) {
        const int side = (h + blackFirst) % 2 == 0 ? 1 : 0;
        const MoveClock& c = notes[static_cast<size_t>(h) - 1].clock;
        if (!clocks[side] && c.tenths >= 0) clocks[side] = &c;
    }
    std::string text;
    auto part = [&text](const std::string& s) {
        if (s.empty()) return;
        if (!text.empty()) text += "  ";
        text += s;
    };
    if (clocks[0]) part("White " + FormatClock(*clocks[0]));
    if (clocks[1]) part("Black " + FormatClock(*clocks[1]));
    part(FormatEvaluation(notes[static_cast<size_t>(p) - 1].eval));
    return text;
}

MoveList FormatMoveList(ParseAndPlayEngine& engine) {
    MoveList list;
    engine.Reset();
    const char* source = engine.pGame;
    if (!source || engine.OutOfMemory()) {
        list.outOfMemory = engine.OutOfMemory();
        return list;
    }
    list.blackFirst = engine.BlackMovesFirst() ? 1 : 0;
    try {
        const size_t length = std::strlen(source);
        list.text.reserve(length + length / 4);
        Builder builder(list, source, engine);
        size_t from = 0;
        int h = 0;
        for (;;) {
            // A token delivered as a half-move moves the count on, even a
            // result the replay then fails to play ("43. 1-0").
            const int delivered = engine.movenum;
            char* move = engine.GetNextMove();
            if (!move || engine.movenum == delivered) break;
            // The tokens are cut in place in the engine's copy of the movetext.
            const size_t at = engine.TokenOffset(move);
            const size_t n = std::strlen(move);
            // The replay plays each move it delivers, which cuts the token
            // at its "=" in place; a token cut to a result ("1-0=Q") then
            // ends the moves. A game that cannot start plays none.
            if (!engine.StartFault())
                if (char* eq = std::strchr(move, '=')) *eq = '\0';
            builder.Gap(from, at, h, false);
            builder.Move(++h, at, n);
            from = at + n;
        }
        builder.Gap(from, length, h, true);
        for (const MoveNote& note : list.notes)
            if (note.clock.tenths >= 0 || note.eval.kind != Evaluation::Kind::None) list.anyNote = true;
    } catch (const std::bad_alloc&) {
        list = MoveList();
        list.outOfMemory = true;
    }
    if (engine.OutOfMemory()) {
        list = MoveList();
        list.outOfMemory = true;
    }
    engine.Reset();
    return list;
}
