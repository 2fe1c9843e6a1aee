#include "pgn/pape.h"

#include <cstring>

#include "engine/engine.h"
#include "pgn/fit.h"
#include "pgn/tokenizer.h"

namespace {

const char kStart[] = "Start";
const char kEmpty[] = "";

}  // namespace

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
      headerBytes(0) {
    comment = commentbuf.data();
    scanpos = tokbuf.data();
    findErrorText[0] = '\0';
}

void ParseAndPlayEngine::Reset(char* game) { Reset(game, nullptr, 0); }

void ParseAndPlayEngine::Reset(char* game, const char* header, size_t headerLength) {
    pGame = game;
    headerBytes = header ? headerLength : 0;
    outOfMemory = false;
    JudgeStart(start, pos, header, headerLength);
    Reset();
}

void ParseAndPlayEngine::Reset() {
    RestartTokens();
    SetUpStart(start, pos);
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
    curtok = CutToken(scanpos, kFirstDelimiters.is);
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
void ParseAndPlayEngine::GetNextToken() {
    curtok = CutToken(scanpos, kDelimiters.is);
    if (curtok) FillComment();
}

int ParseAndPlayEngine::PTermToken(char* token) { return IsResult(token); }

void ParseAndPlayEngine::FillComment() {
    // A token that ran to the end of the text leaves scanpos on the terminator.
    *LiftComments(scanpos, commentbuf.data()) = '\0';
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
        const long long k = n / 3 + static_cast<long long>(start.firstMove);
        int r = n % 3;
        if (r == 0) {
            if (PAPE::atol(curtok) != k) {
                *err = 2;
                return count;
            }
            // Black moving first, its first group has no White move.
            if (n == 0 && start.blackFirst) ++n;
        } else if (r == 1) {
            ++count;
        } else {
            // Black's move may stand behind its repeated move number ("5...").
            if (PAPE::atol(curtok) == k) GetNextToken();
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
    if (start.fault != FaultKind::Sound) return movenum <= n ? movenum : 0;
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
    d.kind = start.fault;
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

// The work copy is the movetext byte for byte, cut and blanked in place,
// so a token's place in it is its place in the movetext.
size_t ParseAndPlayEngine::TokenOffset(const char* token) const { return static_cast<size_t>(token - tokbuf.data()); }

TokenRun ParseAndPlayEngine::Tokens() { return TokenRun{curtok, scanpos, tokbuf.data(), headerBytes}; }

// The one-pass twin of CountMoves and SetPositionToMove (gamecheck.cpp).
Diagnosis ParseAndPlayEngine::CheckGame(bool stay, bool restart) {
    TokenWalk walk{0, 1, kNoToken, false, 0, kNoToken};
    if (!curtok) return Verdict(walk);
    // The reset has cut the first token and blanked the comments after it;
    // the rest is cut in place from there, and a reset at the end gives the
    // engine back as it was.
    walk = WalkTokens<false>(pos, start, Tokens(), start.fault == FaultKind::Sound, nullptr);
    if ((walk.err != 0 && !stay) || start.fault != FaultKind::Sound) {
        Reset();
        return Verdict(walk);
    }
    if (!walk.together) {
        // Cut again, this time into the table, and replayed from the start.
        // A token and its delimiter take two bytes at least, so the table
        // needs no more entries than half the text.
        RestartTokens();
        SetUpStart(start, pos);
        const size_t from = static_cast<size_t>(curtok - tokbuf.data());
        if (!Room(checkmarks, (textLength - from) / 2 + 1)) {
            outOfMemory = true;
            return Verdict(walk);
        }
        const TokenRun run = Tokens();
        WalkTokens<true>(pos, start, run, false, checkmarks.data());
        walk.failed = ReplayMarks(pos, run, checkmarks.data(), LastCounted(walk.count, walk.err), walk.failedAt);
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
Diagnosis ParseAndPlayEngine::Verdict(const TokenWalk& walk) const {
    Diagnosis d;
    if (outOfMemory) {
        d.kind = FaultKind::OutOfMemory;
        return d;
    }
    if (start.fault != FaultKind::Sound) {
        d.kind = start.fault;
        d.tokenOffset = start.faultAt;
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
