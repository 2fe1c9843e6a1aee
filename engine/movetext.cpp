// Move text resolution, the live path. MakeStringMove reads from the text
// which moves it could name and tries only those, where the rule renders
// every generated move in every form and compares. Its answers and the
// positions it leaves must be exactly the rule's: the Differential tests
// (tests/engine/differential_tests.cpp) hold it to the reference rule of
// tests/engine/reference_rule.h, built from generate.cpp and algbrGnu, on
// every position of real games and of odd set-ups, text by text.
#include "engine/movetext.h"

#include "engine/dsp.h"
#include "engine/generate.h"
#include "engine/position.h"

#include <bit>
#include <cstddef>

namespace {

// Geometry of each square pair: which pieces on the second square could
// step to the first on an empty board. Bit n for piece code n; pawns by
// colour. Indexed by the target first, so a search for one target reads one
// row.
constexpr unsigned char kWhitePawnBit = 1 << PAWN;
constexpr unsigned char kBlackPawnBit = 1 << 7;

struct GeometryTable {
    unsigned char bits[64][64];
};

// With pawnPushes the pawns' straight steps count as well as their captures.
constexpr GeometryTable MakeGeometryTable(bool pawnPushes) {
    GeometryTable t{};
    for (int f = 0; f < 64; ++f)
        for (int to = 0; to < 64; ++to) {
            const int dr = to / 8 - f / 8, df = to % 8 - f % 8;
            const int adr = dr < 0 ? -dr : dr, adf = df < 0 ? -df : df;
            unsigned char b = 0;
            if (f != to) {
                if ((adr == 1 && adf == 2) || (adr == 2 && adf == 1)) b |= 1 << KNIGHT;
                if (adr == adf) b |= (1 << BISHOP) | (1 << QUEEN);
                if (adr == 0 || adf == 0) b |= (1 << ROOK) | (1 << QUEEN);
                if (adr <= 1 && adf <= 1) b |= 1 << KING;
                if ((pawnPushes && df == 0 && (dr == 1 || (dr == 2 && f / 8 == 1))) || (dr == 1 && adf == 1))
                    b |= kWhitePawnBit;
                if ((pawnPushes && df == 0 && (dr == -1 || (dr == -2 && f / 8 == 6))) || (dr == -1 && adf == 1))
                    b |= kBlackPawnBit;
            }
            t.bits[to][f] = b;
        }
    return t;
}

// Every move the generator could make from the second square to the first.
constexpr GeometryTable kReach = MakeGeometryTable(true);

// Line directions by square pair: the index into dirOffset of the step from
// the first square toward the second along a rank, file or diagonal, or -1.
struct LineTable {
    signed char dir[64][64];
};

constexpr LineTable MakeLineTable() {
    LineTable t{};
    for (int f = 0; f < 64; ++f)
        for (int to = 0; to < 64; ++to) {
            const int dr = to / 8 - f / 8, df = to % 8 - f % 8;
            const int adr = dr < 0 ? -dr : dr, adf = df < 0 ? -df : df;
            signed char d = -1;
            if (f != to && (dr == 0 || df == 0 || adr == adf)) {
                const int sr = dr > 0 ? 1 : dr < 0 ? -1 : 0, sf = df > 0 ? 1 : df < 0 ? -1 : 0;
                if (sr == 0)
                    d = sf > 0 ? 0 : 2;
                else if (sf == 0)
                    d = sr > 0 ? 1 : 3;
                else if (sr > 0)
                    d = sf < 0 ? 4 : 5;
                else
                    d = sf > 0 ? 6 : 7;
            }
            t.dir[f][to] = d;
        }
    return t;
}

constexpr LineTable kLine = MakeLineTable();
// dirOffset's first eight steps in square numbers, for walks along a line
// already known to stay on the board.
constexpr short kSquareStep[8] = {1, 8, -1, -8, 7, 9, -7, -9};

// Capture steps only: which attackers on the second square reach the first.
constexpr GeometryTable kAttack = MakeGeometryTable(false);

// The bit of the geometry tables each piece code of each colour needs, as
// the reply-capture scan reads them: a listed square found empty (a side
// without its king keeps a stale first entry) takes the empty code's two
// directions, the steps toward rank 1.
using NeedTable = unsigned char[3][8];
constexpr NeedTable kCaptureNeed = {
    {},
    {kBlackPawnBit, kWhitePawnBit, 1 << KNIGHT, 1 << BISHOP, 1 << ROOK, 1 << QUEEN, 1 << KING, 0},
    {kBlackPawnBit, kBlackPawnBit, 1 << KNIGHT, 1 << BISHOP, 1 << ROOK, 1 << QUEEN, 1 << KING, 0},
};
// As the attack map reads them: an empty square records code 0, which
// marks nothing.
constexpr NeedTable kMapNeed = {
    {},
    {0, kWhitePawnBit, 1 << KNIGHT, 1 << BISHOP, 1 << ROOK, 1 << QUEEN, 1 << KING, 0},
    {0, kBlackPawnBit, 1 << KNIGHT, 1 << BISHOP, 1 << ROOK, 1 << QUEEN, 1 << KING, 0},
};

// Whether the pieces listed for colour by could capture on square s now, by
// the rules of the reply-capture scan (need kCaptureNeed) or of the attack
// map (kMapNeed). Like both, it reads each listed square's piece whatever
// its colour; entry skip, a piece just captured, is left out.
bool SquareAttacked(short s, short by, const NeedTable& needs, int skip = -1) {
    // Every entry is looked up without a branch; the few that pass are then
    // taken in turn.
    const short* list = pieceList[by];
    const unsigned char* need = needs[by];
    unsigned hits = 0;
    for (int i = 0; i <= pieceCount[by]; ++i) {
        const short a = list[i];
        const bool hit = (kAttack.bits[s][a] & need[board[a] & 7]) != 0;
        hits |= static_cast<unsigned>(hit) << i;
    }
    if (skip >= 0) hits &= ~(1u << skip);
    for (; hits != 0; hits &= hits - 1) {
        const short a = list[std::countr_zero(hits)];
        const short p = board[a];
        if (!slides[p]) return true;
        const short step = kSquareStep[kLine.dir[a][s]];
        short x = a + step;
        while (x != s && board[x] == EMPTY) x += step;
        if (x == s) return true;
    }
    return false;
}

// The legality test answered without a capture list: play the move on the
// two arrays only and ask whether the mover's king is then attacked. An en
// passant capture rebuilds both lists, so it takes the full test.
bool KingExposed(short mover, MoveRecord move) {
    if (move.flags & FLAG_EP) return LeavesKingCapturable(mover, move) != 0;
    const short x = opponentOf[mover];
    const short f = move.from;
    const short t = move.to;
    const short fromPiece = board[f], fromColour = color[f], toPiece = board[t], toColour = color[t];
    // The capture drops the entry DropFromList would: pieceIndex of the
    // target, or the last one when that is past the end.
    const int skip = toPiece == EMPTY ? -1 : pieceIndex[t] < pieceCount[x] ? pieceIndex[t] : pieceCount[x];
    board[t] = fromPiece;
    color[t] = fromColour;
    board[f] = EMPTY;
    color[f] = NOCOLOR;
    const short kingSquare = fromPiece == KING ? t : pieceList[mover][0];
    const bool exposed =
        board[kingSquare] == KING && color[kingSquare] == mover && SquareAttacked(kingSquare, x, kCaptureNeed, skip);
    board[f] = fromPiece;
    color[f] = fromColour;
    board[t] = toPiece;
    color[t] = toColour;
    return exposed;
}

// Whether the piece on from may move to to by the generator's rules; the
// flags it would carry go to flags.
bool CanReach(short from, short to, short mover, unsigned short& flags) {
    const short p = board[from];
    const unsigned char need =
        p == PAWN ? (mover == WHITE ? kWhitePawnBit : kBlackPawnBit) : static_cast<unsigned char>(1 << p);
    if ((kReach.bits[to][from] & need) == 0) return false;
    flags = 0;
    if (p == PAWN) {
        const int step = mover == WHITE ? 8 : -8;
        bool ok;
        if (to % 8 != from % 8)
            ok = color[to] == opponentOf[mover] || to == epSquare;
        else if (to == from + step)
            ok = board[to] == EMPTY;
        else
            ok = board[from + step] == EMPTY && board[to] == EMPTY;
        if (!ok) return false;
        if (to / 8 == 0 || to / 8 == 7)
            flags = FLAG_PROMOTE;
        else if (to == epSquare)
            flags = FLAG_EP;
        return true;
    }
    if (color[to] == mover) return false;
    if (!slides[p]) return true;
    const int dr = to / 8 - from / 8;
    const int df = to % 8 - from % 8;
    const int step = (dr > 0 ? 8 : dr < 0 ? -8 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
    for (int s = from + step; s != to; s += step)
        if (board[s] != EMPTY) return false;
    return true;
}

// The castling test of the generator, with each attack map entry it reads
// answered by SquareAttacked, which follows the same rules.
bool CastlingAllowed(short mover, CastleSide side) {
    if (!CastlingRight(mover, side) || !CastlingPathClear(mover, side)) return false;
    const CastlingSquares c = CastlingSquaresOf(mover, side);
    const short x = opponentOf[mover];
    const short step = c.kingTo > c.kingFrom ? 1 : -1;
    for (short s = c.kingFrom;; s += step) {
        if (SquareAttacked(s, x, kMapNeed)) return false;
        if (s == c.kingTo) return true;
    }
}

bool CastlingExposesKing(short mover, CastleSide side) {
    MoveCastlingPieces(mover, side, false);
    const bool exposed = SquareAttacked(pieceList[mover][0], opponentOf[mover], kCaptureNeed);
    MoveCastlingPieces(mover, side, true);
    return exposed;
}

// Whether text, len bytes ending in the square to, equals one of the forms
// algbrGnu renders for from..to; decided from the squares and the board
// without rendering them.
bool NamesMove(const char* text, size_t len, short from, short to) {
    const char fromFile = static_cast<char>('a' + from % 8);
    const char fromRank = static_cast<char>('1' + from / 8);
    if (len == 4 && text[0] == fromFile && text[1] == fromRank) return true;
    const short p = board[from];
    if (p == PAWN) {
        if (from % 8 == to % 8) return len == 2;
        return text[0] == fromFile && (len == 3 || (len == 4 && text[1] == 'x'));
    }
    if (p < KNIGHT || p > KING || text[0] != " PNBRQK"[p]) return false;
    // Letter, origin, capture mark, target: end is where the origin stops.
    size_t end = len - 2;
    if (board[to] != EMPTY) {
        if (end < 2 || text[end - 1] != 'x') return false;
        --end;
    }
    switch (end) {
    case 1: return true;
    case 2: return text[1] == fromRank || text[1] == fromFile;
    case 3: return text[1] == fromFile && text[2] == fromRank;
    default: return false;
    }
}

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

}  // namespace

short MakeStringMove(char* text) {
    if (text == nullptr) return 0;
    short choice = 0;
    size_t len = 0;
    for (; text[len] != '\0'; ++len)
        if (text[len] == '=') {
            text[len] = '\0';
            choice = CharToPiece(text[len + 1]);
            break;
        }
    const short mover = sideToMove;

    int count = 0;
    bool tested = false;
    MoveRecord found{0, 0, 0};
    auto consider = [&](MoveRecord move, bool exposed) {
        tested = true;
        if (!exposed) {
            ++count;
            found = move;
        }
    };

    // Every form of an ordinary move ends in its target square, except the
    // pawn's two-file form ("ed"); castling has only its own six texts. So
    // the text alone says which candidates could match, and only those are
    // compared.
    if (len == 0) return 0;
    const char lead = text[0];
    if (lead == 'o' || lead == 'O' || lead == '0') {
        // "o-o" or "o-o-o" with one and the same character throughout.
        const bool pair = text[1] == '-' && text[2] == lead;
        const int side = pair && len == 3 ? 0 : pair && len == 5 && text[3] == '-' && text[4] == lead ? 1 : -1;
        if (side < 0) return 0;
        const CastleSide wing = side == 0 ? KING_SIDE : QUEEN_SIDE;
        if (CastlingAllowed(mover, wing))
            consider(wing == KING_SIDE ? MoveRecord{kCastleMark, 0, 0} : MoveRecord{0, kCastleMark, 0},
                     CastlingExposesKing(mover, wing));
    } else if (len >= 2 && IsFile(text[len - 2]) && IsRank(text[len - 1])) {
        const short target = static_cast<short>((text[len - 1] - '1') * 8 + (text[len - 2] - 'a'));
        auto tryFrom = [&](short from) {
            unsigned short flags;
            if (!CanReach(from, target, mover, flags) || !NamesMove(text, len, from, target)) return;
            const MoveRecord move{from, target, flags};
            consider(move, KingExposed(mover, move));
        };
        const short* list = pieceList[mover];
        if (IsFile(lead)) {
            // A file letter opens the pawn forms and the coordinate form, and
            // each names the squares its mover can have come from: at most two.
            // Taking them from the board gives the list's candidates only
            // while the list holds every square once, as it does under its king.
            const bool listIsSet = board[list[0]] == KING && color[list[0]] == mover;
            const short coordFrom =
                len == 4 && IsRank(text[1]) ? static_cast<short>((text[1] - '1') * 8 + (lead - 'a')) : -1;
            if (!listIsSet) {
                for (int i = 0; i <= pieceCount[mover]; ++i)
                    if (board[list[i]] == PAWN || list[i] == coordFrom) tryFrom(list[i]);
            } else {
                const short back = mover == WHITE ? -8 : 8;
                short froms[2] = {-1, -1};
                if (coordFrom >= 0) {
                    froms[0] = coordFrom;
                } else if (len == 2) {
                    froms[0] = target + back;
                    froms[1] = target + 2 * back;
                } else if (len == 3 || (len == 4 && text[1] == 'x')) {
                    const int shift = (lead - 'a') - target % 8;
                    if (shift == 1 || shift == -1) froms[0] = static_cast<short>(target + back + shift);
                }
                for (const short from : froms) {
                    if (from < 0 || from >= 64) continue;
                    const short i = pieceIndex[from];
                    if (i < 0 || i > pieceCount[mover] || list[i] != from) continue;
                    if (board[from] == PAWN || from == coordFrom) tryFrom(from);
                }
            }
        } else {
            // A capital opens only the forms of the piece with that letter.
            const short letterPiece = CharToPiece(lead);
            if (letterPiece <= PAWN || lead != " PNBRQK"[letterPiece]) return 0;
            // The pieces of that kind whose lines meet the target, found
            // without a branch per piece, then taken in list order.
            const unsigned char need = static_cast<unsigned char>(1 << letterPiece);
            unsigned hits = 0;
            for (int i = 0; i <= pieceCount[mover]; ++i) {
                const short a = list[i];
                const bool hit = (board[a] == letterPiece) & ((kReach.bits[target][a] & need) != 0);
                hits |= static_cast<unsigned>(hit) << i;
            }
            for (; hits != 0; hits &= hits - 1) tryFrom(list[std::countr_zero(hits)]);
        }
    } else if (len == 2 && IsFile(text[0]) && IsFile(text[1])) {
        const int shift = text[1] - text[0];
        if (shift != 1 && shift != -1) return 0;
        // The two-file form names every pawn capture from the one file to the other.
        const short rankStep = mover == WHITE ? 8 : -8;
        for (int i = 0; i <= pieceCount[mover]; ++i) {
            const short from = pieceList[mover][i];
            if (board[from] != PAWN || from % 8 != text[0] - 'a') continue;
            const int to = from + rankStep + shift;
            unsigned short flags;
            if (to < 0 || to >= 64 || !CanReach(from, static_cast<short>(to), mover, flags)) continue;
            const MoveRecord move{from, static_cast<short>(to), flags};
            consider(move, KingExposed(mover, move));
        }
    }

    if (count != 1) {
        // Each tested candidate was played and taken back, which clears it.
        if (tested) epSquare = -1;
        return 0;
    }
    PlayMove(found, choice);
    return 1;
}
