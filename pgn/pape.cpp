#include "pgn/pape.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/dsp.h"
#include "engine/engine.h"
#include "pgn/fit.h"
#include "pgn/pgnreader.h"

namespace {

struct DelimiterSet {
    bool is[256] = {};
    explicit constexpr DelimiterSet(const char* chars) {
        for (; *chars; ++chars) is[static_cast<unsigned char>(*chars)] = true;
        is[0] = false;
    }
};

// The first token is cut with fewer delimiters than the rest.
constexpr DelimiterSet kFirstDelimiters(" .!?\t\n");
constexpr DelimiterSet kDelimiters(" .+#!?\t\n\r");

// The bytes that end a later token, the terminator included; with cut,
// also the "=" at which a move text is cut.
struct TokenEnds {
    bool is[256] = {};
    explicit constexpr TokenEnds(bool cut) {
        for (int c = 0; c < 256; ++c) is[c] = kDelimiters.is[c];
        is[0] = true;
        is[static_cast<unsigned char>('=')] = cut;
    }
};
constexpr TokenEnds kEnds(false);
constexpr TokenEnds kEndsOrCut(true);

// The kinds of token CheckGame tells apart.
enum { kMoveToken, kNumberToken, kResultToken };

// The bytes at which the comment scan has something to do.
struct CommentStarts {
    bool is[256] = {};
    constexpr CommentStarts() {
        for (const char* c = "{;($ \t\n\r+#?!"; *c; ++c) is[static_cast<unsigned char>(*c)] = true;
        is[0] = true;
    }
};
constexpr CommentStarts kCommentStarts;

inline bool IsResult(const char* t) {
    // Byte by byte, each test stops at the terminator.
    switch (t[0]) {
    case '*': return t[1] == '\0';
    case '0': return t[1] == '-' && t[2] == '1' && t[3] == '\0';
    case '1':
        if (t[1] == '-') return t[2] == '0' && t[3] == '\0';
        return t[1] == '/' && t[2] == '2' && t[3] == '-' && t[4] == '1' && t[5] == '/' && t[6] == '2' && t[7] == '\0';
    default: return false;
    }
}

const char kStart[] = "Start";
const char kEmpty[] = "";
const char kInitialFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The Variant tag's values that name the rules this engine plays, in any
// letter case. Engine matches write "normal" for standard chess.
const char kStandardNames[][16] = {"Standard", "From Position", "Normal"};
const char kChess960Names[][16] = {"Chess960", "Chess 960", "Fischerandom", "Fischerrandom", "Fischer Random"};

bool SameIgnoringCase(const char* value, size_t length, const char* name) {
    if (std::strlen(name) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char a = static_cast<unsigned char>(value[i]), b = static_cast<unsigned char>(name[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

template <size_t N>
bool NamedIn(const char* value, size_t length, const char (&names)[N][16]) {
    for (const char* name : names)
        if (SameIgnoringCase(value, length, name)) return true;
    return false;
}

inline char* PutLine(char* out, char c) {
    if (c == '\n') *out++ = '\r';
    *out++ = c;
    return out;
}

// The one-pass twin of the tokenizer and replay (SkipComments to KindOf,
// and CheckGame with WalkTokens and ReplayMarks): the live path of the
// diagnosis that Find Errors and kavrin-check print, and of the positions
// kavrin-check writes. It cuts each token once, tells it apart by kind and
// checks the shape as it goes, and plays the moves as they come while the
// replay would take the same tokens. The tokenizer and replay themselves
// (Cut, ScanComments, CountMoves, GetNextMove, SetPositionToMove) run
// token by token for the window's navigation, and are the reference the
// diagnosis is held to:
// Replay.DiagnosisAgreesWithCountingAndReplaying (tests/pgn/replay_test.cpp)
// and the fuzz_pgn_file target compare DiagnoseGame with counting and then
// replaying, from every kind of start, and the boards where both stop.

// Where the comment scan after a token stops, with nothing lifted or
// blanked: the same steps as ScanComments without the copying.
char* SkipComments(char* s) {
    for (;;) {
        switch (*s) {
        case '\0': return s;
        case '{':
            do ++s;
            while (*s && *s != '}');
            if (*s) ++s;
            break;
        case ';':
            // The line feed stays, to be stepped over next.
            do ++s;
            while (*s && *s != '\n');
            break;
        case '(': {
            int depth = 0;
            do {
                char c = *s;
                if (!c) return s;
                if (c == '(') {
                    ++depth;
                } else if (c == ')') {
                    --depth;
                } else if (c == '{') {
                    while (*s && *s != '}') ++s;
                    if (!*s) return s;
                }
                ++s;
            } while (depth > 0);
            break;
        }
        case '$':
            while (*s && *s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') ++s;
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '+':
        case '#':
        case '?':
        case '!': ++s; break;
        default: return s;
        }
    }
}

// Cuts the next token at p like GetNextToken and moves p past the
// comments after it; null when none is left. length is how much of it
// stands before its first "=", and choice the piece code after that "=",
// or -1 when it holds none.
inline char* CutSkipping(char*& p, size_t& length, short& choice) {
    char* s = p;
    while (kDelimiters.is[static_cast<unsigned char>(*s)]) ++s;
    if (!*s) {
        p = s;
        return nullptr;
    }
    char* token = s;
    while (!kEndsOrCut.is[static_cast<unsigned char>(*s)]) ++s;
    length = static_cast<size_t>(s - token);
    choice = -1;
    if (*s == '=') {
        choice = CharToPiece(s[1]);
        while (!kEnds.is[static_cast<unsigned char>(*s)]) ++s;
    }
    if (*s) {
        *s++ = '\0';
        // Mostly the next token starts right behind the delimiter.
        if (kCommentStarts.is[static_cast<unsigned char>(*s)]) s = SkipComments(s);
    }
    p = s;
    return token;
}

// CheckGame's table holds two bytes for each token: its kind in the top two
// bits; its length in the next six, 0 when it holds an "=" or is longer;
// and how far on the next token starts in the low byte, 0 for none and
// kFar when that is too far to say.
constexpr unsigned kKindShift = 14;
constexpr unsigned kLengthShift = 8;
constexpr unsigned kLongest = (1 << (kKindShift - kLengthShift)) - 1;
constexpr unsigned kFar = (1 << kLengthShift) - 1;

// Where the token after t starts when CheckGame's table cannot say: found
// again as CutSkipping found it, t not yet played.
char* FarToken(char* t) {
    char* s = t + std::strlen(t) + 1;
    if (kCommentStarts.is[static_cast<unsigned char>(*s)]) s = SkipComments(s);
    while (kDelimiters.is[static_cast<unsigned char>(*s)]) ++s;
    return s;
}

bool AllDigits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// The kind of token t, and what PAPE::atoi gives for it as a move number.
// Moves start with a letter, so most tokens are told apart by their first
// byte; a run of nine digits or fewer is its own value.
inline int KindOf(const char* t, int& number) {
    const unsigned char first = static_cast<unsigned char>(t[0]);
    number = 0;
    if (first >= 'A') return kMoveToken;
    if (first >= '0' && first <= '9') {
        unsigned v = 0;
        const char* r = t;
        for (; *r >= '0' && *r <= '9'; ++r) v = v * 10 + static_cast<unsigned>(*r - '0');
        if (!*r) {
            number = r - t <= 9 ? static_cast<int>(v) : PAPE::atoi(t);
            return kNumberToken;
        }
    }
    number = PAPE::atoi(t);
    return IsResult(t) ? kResultToken : kMoveToken;
}

}  // namespace

int PAPE::atoi(const char* s) {
    // strtol by hand: it is asked of every move number of every game, and
    // the library call went through locale checks each time. Out of range
    // it saturates like strtol before the value is cut to 32 bits.
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    constexpr unsigned long long kMax = static_cast<unsigned long long>(LONG_MAX);
    const unsigned long long limit = negative ? kMax + 1 : kMax;
    unsigned long long v = 0;
    // Eighteen digits cannot pass the range; only longer runs are checked.
    for (int i = 0; i < 18 && *s >= '0' && *s <= '9'; ++i, ++s) v = v * 10 + static_cast<unsigned>(*s - '0');
    for (; *s >= '0' && *s <= '9'; ++s) {
        unsigned digit = static_cast<unsigned>(*s - '0');
        if (v > (limit - digit) / 10) {
            v = limit;
            break;
        }
        v = v * 10 + digit;
    }
    if (negative) v = 0 - v;
    return static_cast<int>(static_cast<unsigned int>(v));
}

ParseAndPlayEngine::ParseAndPlayEngine()
    : comment(nullptr),
      pGame(nullptr),
      curtok(nullptr),
      movenum(1),
      tokbuf(1, '\0'),
      commentbuf(1, '\0'),
      scanpos(nullptr),
      textLength(0),
      outOfMemory(false),
      memoryLimit(static_cast<size_t>(-1)),
      startChess960(false),
      startFault(FaultKind::Sound),
      startFaultAt(0),
      headerBytes(0),
      firstMove(1),
      blackFirst(0) {
    comment = commentbuf.data();
    scanpos = tokbuf.data();
    findErrorText[0] = '\0';
}

void ParseAndPlayEngine::Reset(char* game) { Reset(game, nullptr, 0); }

void ParseAndPlayEngine::Reset(char* game, const char* header, size_t headerLength) {
    pGame = game;
    headerBytes = header ? headerLength : 0;
    outOfMemory = false;
    JudgeStart(header, headerLength);
    Reset();
}

// The variant first: another game's FEN may hold what chess has not.
void ParseAndPlayEngine::JudgeStart(const char* header, size_t headerLength) {
    startFen.clear();
    startChess960 = false;
    startFault = FaultKind::Sound;
    firstMove = 1;
    blackFirst = 0;
    if (!header) return;
    // Most headers hold neither name anywhere, which two scans for a rare
    // letter tell faster than looking behind every bracket.
    const std::string_view text(header, headerLength);
    if (text.find("FEN") == text.npos && text.find("Variant") == text.npos) return;
    const char* const names[] = {"Variant", "FEN"};
    TagValue tags[2];
    FindTagValues(header, headerLength, names, 2, tags);
    if (tags[0].text) {
        startChess960 = NamedIn(tags[0].text, tags[0].length, kChess960Names);
        if (!startChess960 && !NamedIn(tags[0].text, tags[0].length, kStandardNames)) {
            startFault = FaultKind::UnsupportedVariant;
            startFaultAt = static_cast<size_t>(tags[0].text - header);
            return;
        }
    }
    if (tags[1].text)
        startFen.assign(tags[1].text, tags[1].length);
    else if (startChess960)
        startFen = kInitialFen;  // the standard array, castling by file
    else
        return;
    if (ReadFen(pos, startFen.c_str(), startChess960) != FEN_OK) {
        startFault = FaultKind::BadSetUp;
        startFaultAt = static_cast<size_t>(tags[1].text - header);
        startFen.clear();
        return;
    }
    firstMove = static_cast<int>(pos.fullmoveNumber);
    blackFirst = pos.sideToMove == BLACK;
}

void ParseAndPlayEngine::SetUpStart() {
    if (startFen.empty())
        InitProgram(pos);
    else
        ReadFen(pos, startFen.c_str(), startChess960);
}

void ParseAndPlayEngine::Reset() {
    RestartTokens();
    SetUpStart();
}

void ParseAndPlayEngine::RestartTokens() {
    movenum = 1;
    const char* source = pGame ? pGame : kEmpty;
    size_t length = std::strlen(source);
    if (!Fit(tokbuf, length + 1)) {
        outOfMemory = true;
        pGame = nullptr;
        source = kEmpty;
        length = 0;
    }
    textLength = length;
    std::memcpy(tokbuf.data(), source, length + 1);
    comment = commentbuf.data();

    // A comment before the first token is the start position's comment.
    char* lead = LiftComments(tokbuf.data(), comment);
    scanpos = tokbuf.data();
    curtok = Cut(kFirstDelimiters.is);
    if (curtok)
        *LiftComments(scanpos, lead) = '\0';
    else
        *lead = '\0';
}

bool ParseAndPlayEngine::Fit(std::vector<char>& buffer, size_t size) {
    return buffer.size() >= size || (size <= memoryLimit && FitBuffer(buffer, size));
}

bool ParseAndPlayEngine::Room(std::vector<std::uint16_t>& table, size_t size) {
    return table.size() >= size || (size <= memoryLimit / sizeof table[0] && FitBuffer(table, size));
}

// ScanComments into out, which lies in commentbuf, with room made first:
// lifting at most doubles what it lifts (LF becomes CR LF, each comment
// adds a CR LF no longer than what it consumed). Out of memory, the text
// is cut at s and nothing is lifted.
char* ParseAndPlayEngine::LiftComments(char* s, char* out) {
    size_t used = static_cast<size_t>(out - commentbuf.data());
    size_t lifted = static_cast<size_t>(SkipComments(s) - s);
    if (!Fit(commentbuf, used + 2 * lifted + 1)) {
        outOfMemory = true;
        *s = '\0';
        return commentbuf.data() + used;
    }
    comment = commentbuf.data();
    return ScanComments(s, comment + used);
}

// The tokenizer and replay token by token, as the window steps through a
// game; CheckGame below is their one-pass twin.
char* ParseAndPlayEngine::Cut(const bool* delimiters) {
    char* p = scanpos;
    while (*p && delimiters[static_cast<unsigned char>(*p)]) ++p;
    if (!*p) {
        scanpos = p;
        return nullptr;
    }
    char* token = p;
    while (*p && !delimiters[static_cast<unsigned char>(*p)]) ++p;
    if (*p) {
        *p = '\0';
        scanpos = p + 1;
    } else {
        scanpos = p;
    }
    return token;
}

void ParseAndPlayEngine::GetNextToken() {
    curtok = Cut(kDelimiters.is);
    if (curtok) FillComment();
}

int ParseAndPlayEngine::PTermToken(char* token) { return IsResult(token); }

void ParseAndPlayEngine::FillComment() {
    // A token that ran to the end of the text leaves scanpos on the terminator.
    *LiftComments(scanpos, commentbuf.data()) = '\0';
}

// Lifts the comments, variations and NAGs that start at text into out,
// blanking them in text, and stops at the next token. Returns the end of
// what it wrote (not terminated).
char* ParseAndPlayEngine::ScanComments(char* s, char* out) {
    for (;;) {
        switch (*s) {
        case '\0': return out;
        case '{':
            *s++ = ' ';
            while (*s && *s != '}') {
                out = PutLine(out, *s);
                *s++ = ' ';
            }
            if (!*s) return out;
            *s++ = ' ';
            *out++ = '\r';
            *out++ = '\n';
            break;
        case ';':
            *s++ = ' ';
            while (*s && *s != '\n') {
                *out++ = *s;
                *s++ = ' ';
            }
            if (!*s) return out;
            *out++ = '\r';
            *out++ = '\n';
            break;
        case '(': {
            int depth = 0;
            do {
                char c = *s;
                if (!c) return out;
                if (c == '(') {
                    ++depth;
                } else if (c == ')') {
                    --depth;
                } else if (c == '{') {
                    // A comment inside a variation is copied whole; its
                    // parentheses are prose, not nesting.
                    while (*s && *s != '}') {
                        out = PutLine(out, *s);
                        *s++ = ' ';
                    }
                    if (!*s) return out;
                    c = '}';
                }
                out = PutLine(out, c);
                *s++ = ' ';
            } while (depth > 0);
            *out++ = '\r';
            *out++ = '\n';
            break;
        }
        case '$':
            while (*s && *s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') {
                *out++ = *s;
                *s++ = ' ';
            }
            *out++ = ' ';
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '+':
        case '#':
        case '?':
        case '!': ++s; break;
        default: return out;
        }
    }
}

const char* ParseAndPlayEngine::GetCurtok() {
    if (movenum == 1) return kStart;
    return curtok ? curtok : kEmpty;
}

int ParseAndPlayEngine::CountMoves(short* err) {
    int n = 0;
    int count = 0;
    while (curtok) {
        if (PTermToken(curtok)) {
            ++count;
            GetNextToken();
            *err = curtok ? 3 : 0;
            return count;
        }
        long long k = n / 3 + firstMove;
        int r = n % 3;
        if (r == 0) {
            if (PAPE::atoi(curtok) != k) {
                *err = 2;
                return count;
            }
            // Black moving first, its first group has no White move.
            if (n == 0 && blackFirst) ++n;
        } else if (r == 1) {
            ++count;
        } else {
            // Black's move may stand behind its repeated move number ("5...").
            if (PAPE::atoi(curtok) == k) GetNextToken();
            ++count;
        }
        GetNextToken();
        ++n;
    }
    *err = 1;
    return count;
}

char* ParseAndPlayEngine::GetNextMove() {
    if (!curtok || PTermToken(curtok)) return curtok;
    GetNextToken();
    if (movenum == 1) {
        // The first token, normally the move number "1", is stepped over unread.
        movenum = 2;
        return curtok;
    }
    if (!curtok || PTermToken(curtok)) return curtok;
    ++movenum;
    // Only a run of digits is a move number: Black's "0-0" is a move.
    if (AllDigits(curtok)) GetNextToken();
    return curtok;
}

int ParseAndPlayEngine::MakeMove(char* move) { return MakeStringMove(pos, move); }

int ParseAndPlayEngine::SetPositionToMove(int n) {
    if (movenum > n) Reset();
    if (startFault != FaultKind::Sound) return movenum <= n ? movenum : 0;
    for (int i = movenum; i <= n; ++i) {
        char* move = GetNextMove();
        if (!move || !MakeMove(move)) return i;
    }
    return 0;
}

const char* ParseAndPlayEngine::ExplainError(short code) {
    if (code < 0 || code > 3) return "Bad argument to ExplainError";
    return FaultText(FaultKind::Shape, static_cast<ShapeFault>(code));
}

// The long way, and unlike the window's diagnosis a shape fault is named
// by the count of half-moves, not the full move.
const char* ParseAndPlayEngine::FindError() {
    Diagnosis d;
    d.kind = startFault;
    if (d.kind == FaultKind::Sound) {
        short err = 0;
        const int count = CountMoves(&err);
        if (err != 0) {
            d.kind = FaultKind::Shape;
            d.shape = static_cast<ShapeFault>(err);
            d.moveNumber = count;
        } else {
            Reset();
            if (const int b = SetPositionToMove(count - 1)) {
                d.kind = FaultKind::Illegal;
                d.moveNumber = FullMoveOf(b);
                d.blacksMove = IsBlacksHalfMove(b);
            }
        }
    }
    return FormatDiagnosis(d, findErrorText, sizeof findErrorText);
}

size_t ParseAndPlayEngine::TextOffset(const char* token) const {
    // The work copy is the movetext byte for byte, cut and blanked in
    // place, so a token's place in it is its place in the movetext.
    return headerBytes + static_cast<size_t>(token - tokbuf.data());
}

// The one-pass twin of CountMoves and SetPositionToMove (see SkipComments).
Diagnosis ParseAndPlayEngine::CheckGame(bool stay, bool restart) {
    Walk walk{0, 1, kNoToken, false, 0, kNoToken};
    if (!curtok) return Verdict(walk);
    // The reset has cut the first token and blanked the comments after it;
    // the rest is cut in place from there, and a reset at the end gives the
    // engine back as it was.
    walk = WalkTokens<false>(startFault == FaultKind::Sound);
    if ((walk.err != 0 && !stay) || startFault != FaultKind::Sound) {
        Reset();
        return Verdict(walk);
    }
    if (!walk.together) {
        // Cut again, this time into the table, and replayed from the start.
        // A token and its delimiter take two bytes at least, so the table
        // needs no more entries than half the text.
        RestartTokens();
        SetUpStart();
        const size_t from = static_cast<size_t>(curtok - tokbuf.data());
        if (!Room(checkmarks, (textLength - from) / 2 + 1)) {
            outOfMemory = true;
            return Verdict(walk);
        }
        WalkTokens<true>(false);
        walk.failed = ReplayMarks(LastCounted(walk.count, walk.err), walk.failedAt);
    }
    // The tokens were cut in place; the board stays where the replay
    // stopped when asked to.
    if (!stay)
        Reset();
    else if (restart)
        RestartTokens();
    return Verdict(walk);
}

// Out of memory, nothing said of the game stands; a start that cannot be
// played from is said before the shape, and the shape before the moves.
Diagnosis ParseAndPlayEngine::Verdict(const Walk& walk) const {
    Diagnosis d;
    if (outOfMemory) {
        d.kind = FaultKind::OutOfMemory;
        return d;
    }
    if (startFault != FaultKind::Sound) {
        d.kind = startFault;
        d.tokenOffset = startFaultAt;
        return d;
    }
    d.halfMove = LastCounted(walk.count, walk.err);
    if (walk.err != 0) {
        d.kind = FaultKind::Shape;
        d.shape = static_cast<ShapeFault>(walk.err);
        d.moveNumber = FullMoveOf(walk.count);
        d.tokenOffset = walk.errAt;
    } else if (walk.failed != 0) {
        d.kind = FaultKind::Illegal;
        d.halfMove = walk.failed - 1;
        d.moveNumber = FullMoveOf(walk.failed);
        d.blacksMove = IsBlacksHalfMove(walk.failed);
        d.tokenOffset = walk.failedAt;
    }
    return d;
}

// Every token is cut and told apart once, and goes through the shape check
// as it comes, step for step as CountMoves makes it; the check stops at the
// first fault, the cutting runs on to the end. The shape names the slot the
// next token fills: the number of full move k, then White's move, then
// Black's. With kMarks each token goes into CheckGame's table.
//
// With play the moves are played as they are counted, while the replay
// would take the same tokens, GetNextMove's way: it steps over the first
// token unread, takes the next one whatever it is, and after that steps
// over one run of digits before a move. A move number that is no such run,
// a repeated one where the first move is due, or a run of digits counted as
// Black's move parts the two; the walk then says so, and the replay runs on
// its own from the table.
template <bool kMarks>
ParseAndPlayEngine::Walk ParseAndPlayEngine::WalkTokens(bool play) {
    std::uint16_t* marks = kMarks ? checkmarks.data() : nullptr;
    enum class Shape { Number, White, Black, AfterNumber, Ended, Faulty } shape = Shape::Number;
    Walk walk{0, 1, kNoToken, play, 0, kNoToken};
    long long k = firstMove;
    size_t tokens = 0;
    char* rest = scanpos;
    // The first token was cut by the reset; it is never played here.
    size_t length = 0;
    short choice = -1;
    auto take = [&](const char* t) {
        if (!walk.together || walk.failed) return;
        if (PlayMoveTextInPlay(pos, t, length, choice < 0 ? 0 : choice)) return;
        walk.failed = walk.count;
        walk.failedAt = TextOffset(t);
    };
    const char* last = nullptr;
    for (char* t = curtok; t;) {
        last = t;
        int number;
        const int kind = KindOf(t, number);
        if (shape == Shape::Faulty) {
            // Only the cutting goes on.
        } else if (shape == Shape::AfterNumber) {
            ++k;
            shape = Shape::Number;
            take(t);
        } else if (shape == Shape::Ended) {
            walk.err = 3;
            walk.errAt = TextOffset(t);
            shape = Shape::Faulty;
        } else if (kind == kResultToken) {
            ++walk.count;
            walk.err = 0;
            shape = Shape::Ended;
        } else if (shape == Shape::Number) {
            if (number != k) {
                walk.err = 2;
                walk.errAt = TextOffset(t);
                shape = Shape::Faulty;
            } else {
                if (tokens > 0 && kind != kNumberToken) walk.together = false;
                // Black moving first, its first group has no White move.
                shape = tokens == 0 && blackFirst ? Shape::Black : Shape::White;
            }
        } else if (shape == Shape::White) {
            ++walk.count;
            shape = Shape::Black;
            take(t);
        } else {
            ++walk.count;
            if (number == k) {
                // Black's move may stand behind its repeated move number
                // ("5..."), and is then the next token, whatever it is.
                if (tokens == 1 || kind != kNumberToken) walk.together = false;
                shape = Shape::AfterNumber;
            } else {
                if (tokens != 1 && kind == kNumberToken) walk.together = false;
                ++k;
                shape = Shape::Number;
                take(t);
            }
        }
        const size_t known = choice < 0 && length <= kLongest ? length : 0;
        size_t nextLength = 0;
        short nextChoice = -1;
        char* next = CutSkipping(rest, nextLength, nextChoice);
        if (kMarks) {
            const size_t gap = next ? static_cast<size_t>(next - t) : 0;
            marks[tokens] =
                static_cast<std::uint16_t>(kind << kKindShift | known << kLengthShift | (gap < kFar ? gap : kFar));
        }
        ++tokens;
        t = next;
        length = nextLength;
        choice = nextChoice;
    }
    if (shape != Shape::Ended && shape != Shape::Faulty) {
        walk.err = 1;
        walk.errAt = TextOffset(last);
    }
    // Black's move missing after its repeated number is the one the replay
    // fails to find.
    if (walk.failed == 0 && shape == Shape::AfterNumber) walk.failed = walk.count;
    return walk;
}

// SetPositionToMove(target) from the start, GetNextMove step by step, on
// the tokens CheckGame cut. A played move may be cut at its "=", so the
// token after it is found before it is played, and its kind is the one it
// was cut with: no move that plays reads as a result or a move number. A
// move whose length is known needs no second look for its end.
int ParseAndPlayEngine::ReplayMarks(int target, size_t& stoppedAt) {
    const std::uint16_t* marks = checkmarks.data();
    size_t c = 0;
    char* t = curtok;
    auto kindAt = [&](size_t i) { return marks[i] >> kKindShift; };
    auto following = [&](char* token, size_t i) -> char* {
        const unsigned gap = marks[i] & kFar;
        if (gap == 0) return nullptr;
        return gap < kFar ? token + gap : FarToken(token);
    };
    char* after = following(t, c);
    auto step = [&] {
        t = after;
        ++c;
        after = t ? following(t, c) : nullptr;
    };
    bool first = true;
    for (int i = 1; i <= target; ++i) {
        char* move = t;
        if (move && kindAt(c) != kResultToken) {
            step();
            move = t;
            if (first) {
                first = false;
            } else if (move && kindAt(c) == kNumberToken) {
                step();
                move = t;
            }
        }
        if (!move) {
            stoppedAt = kNoToken;
            return i;
        }
        const size_t moveLength = (marks[c] >> kLengthShift) & kLongest;
        if (!(moveLength ? PlayMoveTextInPlay(pos, move, moveLength, 0) : MakeMove(move))) {
            stoppedAt = TextOffset(move);
            return i;
        }
    }
    stoppedAt = kNoToken;
    return 0;
}
