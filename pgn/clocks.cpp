/*
 * Turns the text of one comment into clock and evaluation numbers, and such numbers back into
 * text. A scan for "[%" hands the bytes after a known command name to that command's reader, which
 * insists on the closing "]"; if no eval command reads whole, the comment's opening is tried as an
 * engine's evaluation. The form readers advance on a copy of the cursor and write back position
 * and result only on success, so a caller can try another form at the same place. Times are whole
 * tenths of a second and pawns whole hundredths, with no floating point.
 */
#include "pgn/clocks.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// A reader over the n bytes of one comment; every step fails, moving
// nothing, when the bytes do not have the form asked for.
struct Cursor {
    const char* at;
    const char* end;

    bool More() const { return at < end; }
    bool Is(char c) const { return at < end && *at == c; }
    bool Take(char c) {
        if (!Is(c)) return false;
        ++at;
        return true;
    }
    bool Digit() const { return at < end && *at >= '0' && *at <= '9'; }
    bool Blank() const { return at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r'); }
    void SkipBlanks() {
        while (Blank()) ++at;
    }
    // Between least and most digits; their value in v.
    bool Number(int least, int most, long long& v) {
        const char* from = at;
        v = 0;
        while (Digit() && at - from < most) v = v * 10 + (*at++ - '0');
        // A run longer than most fails as a whole instead of being split: "12345" with most 4
        // stops before the 5, still a digit. The callers ask for at most 9 digits, so v cannot
        // overflow.
        if (at - from >= least && !Digit()) return true;
        at = from;
        return false;
    }
};

// The sign of a number, when it has one: +1 or -1.
int TakeSign(Cursor& c) {
    if (c.Take('-')) return -1;
    c.Take('+');
    return 1;
}

// Pawns as "0.17", "-1.5" or "3": hundredths, further digits cut off.
bool ReadPawns(Cursor& c, long long& hundredths) {
    Cursor s = c;
    const int sign = TakeSign(s);
    long long whole = 0;
    if (!s.Number(1, 6, whole)) return false;
    long long fraction = 0;
    if (s.Take('.')) {
        int digits = 0;
        while (s.Digit()) {
            // Later digits are passed over but not added, so "1.239" gives 123, cut and not
            // rounded.
            if (digits < 2) fraction = fraction * 10 + (*s.at - '0');
            ++digits;
            ++s.at;
        }
        if (digits == 0) return false;
        if (digits == 1) fraction *= 10;
    }
    // The sign is applied to the sum, since a whole part of 0 could not carry it: "-0.5" gives -(0
    // * 100 + 50) = -50.
    hundredths = sign * (whole * 100 + fraction);
    c = s;
    return true;
}

// h:mm:ss with an optional fraction, of which the tenths are kept.
bool ReadClock(Cursor& c, MoveClock& clock) {
    Cursor s = c;
    long long h = 0, m = 0, sec = 0;
    if (!s.Number(1, 5, h) || !s.Take(':') || !s.Number(1, 2, m) || !s.Take(':') || !s.Number(1, 2, sec)) return false;
    if (m > 59 || sec > 59) return false;
    // "0:24:55.5" is 1495 seconds, so 14950 here and 14955 once the fraction is added.
    long long tenths = ((h * 60 + m) * 60 + sec) * 10;
    bool withTenths = false;
    if (s.Take('.')) {
        if (!s.Digit()) return false;
        tenths += *s.at - '0';
        withTenths = true;
        while (s.Digit()) ++s.at;
    }
    clock = MoveClock{tenths, withTenths};
    c = s;
    return true;
}

// "#3", "#-2", "-#2".
bool ReadMate(Cursor& c, long long& moves) {
    Cursor s = c;
    int sign = 1;
    if (s.Take('-')) sign = -1;
    if (!s.Take('#')) return false;
    // After a minus before the "#" no second sign is taken, so "-#-2" fails at the number.
    if (sign == 1) sign = TakeSign(s);
    long long n = 0;
    if (!s.Number(1, 4, n)) return false;
    moves = sign * n;
    c = s;
    return true;
}

// A command's argument ends at its "]", blanks before it allowed.
bool Closes(Cursor& c) {
    c.SkipBlanks();
    return c.Is(']');
}

// The result is built in a local e, so a command that breaks off late, as "[%eval 0.17,x]" does at
// the depth, leaves eval untouched.
bool ReadEvalCommand(Cursor c, Evaluation& eval) {
    c.SkipBlanks();
    Evaluation e;
    if (ReadMate(c, e.value)) {
        e.kind = Evaluation::Kind::Mate;
    } else if (ReadPawns(c, e.value)) {
        e.kind = Evaluation::Kind::Pawns;
    } else {
        return false;
    }
    // Some writers add the depth: [%eval 0.17,20].
    if (c.Take(',')) {
        long long depth = 0;
        if (!c.Number(1, 4, depth)) return false;
        e.depth = static_cast<int>(depth);
    }
    if (!Closes(c)) return false;
    eval = e;
    return true;
}

bool ReadClockCommand(Cursor c, MoveClock& clock) {
    c.SkipBlanks();
    MoveClock read;
    if (!ReadClock(c, read) || !Closes(c)) return false;
    clock = read;
    return true;
}

// The engine's evaluation at c: "+0.20/15", "0.00/31", "-M3/20"; the
// cursor moves past it on success.
bool ReadEngineEvaluation(Cursor& c, Evaluation& eval) {
    Cursor s = c;
    Evaluation e;
    // The mate form is tried on m, so that s still stands before the sign when ReadPawns has to
    // read it.
    Cursor m = s;
    const int sign = m.Is('-') || m.Is('+') ? TakeSign(m) : 1;
    long long n = 0;
    if (m.Take('M') && m.Number(1, 4, n)) {
        e.kind = Evaluation::Kind::Mate;
        e.value = sign * n;
        s = m;
    } else if (ReadPawns(s, e.value)) {
        e.kind = Evaluation::Kind::Pawns;
    } else {
        return false;
    }
    long long depth = 0;
    // The depth is required here, unlike in the command: a comment that merely opens with a number
    // is no evaluation.
    if (!s.Take('/') || !s.Number(1, 4, depth)) return false;
    e.depth = static_cast<int>(depth);
    eval = e;
    c = s;
    return true;
}

}  // namespace

// For "+0.20/15 0.073s, book" the result is 17: 8 bytes of evaluation, a blank, 6 of time, the
// comma and a blank.
size_t EngineNoteLength(const char* text, size_t n) {
    Cursor c{text, text + n};
    c.SkipBlanks();
    Evaluation e;
    if (!ReadEngineEvaluation(c, e)) return 0;
    // The time the move took: "0.073s", "48s".
    Cursor t = c;
    // The time is optional and read on its own cursor: without the closing "s", c stays behind the
    // depth and the number counts as ordinary text.
    t.SkipBlanks();
    long long whole = 0;
    if (t.Number(1, 9, whole)) {
        if (t.Take('.'))
            while (t.Digit()) ++t.at;
        if (t.Take('s')) c = t;
    }
    // Something glued to the end means another form: "1/2-1/2" reads as value 1 at depth 2, and
    // the "-" after it rejects it.
    if (c.More() && !c.Blank() && !c.Is(',')) return 0;
    c.SkipBlanks();
    if (c.Take(',')) c.SkipBlanks();
    return static_cast<size_t>(c.at - text);
}

void ReadMoveNote(const char* text, size_t n, MoveNote& note) {
    const char* const end = text + n;
    bool clock = false, eval = false;
    // A flag is set only by a command that read whole, so after a broken one a later command of
    // the same name is still tried.
    for (const char* p = text; p + 2 < end && !(clock && eval); ++p) {
        if (p[0] != '[' || p[1] != '%') continue;
        const char* name = p + 2;
        const char* after = name;
        while (after < end && *after != ' ' && *after != '\t' && *after != '\n' && *after != '\r' && *after != ']')
            ++after;
        const std::string_view word(name, static_cast<size_t>(after - name));
        if (word == "clk" && !clock)
            clock = ReadClockCommand(Cursor{after, end}, note.clock);
        else if (word == "eval" && !eval)
            eval = ReadEvalCommand(Cursor{after, end}, note.eval);
    }
    if (eval) return;
    Cursor c{text, end};
    c.SkipBlanks();
    Evaluation e;
    // The length is asked first because it also checks what follows the evaluation, which
    // ReadEngineEvaluation alone does not.
    if (EngineNoteLength(text, n) > 0 && ReadEngineEvaluation(c, e)) note.eval = e;
}

std::string FormatClock(const MoveClock& clock) {
    if (clock.tenths < 0) return std::string();
    const long long seconds = clock.tenths / 10;
    char text[48];
    int used = std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    if (clock.withTenths) std::snprintf(text + used, sizeof text - used, ".%lld", clock.tenths % 10);
    return text;
}

std::string FormatEvaluation(const Evaluation& eval) {
    char text[48];
    const long long v = eval.value;
    int used = 0;
    switch (eval.kind) {
    case Evaluation::Kind::None: return std::string();
    case Evaluation::Kind::Pawns: {
        // The sign is printed apart from the digits, as -50 / 100 is 0 and would lose the minus of
        // "-0.50".
        const long long a = v < 0 ? -v : v;
        used = std::snprintf(text, sizeof text, "%s%lld.%02lld", v > 0 ? "+" : v < 0 ? "-" : "", a / 100, a % 100);
        break;
    }
    case Evaluation::Kind::Mate:
        used = std::snprintf(text, sizeof text, "%s#%lld", v < 0 ? "-" : "", v < 0 ? -v : v);
        break;
    }
    if (eval.depth >= 0) std::snprintf(text + used, sizeof text - used, "/%d", eval.depth);
    return text;
}
