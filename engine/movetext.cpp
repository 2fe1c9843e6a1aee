// Move text resolution, the live path. MakeStringMove reads from the text
// which moves it could name, finds them by looking up the sets of squares
// beside the board, and tests only those, where the rule renders every
// generated move in every form, compares, and tests each match by
// generating every reply capture. Its answers and the positions it leaves
// must be exactly the rule's: the Differential tests
// (tests/engine/differential_tests.cpp) hold it to the rule of
// generate.cpp (ResolveByRule) on every position of real games and of odd
// set-ups, text by text.
#include "engine/movetext.h"

#include "engine/dsp.h"
#include "engine/generate.h"
#include "engine/position.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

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

constexpr GeometryTable MakeGeometryTable() {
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
                if ((df == 0 && (dr == 1 || (dr == 2 && f / 8 == 1))) || (dr == 1 && adf == 1)) b |= kWhitePawnBit;
                if ((df == 0 && (dr == -1 || (dr == -2 && f / 8 == 6))) || (dr == -1 && adf == 1)) b |= kBlackPawnBit;
            }
            t.bits[to][f] = b;
        }
    return t;
}

// Every move the generator could make from the second square to the first.
constexpr GeometryTable kReach = MakeGeometryTable();

// Line directions by square pair: the index into dirOffset of the step from
// the first square toward the second along a rank, file or diagonal, or
// kNoLine. In square numbers these steps are 1, 8, -1, -8, 7, 9, -7, -9.
constexpr signed char kNoLine = 8;

struct LineTable {
    signed char dir[64][64];
};

constexpr LineTable MakeLineTable() {
    LineTable t{};
    for (int f = 0; f < 64; ++f)
        for (int to = 0; to < 64; ++to) {
            const int dr = to / 8 - f / 8, df = to % 8 - f % 8;
            const int adr = dr < 0 ? -dr : dr, adf = df < 0 ? -df : df;
            signed char d = kNoLine;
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

// Attack sets by square, as bit sets: where a man of each kind but the pawn
// on the square reaches on an empty board, where a pawn of each colour on
// it takes, and every square beyond it in each direction of kLine up to the
// edge (none for kNoLine).
struct AttackTable {
    Bitboard reach[7][64];
    Bitboard pawnTakes[3][64];
    Bitboard ray[64][kNoLine + 1];
};

constexpr AttackTable MakeAttackTable() {
    AttackTable t{};
    const int fileStep[8] = {1, 0, -1, 0, -1, 1, 1, -1};
    const int rankStep[8] = {0, 1, 0, -1, 1, 1, -1, -1};
    for (int s = 0; s < 64; ++s) {
        const int r = s / 8, f = s % 8;
        auto at = [](int rank, int file) {
            return rank >= 0 && rank < 8 && file >= 0 && file < 8 ? SquareBit(8 * rank + file) : Bitboard{0};
        };
        for (int d = 0; d < 8; ++d) {
            t.reach[KING][s] |= at(r + rankStep[d], f + fileStep[d]);
            for (int k = 1; k < 8; ++k) t.ray[s][d] |= at(r + k * rankStep[d], f + k * fileStep[d]);
            t.reach[d < 4 ? ROOK : BISHOP][s] |= t.ray[s][d];
        }
        t.reach[QUEEN][s] = t.reach[ROOK][s] | t.reach[BISHOP][s];
        const int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        for (const auto& j : jumps) t.reach[KNIGHT][s] |= at(r + j[0], f + j[1]);
        t.pawnTakes[WHITE][s] = at(r + 1, f - 1) | at(r + 1, f + 1);
        t.pawnTakes[BLACK][s] = at(r - 1, f - 1) | at(r - 1, f + 1);
    }
    return t;
}

constexpr AttackTable kAttacks = MakeAttackTable();

// The squares strictly between a and b on the line they share; none when
// they share none.
Bitboard Between(short a, short b) {
    const int d = kLine.dir[a][b];
    return kAttacks.ray[a][d] & ~kAttacks.ray[b][d] & ~SquareBit(b);
}

// Whether the men of colour by, but for those on the squares of gone,
// attack square s while the squares of occupied hold the men that block.
// As the rule's reply captures and attack map count it: pawns by their
// captures, sliders up to the first man in their way.
bool Attacked(const Position& pos, short s, short by, Bitboard occupied, Bitboard gone) {
    const Bitboard theirs = pos.colourBits[by] & ~gone;
    const Bitboard steppers = (kAttacks.reach[KNIGHT][s] & pos.pieceBits[KNIGHT]) |
                              (kAttacks.reach[KING][s] & pos.pieceBits[KING]) |
                              (kAttacks.pawnTakes[opponentOf[by]][s] & pos.pieceBits[PAWN]);
    if ((steppers & theirs) != 0) return true;
    const Bitboard queens = pos.pieceBits[QUEEN];
    Bitboard sliders = ((kAttacks.reach[ROOK][s] & (pos.pieceBits[ROOK] | queens)) |
                        (kAttacks.reach[BISHOP][s] & (pos.pieceBits[BISHOP] | queens))) &
                       theirs;
    for (; sliders != 0; sliders &= sliders - 1)
        if ((Between(s, static_cast<short>(std::countr_zero(sliders))) & occupied) == 0) return true;
    return false;
}

Bitboard Occupied(const Position& pos) { return ~pos.colourBits[NOCOLOR]; }

// std::popcount without the POPCNT instruction, which the plain x86-64
// target lacks, is a library call; this is a few instructions inline.
int CountSquares(Bitboard b) {
    b -= (b >> 1) & 0x5555555555555555;
    b = (b & 0x3333333333333333) + ((b >> 2) & 0x3333333333333333);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0f;
    return static_cast<int>((b * 0x0101010101010101) >> 56);
}

// Whether each side has one king, listed first, and a list that holds all
// its men: every position play reaches, and the only ones where the sets
// of squares say what the rule reads from the lists. Set-ups no game
// reaches (no king, two kings, more men than a list holds) go to the rule.
bool ListsHoldTheBoard(const Position& pos) {
    for (short c = WHITE; c <= BLACK; ++c)
        if ((pos.pieceBits[KING] & pos.colourBits[c]) != SquareBit(pos.pieceList[c][0])) return false;
    return CountSquares(Occupied(pos)) == pos.pieceCount[WHITE] + pos.pieceCount[BLACK] + 2;
}

// En passant takes a second man, so it takes the rule's test. Kept out of
// line: the generator's move list on the stack would keep its caller from
// being inlined.
[[gnu::noinline]] bool EnPassantLeavesKingCapturable(Position& pos, short mover, MoveRecord move) {
    return Generator(pos).LeavesKingCapturable(mover, move) != 0;
}

// The rule's legality test, which plays the move and generates every reply
// capture, answered from the sets: is the mover's king attacked once the
// move is made?
bool LeavesKingAttacked(Position& pos, short mover, MoveRecord move) {
    if (move.flags & FLAG_EP) return EnPassantLeavesKingCapturable(pos, mover, move);
    const short king = pos.board[move.from] == KING ? move.to : pos.pieceList[mover][0];
    const Bitboard occupied = (Occupied(pos) & ~SquareBit(move.from)) | SquareBit(move.to);
    return Attacked(pos, king, opponentOf[mover], occupied, SquareBit(move.to));
}

// Whether the piece on from may move to to by the generator's rules; the
// flags it would carry go to flags. Inlined where it is asked, as every
// pawn move asks it: the call cost more than the pawn's test.
[[gnu::always_inline]] inline bool CanReach(const Position& pos, short from, short to, short mover,
                                            unsigned short& flags) {
    const short p = pos.board[from];
    const unsigned char need =
        p == PAWN ? (mover == WHITE ? kWhitePawnBit : kBlackPawnBit) : static_cast<unsigned char>(1 << p);
    if ((kReach.bits[to][from] & need) == 0) return false;
    flags = 0;
    if (p == PAWN) {
        const int step = mover == WHITE ? 8 : -8;
        bool ok;
        if (to % 8 != from % 8)
            ok = pos.color[to] == opponentOf[mover] || to == pos.epSquare;
        else if (to == from + step)
            ok = pos.board[to] == EMPTY;
        else
            ok = pos.board[from + step] == EMPTY && pos.board[to] == EMPTY;
        if (!ok) return false;
        if (to / 8 == 0 || to / 8 == 7)
            flags = FLAG_PROMOTE;
        else if (to == pos.epSquare)
            flags = FLAG_EP;
        return true;
    }
    if (pos.color[to] == mover) return false;
    return !slides[p] || (Between(from, to) & Occupied(pos)) == 0;
}

// The castling test of the generator, with each attack map entry it reads
// answered from the sets. This and the next are kept out of line, as
// castling comes once a game at most: inlined, they cost the resolver's
// ordinary moves registers, and those paid for it more than castling gains.
[[gnu::noinline]] bool CastlingAllowed(const Position& pos, short mover, CastleSide side) {
    if (!CastlingRight(pos, mover, side) || !CastlingPathClear(pos, mover, side)) return false;
    const CastlingSquares c = CastlingSquaresOf(pos, mover, side);
    const short x = opponentOf[mover];
    const Bitboard occupied = Occupied(pos);
    const short step = c.kingTo > c.kingFrom ? 1 : -1;
    for (short s = c.kingFrom;; s += step) {
        if (Attacked(pos, s, x, occupied, 0)) return false;
        if (s == c.kingTo) return true;
    }
}

// The rule's legality test of castling: the king attacked where it lands,
// once king and rook stand on their new squares.
[[gnu::noinline]] bool CastlingExposesKing(const Position& pos, short mover, CastleSide side) {
    const CastlingSquares c = CastlingSquaresOf(pos, mover, side);
    const Bitboard occupied =
        (Occupied(pos) & ~SquareBit(c.kingFrom) & ~SquareBit(c.rookFrom)) | SquareBit(c.kingTo) | SquareBit(c.rookTo);
    return Attacked(pos, c.kingTo, opponentOf[mover], occupied, 0);
}

// The men of kind piece (not the pawn) of colour mover that may move to
// target by the generator's rules: the target must not hold one of mover's
// men, and the way there must be clear, which it always is for a knight or
// a king. Every kind takes the same steps, without a branch to mispredict.
Bitboard Origins(const Position& pos, short piece, short mover, short target) {
    if (pos.color[target] == mover) return 0;
    const Bitboard occupied = Occupied(pos);
    Bitboard origins = 0;
    for (Bitboard b = pos.colourBits[mover] & pos.pieceBits[piece] & kAttacks.reach[piece][target]; b != 0;
         b &= b - 1) {
        const short a = static_cast<short>(std::countr_zero(b));
        if ((Between(a, target) & occupied) == 0) origins |= SquareBit(a);
    }
    return origins;
}

// Whether the origin part of a piece move's text (between its letter and
// its capture mark or target) names from as algbrGnu renders it: not at
// all, by file or rank, or by both.
bool NamesOrigin(const char* origin, size_t length, short from) {
    const char fromFile = static_cast<char>('a' + from % 8);
    const char fromRank = static_cast<char>('1' + from / 8);
    switch (length) {
    case 0: return true;
    case 1: return origin[0] == fromRank || origin[0] == fromFile;
    case 2: return origin[0] == fromFile && origin[1] == fromRank;
    default: return false;
    }
}

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

// For each byte: the piece whose letter may open a move text, else 0; and
// whether it ends what MakeStringMove reads, as the terminator and "=" do.
struct LetterTable {
    short piece[256] = {};
    bool ends[256] = {};
    constexpr LetterTable() {
        for (short p = KNIGHT; p <= KING; ++p) piece[static_cast<unsigned char>(" PNBRQK"[p])] = p;
        ends[0] = ends[static_cast<unsigned char>('=')] = true;
    }
};
constexpr LetterTable kLetters;

}  // namespace

short MakeStringMove(Position& pos, char* text) {
    if (text == nullptr) return 0;
    short choice = 0;
    size_t len = 0;
    while (!kLetters.ends[static_cast<unsigned char>(text[len])]) ++len;
    if (text[len] == '=') {
        text[len] = '\0';
        choice = CharToPiece(text[len + 1]);
    }
    return PlayMoveText(pos, text, len, choice);
}

namespace {

// The rule compares whole texts, and none of its forms is longer than six
// bytes. Kept out of line: inlined, it had every move save and restore
// registers for the rare position that goes this way.
[[gnu::noinline]] short PlayMoveTextOffTheLists(Position& pos, const char* text, size_t len, short choice) {
    char whole[8];
    if (len >= sizeof whole) return 0;
    std::memcpy(whole, text, len);
    whole[len] = '\0';
    return PlayMoveTextByRule(pos, whole, choice);
}

}  // namespace

short PlayMoveText(Position& pos, const char* text, size_t len, short choice) {
    if (!ListsHoldTheBoard(pos)) return PlayMoveTextOffTheLists(pos, text, len, choice);
    return PlayMoveTextInPlay(pos, text, len, choice);
}

short PlayMoveTextInPlay(Position& pos, const char* text, size_t len, short choice) {
    assert(ListsHoldTheBoard(pos));
    const short mover = pos.sideToMove;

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
    // compared. The forms cannot be taken for each other, so the most
    // frequent are looked for first.
    if (len < 2) return 0;
    const char lead = text[0];
    if (IsFile(text[len - 2]) && IsRank(text[len - 1])) {
        const short target = static_cast<short>((text[len - 1] - '1') * 8 + (text[len - 2] - 'a'));
        if (const short letterPiece = kLetters.piece[static_cast<unsigned char>(lead)]) {
            // A capital opens only the forms of the piece with that letter:
            // letter, origin, capture mark when the target holds a man, target.
            size_t originEnd = len - 2;
            if (pos.board[target] != EMPTY) {
                if (originEnd < 2 || text[originEnd - 1] != 'x') return 0;
                --originEnd;
            }
            for (Bitboard b = Origins(pos, letterPiece, mover, target); b != 0; b &= b - 1) {
                const short from = static_cast<short>(std::countr_zero(b));
                if (!NamesOrigin(text + 1, originEnd - 1, from)) continue;
                const MoveRecord move{from, target, 0};
                consider(move, LeavesKingAttacked(pos, mover, move));
            }
        } else if (IsFile(lead)) {
            // A file letter opens the pawn forms and the coordinate form, and
            // each names the squares its mover can have come from: at most
            // two. Its text then names the move in every case the generator
            // allows, so only that is asked.
            const short coordFrom =
                len == 4 && IsRank(text[1]) ? static_cast<short>((text[1] - '1') * 8 + (lead - 'a')) : -1;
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
                if (from < 0 || from >= 64 || pos.color[from] != mover) continue;
                if (pos.board[from] != PAWN && from != coordFrom) continue;
                unsigned short flags;
                if (!CanReach(pos, from, target, mover, flags)) continue;
                const MoveRecord move{from, target, flags};
                consider(move, LeavesKingAttacked(pos, mover, move));
            }
        } else {
            return 0;
        }
    } else if (lead == 'o' || lead == 'O' || lead == '0') {
        // "o-o" or "o-o-o" with one and the same character throughout.
        const bool pair = text[1] == '-' && text[2] == lead;
        const int side = pair && len == 3 ? 0 : pair && len == 5 && text[3] == '-' && text[4] == lead ? 1 : -1;
        if (side < 0) return 0;
        const CastleSide wing = side == 0 ? KING_SIDE : QUEEN_SIDE;
        if (CastlingAllowed(pos, mover, wing))
            consider(wing == KING_SIDE ? MoveRecord{kCastleMark, 0, 0} : MoveRecord{0, kCastleMark, 0},
                     CastlingExposesKing(pos, mover, wing));
    } else if (len == 2 && IsFile(text[0]) && IsFile(text[1])) {
        const int shift = text[1] - text[0];
        if (shift != 1 && shift != -1) return 0;
        // The two-file form names every pawn capture from the one file to the other.
        const short rankStep = mover == WHITE ? 8 : -8;
        const Bitboard onFile = Bitboard{0x0101010101010101} << (text[0] - 'a');
        for (Bitboard b = pos.colourBits[mover] & pos.pieceBits[PAWN] & onFile; b != 0; b &= b - 1) {
            const short from = static_cast<short>(std::countr_zero(b));
            const int to = from + rankStep + shift;
            unsigned short flags;
            if (to < 0 || to >= 64 || !CanReach(pos, from, static_cast<short>(to), mover, flags)) continue;
            const MoveRecord move{from, static_cast<short>(to), flags};
            consider(move, LeavesKingAttacked(pos, mover, move));
        }
    }

    if (count != 1) {
        // The rule plays each candidate it tests and takes it back, which
        // clears this.
        if (tested) pos.epSquare = -1;
        return 0;
    }
    PlayMove(pos, found, choice);
    return 1;
}

bool SideToMoveInCheck(const Position& pos) {
    const short side = pos.sideToMove;
    if (side != WHITE && side != BLACK) return false;
    for (Bitboard kings = pos.pieceBits[KING] & pos.colourBits[side]; kings != 0; kings &= kings - 1)
        if (Attacked(pos, static_cast<short>(std::countr_zero(kings)), opponentOf[side], Occupied(pos), 0)) return true;
    return false;
}
