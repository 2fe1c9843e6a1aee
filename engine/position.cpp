#include "engine/position.h"

#include <cstring>

short board[64];
short color[64];
Bitboard colourBits[3];
Bitboard pieceBits[7];

short sideToMove;
short opponent;
short epSquare;
short playedEpSquare;
unsigned halfmoveClock;
unsigned fullmoveNumber;
int kingMoves[3];
int rookMoves[4];
short castlingRook[4];
signed char rightOfSquare[64];
short castlingKing[3];
bool chess960;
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

namespace {

void CountRookMove(short from, short to, int delta) {
    const int a = rightOfSquare[from];
    const int b = rightOfSquare[to];
    if (a >= 0) rookMoves[a] += delta;
    if (b >= 0) rookMoves[b] += delta;
}

// Castling spends both rights of its side: a Chess960 king may stand where
// it started afterwards.
void CountCastling(short mover, int delta) {
    rookMoves[RightIndex(mover, KING_SIDE)] += delta;
    rookMoves[RightIndex(mover, QUEEN_SIDE)] += delta;
}

bool IsCastle(MoveRecord move) { return move.from == kCastleMark || move.to == kCastleMark; }
CastleSide SideOf(MoveRecord move) { return move.from == kCastleMark ? KING_SIDE : QUEEN_SIDE; }

// The frame tables and the start position's state, worked out once at
// compile time so that InitProgram and ResetGameState only copy them.
struct StartTables {
    short mailIndex[64];
    short mailbox[144];
    short board[64];
    short color[64];
    Bitboard colourBits[3];
    Bitboard pieceBits[7];
    short pieceList[3][16];
    short pieceCount[3];
    short pieceIndex[64];
    signed char rightOfSquare[64];
};

constexpr short kCorners[4] = {0, 7, 56, 63};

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
        t.colourBits[t.color[s]] |= SquareBit(s);
        t.pieceBits[t.board[s]] |= SquareBit(s);
    }
    for (short s = 0; s < 64; ++s) {
        const short c = t.color[s];
        if (c == NOCOLOR) continue;
        t.pieceIndex[s] = t.board[s] == KING ? 0 : ++t.pieceCount[c];
        t.pieceList[c][t.pieceIndex[s]] = s;
    }
    for (signed char& r : t.rightOfSquare) r = -1;
    for (signed char r = 0; r < 4; ++r) t.rightOfSquare[kCorners[r]] = r;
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
    const Bitboard bit = SquareBit(square);
    colourBits[color[square]] &= ~bit;
    pieceBits[board[square]] &= ~bit;
    color[square] = colour;
    board[square] = piece;
    colourBits[colour] |= bit;
    pieceBits[piece] |= bit;
}

void SetupStartPosition() {
    std::memcpy(board, kStart.board, sizeof board);
    std::memcpy(color, kStart.color, sizeof color);
    std::memcpy(colourBits, kStart.colourBits, sizeof colourBits);
    std::memcpy(pieceBits, kStart.pieceBits, sizeof pieceBits);
}

// The piece lists are copied from the start position's rebuild: both lists
// in full and pieceIndex of the 32 occupied squares (the others keep whatever
// they held, as a rebuild leaves them).
void ResetGameState() {
    SetupStartPosition();
    epSquare = -1;
    playedEpSquare = -1;
    halfmoveClock = 0;
    fullmoveNumber = 1;
    kingMoves[WHITE] = kingMoves[BLACK] = 0;
    for (int& n : rookMoves) n = 0;
    std::memcpy(castlingRook, kCorners, sizeof castlingRook);
    std::memcpy(rightOfSquare, kStart.rightOfSquare, sizeof rightOfSquare);
    castlingKing[WHITE] = 4;
    castlingKing[BLACK] = 60;
    chess960 = false;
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

// The last entry fills the gap: the order of a list means nothing but
// that the king comes first, and a king is never captured in play.
void DropFromList(short colour, short square) {
    const short i = pieceIndex[square];
    const short last = pieceList[colour][pieceCount[colour]--];
    pieceList[colour][i] = last;
    pieceIndex[last] = i;
}

void AppendToList(short colour, short square) {
    ++pieceCount[colour];
    pieceList[colour][pieceCount[colour]] = square;
    pieceIndex[square] = pieceCount[colour];
}

bool CastlingRight(short colour, CastleSide side) {
    const CastlingSquares c = CastlingSquaresOf(colour, side);
    return kingMoves[colour] == 0 && board[c.kingFrom] == KING && color[c.kingFrom] == colour &&
           board[c.rookFrom] == ROOK && color[c.rookFrom] == colour && rookMoves[RightIndex(colour, side)] == 0;
}

bool CastlingPathClear(short colour, CastleSide side) {
    const CastlingSquares c = CastlingSquaresOf(colour, side);
    auto clear = [&c](short from, short to) {
        const short lo = from < to ? from : to;
        const short hi = from < to ? to : from;
        for (short s = lo; s <= hi; ++s)
            if (board[s] != EMPTY && s != c.kingFrom && s != c.rookFrom) return false;
        return true;
    };
    return clear(c.kingFrom, c.kingTo) && clear(c.rookFrom, c.rookTo);
}

void MoveCastlingPieces(short colour, CastleSide side, bool undo) {
    const CastlingSquares c = CastlingSquaresOf(colour, side);
    const short kf = undo ? c.kingTo : c.kingFrom;
    const short kt = undo ? c.kingFrom : c.kingTo;
    const short rf = undo ? c.rookTo : c.rookFrom;
    const short rt = undo ? c.rookFrom : c.rookTo;
    // Both leave before either lands, as king and rook may swap squares.
    const short rookEntry = pieceIndex[rf];
    PlacePiece(kf, NOCOLOR, EMPTY);
    PlacePiece(rf, NOCOLOR, EMPTY);
    PlacePiece(kt, colour, KING);
    PlacePiece(rt, colour, ROOK);
    pieceIndex[kt] = 0;
    pieceIndex[rt] = rookEntry;
    pieceList[colour][0] = kt;
    pieceList[colour][rookEntry] = rt;
}

void SetCastlingRooks(const short rooks[4], bool isChess960) {
    chess960 = isChess960;
    for (short colour = WHITE; colour <= BLACK; ++colour) {
        const short b = colour == WHITE ? 0 : 56;
        castlingKing[colour] = static_cast<short>(b + 4);
        for (short s = b; s < b + 8; ++s)
            if (board[s] == KING && color[s] == colour) castlingKing[colour] = s;
        kingMoves[colour] = 0;
    }
    for (signed char& r : rightOfSquare) r = -1;
    for (int r = 0; r < 4; ++r) {
        const bool has = rooks[r] >= 0 && rooks[r] < 64;
        castlingRook[r] = has ? rooks[r] : kCorners[r];
        rookMoves[r] = has ? 0 : 1;
    }
    // A right without a rook keeps its corner; a right with one is marked
    // last, so no such corner takes a square a rook stands on.
    for (int r = 0; r < 4; ++r)
        if (rookMoves[r] != 0) rightOfSquare[castlingRook[r]] = static_cast<signed char>(r);
    for (int r = 0; r < 4; ++r)
        if (rookMoves[r] == 0) rightOfSquare[castlingRook[r]] = static_cast<signed char>(r);
}

namespace {

// An ordinary move, castling aside: ApplyMove's body, which PlayMove
// inlines, as the call between them cost the replay a few per cent.
inline Captured MoveMan(short mover, MoveRecord move) {
    const short f = move.from;
    const short t = move.to;
    const short piece = board[f];
    const short colour = color[f];
    const short placed = (move.flags & FLAG_PROMOTE) ? short{QUEEN} : piece;
    const Captured captured{board[t], color[t]};
    if (captured.piece != EMPTY) DropFromList(opponentOf[mover], t);
    // Each square stands in one set of each kind, so the sets change by
    // toggling: t leaves the captured man's sets (or the empty squares')
    // for the mover's, f leaves the mover's for the empty squares'.
    const Bitboard bf = SquareBit(f), bt = SquareBit(t);
    colourBits[captured.colour] ^= bt;
    colourBits[colour] ^= bf | bt;
    colourBits[NOCOLOR] ^= bf;
    pieceBits[captured.piece] ^= bt;
    pieceBits[piece] ^= bf;
    pieceBits[placed] ^= bt;
    pieceBits[EMPTY] ^= bf;
    board[t] = placed;
    color[t] = colour;
    board[f] = EMPTY;
    color[f] = NOCOLOR;
    const short entry = pieceIndex[f];
    pieceIndex[t] = entry;
    pieceList[mover][entry] = t;
    const bool twoSteps = (piece == PAWN) & ((t - f == 16) | (f - t == 16));
    epSquare = twoSteps ? static_cast<short>((f + t) / 2) : short{-1};
    if (placed == KING) ++kingMoves[mover];
    CountRookMove(f, t, 1);
    if (move.flags & FLAG_EP) TakeEnPassant(opponentOf[mover], f, t, EP_REMOVE);
    return captured;
}

inline Captured Apply(short mover, MoveRecord move) {
    if (IsCastle(move)) {
        epSquare = -1;
        MoveCastlingPieces(mover, SideOf(move), false);
        CountCastling(mover, 1);
        return Captured{EMPTY, NOCOLOR};
    }
    return MoveMan(mover, move);
}

}  // namespace

Captured ApplyMove(short mover, MoveRecord move) { return Apply(mover, move); }

void RetractMove(short mover, MoveRecord move, Captured captured) {
    const short x = opponentOf[mover];
    epSquare = -1;
    if (IsCastle(move)) {
        MoveCastlingPieces(mover, SideOf(move), true);
        CountCastling(mover, -1);
        return;
    }
    const short f = move.from;
    const short t = move.to;
    const short piece = (move.flags & FLAG_PROMOTE) ? short{PAWN} : board[t];
    PlacePiece(f, color[t], piece);
    pieceIndex[f] = pieceIndex[t];
    pieceList[mover][pieceIndex[f]] = f;
    PlacePiece(t, captured.colour, captured.piece);
    if (captured.colour != NOCOLOR) AppendToList(captured.colour, t);
    if (piece == KING) --kingMoves[mover];
    CountRookMove(f, t, -1);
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

void PlayMove(short from, short to, unsigned short flags, short choice) {
    const MoveRecord move{from, to, flags};
    const short mover = sideToMove;
    // A capture or a pawn move starts the clock again; en passant is both.
    // Either comes every few moves at random, so the test is no branch.
    unsigned keep = 1;
    if (!IsCastle(move)) keep = (board[move.from] != PAWN) & (board[move.to] == EMPTY);
    Apply(mover, move);
    if ((move.flags & FLAG_PROMOTE) && choice >= KNIGHT && choice <= QUEEN) PlacePiece(move.to, color[move.to], choice);
    halfmoveClock = (halfmoveClock + 1) & (0u - keep);
    fullmoveNumber += mover == BLACK;
    playedEpSquare = epSquare;
    sideToMove = opponentOf[sideToMove];
    opponent = opponentOf[opponent];
}
