#include "engine/engine.h"

#include "engine/dsp.h"

#include <bit>
#include <cstring>

short board[64];
short color[64];

short sideToMove;
short opponent;
short epSquare;
short kingMoves[3];
short cornerMoves[4];
short pieceList[3][16];
short pieceCount[3];
short pieceIndex[64];
const short opponentOf[3] = {0, 2, 1};

short mailIndex[64];
short mailbox[144];
const short dirOffset[16] = {1, 12, -1, -12, 11, 13, -11, -13, 10, -10, 14, -14, 23, -23, 25, -25};
short firstDir[7] = {6, 4, 8, 4, 0, 0, 0};
short lastDir[7] = {7, 5, 15, 7, 3, 7, 7};
const short slides[7] = {0, 0, 0, 1, 1, 1, 0};
const short pawnCaptureDir[3] = {0, 4, 6};

MoveRecord moveList[kMoveListSize];
short attackMap[3][64];

namespace {

// The next free entry of moveList.
int listEnd = 0;

// The corner a square is, 0..3 for a1, h1, a8, h8, or -1.
int CornerOf(short square) {
    switch (square) {
    case 0: return 0;
    case 7: return 1;
    case 56: return 2;
    case 63: return 3;
    default: return -1;
    }
}

void CountCornerMove(short from, short to, short delta) {
    const int a = CornerOf(from);
    const int b = CornerOf(to);
    if (a >= 0) cornerMoves[a] += delta;
    if (b >= 0) cornerMoves[b] += delta;
}

bool IsCastle(MoveRecord move) { return move.from == kCastleMark || move.to == kCastleMark; }
CastleSide SideOf(MoveRecord move) { return move.from == kCastleMark ? KING_SIDE : QUEEN_SIDE; }

void SetPawnDirs(short colour) {
    firstDir[PAWN] = pawnCaptureDir[colour];
    lastDir[PAWN] = pawnCaptureDir[colour] + 1;
}

bool OnBoard(int cell) { return mailbox[cell] >= 0; }

// The frame tables and the start position's state, worked out once at
// compile time so that InitProgram and ResetGameState only copy them.
struct StartTables {
    short mailIndex[64];
    short mailbox[144];
    short board[64];
    short color[64];
    short pieceList[3][16];
    short pieceCount[3];
    short pieceIndex[64];
};

constexpr StartTables MakeStartTables() {
    StartTables t{};
    for (short r = 0; r < 8; ++r)
        for (short f = 0; f < 8; ++f) t.mailIndex[8 * r + f] = static_cast<short>(26 + 12 * r + f);
    for (short& cell : t.mailbox) cell = -1;
    for (short r = 0; r < 8; ++r)
        for (short f = 0; f < 8; ++f) t.mailbox[26 + 12 * r + f] = static_cast<short>(8 * r + f);
    const short backRank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
    for (short f = 0; f < 8; ++f) {
        t.board[f] = backRank[f];
        t.color[f] = WHITE;
        t.board[56 + f] = backRank[f];
        t.color[56 + f] = BLACK;
        t.board[8 + f] = PAWN;
        t.color[8 + f] = WHITE;
        t.board[48 + f] = PAWN;
        t.color[48 + f] = BLACK;
    }
    for (short s = 0; s < 64; ++s) {
        const short c = t.color[s];
        if (c == NOCOLOR) continue;
        t.pieceIndex[s] = t.board[s] == KING ? 0 : ++t.pieceCount[c];
        t.pieceList[c][t.pieceIndex[s]] = s;
    }
    return t;
}

constexpr StartTables kStart = MakeStartTables();

}  // namespace

// The tables are copied in whole on every call, so they are right afterwards
// whatever was written to them before.
void InitProgram() {
    std::memcpy(mailIndex, kStart.mailIndex, sizeof mailIndex);
    std::memcpy(mailbox, kStart.mailbox, sizeof mailbox);
    ResetGameState();
}

void PlacePiece(short square, short colour, short piece) {
    color[square] = colour;
    board[square] = piece;
}

void SetupStartPosition() {
    std::memcpy(board, kStart.board, sizeof board);
    std::memcpy(color, kStart.color, sizeof color);
}

// The piece lists are copied from the start position's rebuild: both lists
// in full and pieceIndex of the 32 occupied squares (the others keep whatever
// they held, as a rebuild leaves them).
void ResetGameState() {
    SetupStartPosition();
    epSquare = -1;
    kingMoves[WHITE] = kingMoves[BLACK] = 0;
    for (short& n : cornerMoves) n = 0;
    sideToMove = WHITE;
    opponent = BLACK;
    std::memcpy(pieceList[WHITE], kStart.pieceList[WHITE], sizeof pieceList[WHITE]);
    std::memcpy(pieceList[BLACK], kStart.pieceList[BLACK], sizeof pieceList[BLACK]);
    pieceCount[WHITE] = kStart.pieceCount[WHITE];
    pieceCount[BLACK] = kStart.pieceCount[BLACK];
    std::memcpy(pieceIndex, kStart.pieceIndex, 16 * sizeof(short));
    std::memcpy(pieceIndex + 48, kStart.pieceIndex + 48, 16 * sizeof(short));
}

void RebuildPieceLists() {
    pieceCount[WHITE] = pieceCount[BLACK] = 0;
    for (short s = 0; s < 64; ++s) {
        const short c = color[s];
        if (c != WHITE && c != BLACK) continue;
        if (board[s] == KING) {
            pieceIndex[s] = 0;
        } else {
            // More than fifteen men besides the king cannot arise from play;
            // a set-up that has them keeps the first fifteen.
            if (pieceCount[c] >= 15) continue;
            pieceIndex[s] = ++pieceCount[c];
        }
        pieceList[c][pieceIndex[s]] = s;
    }
}

void DropFromList(short colour, short square) {
    --pieceCount[colour];
    for (short i = pieceIndex[square]; i <= pieceCount[colour]; ++i) {
        pieceList[colour][i] = pieceList[colour][i + 1];
        pieceIndex[pieceList[colour][i]] = i;
    }
}

void AppendToList(short colour, short square) {
    ++pieceCount[colour];
    pieceList[colour][pieceCount[colour]] = square;
    pieceIndex[square] = pieceCount[colour];
}

void ComputeAttacks(short colour) {
    short* map = attackMap[colour];
    for (int s = 0; s < 64; ++s) map[s] = 0;
    SetPawnDirs(colour);
    for (int i = 0; i <= pieceCount[colour]; ++i) {
        const short sq = pieceList[colour][i];
        const short p = board[sq];
        const int m = mailIndex[sq];
        for (int d = firstDir[p]; d <= lastDir[p]; ++d) {
            int cell = m + dirOffset[d];
            while (OnBoard(cell)) {
                const short t = mailbox[cell];
                if (map[t] == 0 || map[t] > p) map[t] = p;
                if (!slides[p] || board[t] != EMPTY) break;
                cell += dirOffset[d];
            }
        }
    }
}

int GenerateMoves(short colour) {
    listEnd = 0;
    SetPawnDirs(colour);
    for (int i = 0; i <= pieceCount[colour]; ++i) GeneratePieceMoves(pieceList[colour][i], colour);
    if (kingMoves[colour] == 0) {
        if (Castling(colour, KING_SIDE, CASTLE_TEST)) moveList[listEnd++] = MoveRecord{kCastleMark, 0, 0};
        if (Castling(colour, QUEEN_SIDE, CASTLE_TEST)) moveList[listEnd++] = MoveRecord{0, kCastleMark, 0};
    }
    return listEnd;
}

void GeneratePieceMoves(short square, short colour) {
    const short p = board[square];
    const short x = opponentOf[colour];
    const int m = mailIndex[square];
    if (p == PAWN) {
        const short step = colour == WHITE ? 8 : -8;
        const short homeRank = colour == WHITE ? 1 : 6;
        const short one = square + step;
        // A pawn on its last rank cannot arise from play; it has no step.
        if (one >= 0 && one < 64 && board[one] == EMPTY) {
            AddMove(square, one);
            if (square / 8 == homeRank && board[one + step] == EMPTY) AddMove(square, one + step);
        }
        for (int d = pawnCaptureDir[colour]; d <= pawnCaptureDir[colour] + 1; ++d) {
            const short t = mailbox[m + dirOffset[d]];
            if (t >= 0 && (color[t] == x || t == epSquare)) AddMove(square, t);
        }
        return;
    }
    if (p < PAWN || p > KING) return;
    for (int d = firstDir[p]; d <= lastDir[p]; ++d) {
        int cell = m + dirOffset[d];
        if (slides[p]) {
            while (OnBoard(cell)) {
                const short t = mailbox[cell];
                if (color[t] == colour) break;
                AddMove(square, t);
                if (color[t] == x) break;
                cell += dirOffset[d];
            }
        } else {
            const short t = mailbox[cell];
            if (t >= 0 && color[t] != colour) AddMove(square, t);
        }
    }
}

void AddMove(short from, short to) {
    unsigned short flags = 0;
    if (board[from] == PAWN) {
        if (to / 8 == 0 || to / 8 == 7)
            flags = FLAG_PROMOTE;
        else if (to == epSquare)
            flags = FLAG_EP;
    }
    if (listEnd < kMoveListSize) moveList[listEnd++] = MoveRecord{from, to, flags};
}

short Castling(short colour, CastleSide side, CastleMode mode) {
    const short b = colour == WHITE ? 0 : 56;
    const short kingFrom = b + 4;
    const short kingTo = side == KING_SIDE ? b + 6 : b + 2;
    const short rookFrom = side == KING_SIDE ? b + 7 : b;
    const short rookTo = side == KING_SIDE ? b + 5 : b + 3;
    switch (mode) {
    case CASTLE_TEST: {
        if (board[kingFrom] != KING || color[kingFrom] != colour) return 0;
        // The rook must be the side's own and never have left, or been taken on, its corner.
        if (board[rookFrom] != ROOK || color[rookFrom] != colour || cornerMoves[CornerOf(rookFrom)] != 0) return 0;
        const short* enemy = attackMap[opponentOf[colour]];
        const short safe[3] = {kingFrom, rookTo, kingTo};
        for (short s : safe)
            if (enemy[s] != 0) return 0;
        if (board[rookTo] != EMPTY || board[kingTo] != EMPTY) return 0;
        if (side == QUEEN_SIDE && board[b + 1] != EMPTY) return 0;
        return 1;
    }
    case CASTLE_DO:
    case CASTLE_UNDO: {
        const bool forward = mode == CASTLE_DO;
        const short kf = forward ? kingFrom : kingTo;
        const short kt = forward ? kingTo : kingFrom;
        const short rf = forward ? rookFrom : rookTo;
        const short rt = forward ? rookTo : rookFrom;
        PlacePiece(kt, colour, KING);
        pieceIndex[kt] = 0;
        PlacePiece(kf, NOCOLOR, EMPTY);
        PlacePiece(rt, colour, ROOK);
        pieceIndex[rt] = pieceIndex[rf];
        PlacePiece(rf, NOCOLOR, EMPTY);
        pieceList[colour][0] = kt;
        pieceList[colour][pieceIndex[rt]] = rt;
        return 1;
    }
    }
    return 0;
}

Captured ApplyMove(short mover, MoveRecord move) {
    const short x = opponentOf[mover];
    epSquare = -1;
    if (IsCastle(move)) {
        Castling(mover, SideOf(move), CASTLE_DO);
        const short b = mover == WHITE ? 0 : 56;
        ++cornerMoves[CornerOf(SideOf(move) == KING_SIDE ? b + 7 : b)];
        return Captured{EMPTY, NOCOLOR};
    }
    const short f = move.from;
    const short t = move.to;
    const Captured captured{board[t], color[t]};
    if (board[t] != EMPTY) DropFromList(x, t);
    color[t] = color[f];
    board[t] = board[f];
    pieceIndex[t] = pieceIndex[f];
    pieceList[mover][pieceIndex[t]] = t;
    color[f] = NOCOLOR;
    board[f] = EMPTY;
    if (board[t] == PAWN && (t - f == 16 || f - t == 16)) epSquare = mover == WHITE ? f + 8 : f - 8;
    if (move.flags & FLAG_PROMOTE) board[t] = QUEEN;
    if (board[t] == KING) ++kingMoves[mover];
    CountCornerMove(f, t, 1);
    if (move.flags & FLAG_EP) TakeEnPassant(x, f, t, EP_REMOVE);
    return captured;
}

void RetractMove(short mover, MoveRecord move, Captured captured) {
    const short x = opponentOf[mover];
    epSquare = -1;
    if (IsCastle(move)) {
        Castling(mover, SideOf(move), CASTLE_UNDO);
        const short b = mover == WHITE ? 0 : 56;
        --cornerMoves[CornerOf(SideOf(move) == KING_SIDE ? b + 7 : b)];
        return;
    }
    const short f = move.from;
    const short t = move.to;
    color[f] = color[t];
    board[f] = board[t];
    pieceIndex[f] = pieceIndex[t];
    pieceList[mover][pieceIndex[f]] = f;
    color[t] = captured.colour;
    board[t] = captured.piece;
    if (captured.colour != NOCOLOR) AppendToList(captured.colour, t);
    if (move.flags & FLAG_PROMOTE) board[f] = PAWN;
    if (board[f] == KING) --kingMoves[mover];
    CountCornerMove(f, t, -1);
    if (move.flags & FLAG_EP) TakeEnPassant(x, f, t, EP_RESTORE);
}

void TakeEnPassant(short victim, short from, short to, EnPassantMode mode) {
    const short s = to > from ? to - 8 : to + 8;
    if (mode == EP_REMOVE)
        PlacePiece(s, NOCOLOR, EMPTY);
    else
        PlacePiece(s, victim, PAWN);
    RebuildPieceLists();
}

void GenerateCaptures(short capturer, short victim) {
    SetPawnDirs(capturer);
    for (int i = 0; i <= pieceCount[capturer]; ++i) {
        const short sq = pieceList[capturer][i];
        const short p = board[sq];
        const int m = mailIndex[sq];
        for (int d = firstDir[p]; d <= lastDir[p]; ++d) {
            int cell = m + dirOffset[d];
            while (OnBoard(cell)) {
                const short t = mailbox[cell];
                if (board[t] != EMPTY) {
                    if (color[t] == victim && listEnd < kMoveListSize) moveList[listEnd++] = MoveRecord{sq, t, 0};
                    break;
                }
                if (!slides[p]) break;
                cell += dirOffset[d];
            }
        }
    }
}

short LeavesKingCapturable(short mover, MoveRecord move) {
    const int candidates = listEnd;
    const Captured captured = ApplyMove(mover, move);
    GenerateCaptures(opponentOf[mover], mover);
    short yes = 0;
    for (int i = candidates; i < listEnd; ++i) {
        const short t = moveList[i].to;
        if (board[t] == KING && color[t] == mover) {
            yes = 1;
            break;
        }
    }
    listEnd = candidates;
    RetractMove(mover, move, captured);
    return yes;
}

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
    const short b = mover == WHITE ? 0 : 56;
    const short kingTo = side == KING_SIDE ? b + 6 : b + 2;
    const short rookFrom = side == KING_SIDE ? b + 7 : b;
    const short rookTo = side == KING_SIDE ? b + 5 : b + 3;
    if (board[b + 4] != KING || color[b + 4] != mover) return false;
    if (board[rookFrom] != ROOK || color[rookFrom] != mover || cornerMoves[CornerOf(rookFrom)] != 0) return false;
    if (board[rookTo] != EMPTY || board[kingTo] != EMPTY || (side == QUEEN_SIDE && board[b + 1] != EMPTY)) return false;
    const short x = opponentOf[mover];
    return !SquareAttacked(b + 4, x, kMapNeed) && !SquareAttacked(rookTo, x, kMapNeed) &&
           !SquareAttacked(kingTo, x, kMapNeed);
}

bool CastlingExposesKing(short mover, CastleSide side) {
    Castling(mover, side, CASTLE_DO);
    const bool exposed = SquareAttacked(pieceList[mover][0], opponentOf[mover], kCaptureNeed);
    Castling(mover, side, CASTLE_UNDO);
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
        if (side < 0 || kingMoves[mover] != 0) return 0;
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
    ApplyMove(mover, found);
    if ((found.flags & FLAG_PROMOTE) && choice >= KNIGHT && choice <= QUEEN) board[found.to] = choice;
    sideToMove = opponentOf[sideToMove];
    opponent = opponentOf[opponent];
    return 1;
}
