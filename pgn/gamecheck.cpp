#include "pgn/gamecheck.h"

#include "engine/movetext.h"
#include "pgn/diagnose.h"
#include "pgn/tokenizer.h"

// The one-pass twin of the tokenizer and replay (CutSkipping and KindOf of
// tokenizer.h, WalkTokens and ReplayMarks here, which
// ParseAndPlayEngine::CheckGame runs): the live path of the diagnosis that
// Find Errors and kavrin-check print, and of the positions kavrin-check
// writes. It cuts each token once, tells it apart by kind and checks the
// shape as it goes, and plays the moves as they come while the replay
// would take the same tokens. The tokenizer and replay themselves
// (CutToken, ScanComments, CountMoves, GetNextMove, SetPositionToMove) run
// token by token for the window's navigation, and are the reference the
// diagnosis is held to:
// Replay.DiagnosisAgreesWithCountingAndReplaying (tests/pgn/replay_test.cpp)
// and the fuzz_pgn_file target compare DiagnoseGame with counting and then
// replaying, from every kind of start, and the boards where both stop.

namespace {

// The table holds two bytes for each token: its kind in the top two
// bits; its length in the next six, 0 when it holds an "=" or is longer;
// and how far on the next token starts in the low byte, 0 for none and
// kFar when that is too far to say.
constexpr unsigned kKindShift = 14;
constexpr unsigned kLengthShift = 8;
constexpr unsigned kLongest = (1 << (kKindShift - kLengthShift)) - 1;
constexpr unsigned kFar = (1 << kLengthShift) - 1;

}  // namespace

// Every token is cut and told apart once, and goes through the shape check
// as it comes, step for step as CountMoves makes it; the check stops at the
// first fault, the cutting runs on to the end. The shape names the slot the
// next token fills: the number of full move k, then White's move, then
// Black's. With kMarks each token goes into the table.
//
// With play the moves are played as they are counted, while the replay
// would take the same tokens, GetNextMove's way: it steps over the first
// token unread, takes the next one whatever it is, and after that steps
// over one run of digits before a move. A move number that is no such run,
// a repeated one where the first move is due, or a run of digits counted as
// Black's move parts the two; the walk then says so, and the replay runs on
// its own from the table.
template <bool kMarks>
TokenWalk WalkTokens(Position& pos, const GameStart& start, TokenRun run, bool play, std::uint16_t* marks) {
    enum class Shape { Number, White, Black, AfterNumber, Ended, Faulty } shape = Shape::Number;
    TokenWalk walk{0, 1, kNoToken, play, 0, kNoToken};
    long long k = start.firstMove;
    // Held here, where no byte the walk cuts can be taken to change it.
    const bool blackFirst = start.blackFirst != 0;
    size_t tokens = 0;
    char* rest = run.rest;
    // The first token was cut by the reset; it is never played here.
    size_t length = 0;
    short choice = -1;
    auto take = [&](const char* t) {
        if (!walk.together || walk.failed) return;
        if (PlayMoveTextInPlay(pos, t, length, choice < 0 ? 0 : choice)) return;
        walk.failed = walk.count;
        walk.failedAt = run.Offset(t);
    };
    const char* last = nullptr;
    for (char* t = run.first; t;) {
        last = t;
        long long number;
        const int kind = KindOf(t, number);
        if (shape == Shape::Faulty) {
            // Only the cutting goes on.
        } else if (shape == Shape::AfterNumber) {
            ++k;
            shape = Shape::Number;
            take(t);
        } else if (shape == Shape::Ended) {
            walk.err = 3;
            walk.errAt = run.Offset(t);
            shape = Shape::Faulty;
        } else if (kind == kResultToken) {
            ++walk.count;
            walk.err = 0;
            shape = Shape::Ended;
        } else if (shape == Shape::Number) {
            if (number != k) {
                walk.err = 2;
                walk.errAt = run.Offset(t);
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
        walk.errAt = run.Offset(last);
    }
    // Black's move missing after its repeated number is the one the replay
    // fails to find.
    if (walk.failed == 0 && shape == Shape::AfterNumber) walk.failed = walk.count;
    return walk;
}

template TokenWalk WalkTokens<false>(Position&, const GameStart&, TokenRun, bool, std::uint16_t*);
template TokenWalk WalkTokens<true>(Position&, const GameStart&, TokenRun, bool, std::uint16_t*);

// SetPositionToMove(target) from the start, GetNextMove step by step, on
// the tokens WalkTokens cut. A played move may be cut at its "=", so the
// token after it is found before it is played, and its kind is the one it
// was cut with: no move that plays reads as a result or a move number. A
// move whose length is known needs no second look for its end.
int ReplayMarks(Position& pos, const TokenRun& run, const std::uint16_t* marks, int target, size_t& stoppedAt) {
    size_t c = 0;
    char* t = run.first;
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
        if (!(moveLength ? PlayMoveTextInPlay(pos, move, moveLength, 0) : MakeStringMove(pos, move))) {
            stoppedAt = run.Offset(move);
            return i;
        }
    }
    stoppedAt = kNoToken;
    return 0;
}
