#include "engine/position.h"

#include <cstring>

namespace {

void CountRookMove(Position& pos, short from, short to, int delta) {
    const int a = pos.rightOfSquare[from];
    const int b = pos.rightOfSquare[to];
    if (a >= 0) pos.rookMoves[a] += delta;
    if (b >= 0) pos.rookMoves[b] += delta;
}

// Castling spends both rights of its side: a Chess960 king may stand where
// it started afterwards.
void CountCastling(Position& pos, short mover, int delta) {
    pos.rookMoves[RightIndex(mover, KING_SIDE)] += delta;
    pos.rookMoves[RightIndex(mover, QUEEN_SIDE)] += delta;
}

bool IsCastle(MoveRecord move) { return move.from == kCastleMark || move.to == kCastleMark; }
CastleSide SideOf(MoveRecord move) { return move.from == kCastleMark ? KING_SIDE : QUEEN_SIDE; }

// The start position's state, worked out once at compile time so that
// InitProgram and ResetGameState only copy it.
struct StartTables {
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

// Zeroed first, so that the entries InitProgram leaves alone, which
// nothing reads (those of NOCOLOR, pieceIndex of the empty squares), hold
// no garbage.
Position::Position()
    : colourBits{},
      pieceBits{},
      board{},
      color{},
      pieceList{},
      pieceCount{},
      pieceIndex{},
      kingMoves{},
      rookMoves{},
      rightOfSquare{},
      castlingRook{},
      castlingKing{} {
    InitProgram(*this);
}

void InitProgram(Position& pos) { ResetGameState(pos); }

void PlacePiece(Position& pos, short square, short colour, short piece) {
    const Bitboard bit = SquareBit(square);
    pos.colourBits[pos.color[square]] &= ~bit;
    pos.pieceBits[pos.board[square]] &= ~bit;
    pos.color[square] = colour;
    pos.board[square] = piece;
    pos.colourBits[colour] |= bit;
    pos.pieceBits[piece] |= bit;
}

void SetupStartPosition(Position& pos) {
    std::memcpy(pos.board, kStart.board, sizeof pos.board);
    std::memcpy(pos.color, kStart.color, sizeof pos.color);
    std::memcpy(pos.colourBits, kStart.colourBits, sizeof pos.colourBits);
    std::memcpy(pos.pieceBits, kStart.pieceBits, sizeof pos.pieceBits);
}

// The piece lists are copied from the start position's rebuild: both lists
// in full and pieceIndex of the 32 occupied squares (the others keep whatever
// they held, as a rebuild leaves them).
void ResetGameState(Position& pos) {
    SetupStartPosition(pos);
    pos.epSquare = -1;
    pos.playedEpSquare = -1;
    pos.halfmoveClock = 0;
    pos.fullmoveNumber = 1;
    pos.lastFrom = pos.lastTo = -1;
    pos.kingMoves[WHITE] = pos.kingMoves[BLACK] = 0;
    for (int& n : pos.rookMoves) n = 0;
    std::memcpy(pos.castlingRook, kCorners, sizeof pos.castlingRook);
    std::memcpy(pos.rightOfSquare, kStart.rightOfSquare, sizeof pos.rightOfSquare);
    pos.castlingKing[WHITE] = 4;
    pos.castlingKing[BLACK] = 60;
    pos.chess960 = false;
    pos.sideToMove = WHITE;
    pos.opponent = BLACK;
    std::memcpy(pos.pieceList, kStart.pieceList, sizeof pos.pieceList);
    std::memcpy(pos.pieceCount, kStart.pieceCount, sizeof pos.pieceCount);
    std::memcpy(pos.pieceIndex, kStart.pieceIndex, 16 * sizeof(short));
    std::memcpy(pos.pieceIndex + 48, kStart.pieceIndex + 48, 16 * sizeof(short));
}

void RebuildPieceLists(Position& pos) {
    pos.pieceCount[WHITE] = pos.pieceCount[BLACK] = 0;
    for (short s = 0; s < 64; ++s) {
        const short c = pos.color[s];
        if (c != WHITE && c != BLACK) continue;
        if (pos.board[s] == KING) {
            pos.pieceIndex[s] = 0;
        } else {
            // More than fifteen men besides the king cannot arise from play;
            // a set-up that has them keeps the first fifteen.
            if (pos.pieceCount[c] >= 15) continue;
            pos.pieceIndex[s] = ++pos.pieceCount[c];
        }
        pos.pieceList[c][pos.pieceIndex[s]] = s;
    }
}

// The last entry fills the gap: the order of a list means nothing but
// that the king comes first, and a king is never captured in play.
void DropFromList(Position& pos, short colour, short square) {
    const short i = pos.pieceIndex[square];
    const short last = pos.pieceList[colour][pos.pieceCount[colour]--];
    pos.pieceList[colour][i] = last;
    pos.pieceIndex[last] = i;
}

void AppendToList(Position& pos, short colour, short square) {
    ++pos.pieceCount[colour];
    pos.pieceList[colour][pos.pieceCount[colour]] = square;
    pos.pieceIndex[square] = pos.pieceCount[colour];
}

bool CastlingRight(const Position& pos, short colour, CastleSide side) {
    const CastlingSquares c = CastlingSquaresOf(pos, colour, side);
    return pos.kingMoves[colour] == 0 && pos.board[c.kingFrom] == KING && pos.color[c.kingFrom] == colour &&
           pos.board[c.rookFrom] == ROOK && pos.color[c.rookFrom] == colour &&
           pos.rookMoves[RightIndex(colour, side)] == 0;
}

bool CastlingPathClear(const Position& pos, short colour, CastleSide side) {
    const CastlingSquares c = CastlingSquaresOf(pos, colour, side);
    auto clear = [&pos, &c](short from, short to) {
        const short lo = from < to ? from : to;
        const short hi = from < to ? to : from;
        for (short s = lo; s <= hi; ++s)
            if (pos.board[s] != EMPTY && s != c.kingFrom && s != c.rookFrom) return false;
        return true;
    };
    return clear(c.kingFrom, c.kingTo) && clear(c.rookFrom, c.rookTo);
}

void MoveCastlingPieces(Position& pos, short colour, CastleSide side, bool undo) {
    const CastlingSquares c = CastlingSquaresOf(pos, colour, side);
    const short kf = undo ? c.kingTo : c.kingFrom;
    const short kt = undo ? c.kingFrom : c.kingTo;
    const short rf = undo ? c.rookTo : c.rookFrom;
    const short rt = undo ? c.rookFrom : c.rookTo;
    // Both leave before either lands, as king and rook may swap squares.
    const short rookEntry = pos.pieceIndex[rf];
    PlacePiece(pos, kf, NOCOLOR, EMPTY);
    PlacePiece(pos, rf, NOCOLOR, EMPTY);
    PlacePiece(pos, kt, colour, KING);
    PlacePiece(pos, rt, colour, ROOK);
    pos.pieceIndex[kt] = 0;
    pos.pieceIndex[rt] = rookEntry;
    pos.pieceList[colour][0] = kt;
    pos.pieceList[colour][rookEntry] = rt;
}

void SetCastlingRooks(Position& pos, const short rooks[4], bool isChess960) {
    pos.chess960 = isChess960;
    for (short colour = WHITE; colour <= BLACK; ++colour) {
        const short b = colour == WHITE ? 0 : 56;
        pos.castlingKing[colour] = static_cast<short>(b + 4);
        for (short s = b; s < b + 8; ++s)
            if (pos.board[s] == KING && pos.color[s] == colour) pos.castlingKing[colour] = s;
        pos.kingMoves[colour] = 0;
    }
    for (signed char& r : pos.rightOfSquare) r = -1;
    for (int r = 0; r < 4; ++r) {
        const bool has = rooks[r] >= 0 && rooks[r] < 64;
        pos.castlingRook[r] = has ? rooks[r] : kCorners[r];
        pos.rookMoves[r] = has ? 0 : 1;
    }
    // A right without a rook keeps its corner; a right with one is marked
    // last, so no such corner takes a square a rook stands on.
    for (int r = 0; r < 4; ++r)
        if (pos.rookMoves[r] != 0) pos.rightOfSquare[pos.castlingRook[r]] = static_cast<signed char>(r);
    for (int r = 0; r < 4; ++r)
        if (pos.rookMoves[r] == 0) pos.rightOfSquare[pos.castlingRook[r]] = static_cast<signed char>(r);
}

namespace {

// An ordinary move, castling aside: ApplyMove's body, which PlayMove
// inlines, as the call between them cost the replay a few per cent.
inline Captured MoveMan(Position& pos, short mover, MoveRecord move) {
    const short f = move.from;
    const short t = move.to;
    const short piece = pos.board[f];
    const short colour = pos.color[f];
    const short placed = (move.flags & FLAG_PROMOTE) ? short{QUEEN} : piece;
    const Captured captured{pos.board[t], pos.color[t]};
    if (captured.piece != EMPTY) DropFromList(pos, opponentOf[mover], t);
    // Each square stands in one set of each kind, so the sets change by
    // toggling: t leaves the captured man's sets (or the empty squares')
    // for the mover's, f leaves the mover's for the empty squares'.
    const Bitboard bf = SquareBit(f), bt = SquareBit(t);
    pos.colourBits[captured.colour] ^= bt;
    pos.colourBits[colour] ^= bf | bt;
    pos.colourBits[NOCOLOR] ^= bf;
    pos.pieceBits[captured.piece] ^= bt;
    pos.pieceBits[piece] ^= bf;
    pos.pieceBits[placed] ^= bt;
    pos.pieceBits[EMPTY] ^= bf;
    pos.board[t] = placed;
    pos.color[t] = colour;
    pos.board[f] = EMPTY;
    pos.color[f] = NOCOLOR;
    const short entry = pos.pieceIndex[f];
    pos.pieceIndex[t] = entry;
    pos.pieceList[mover][entry] = t;
    const bool twoSteps = (piece == PAWN) & ((t - f == 16) | (f - t == 16));
    pos.epSquare = twoSteps ? static_cast<short>((f + t) / 2) : short{-1};
    if (placed == KING) ++pos.kingMoves[mover];
    CountRookMove(pos, f, t, 1);
    if (move.flags & FLAG_EP) TakeEnPassant(pos, opponentOf[mover], f, t, EP_REMOVE);
    return captured;
}

inline Captured Apply(Position& pos, short mover, MoveRecord move) {
    if (IsCastle(move)) {
        pos.epSquare = -1;
        MoveCastlingPieces(pos, mover, SideOf(move), false);
        CountCastling(pos, mover, 1);
        return Captured{EMPTY, NOCOLOR};
    }
    return MoveMan(pos, mover, move);
}

}  // namespace

Captured ApplyMove(Position& pos, short mover, MoveRecord move) { return Apply(pos, mover, move); }

void RetractMove(Position& pos, short mover, MoveRecord move, Captured captured) {
    const short x = opponentOf[mover];
    pos.epSquare = -1;
    if (IsCastle(move)) {
        MoveCastlingPieces(pos, mover, SideOf(move), true);
        CountCastling(pos, mover, -1);
        return;
    }
    const short f = move.from;
    const short t = move.to;
    const short piece = (move.flags & FLAG_PROMOTE) ? short{PAWN} : pos.board[t];
    PlacePiece(pos, f, pos.color[t], piece);
    pos.pieceIndex[f] = pos.pieceIndex[t];
    pos.pieceList[mover][pos.pieceIndex[f]] = f;
    PlacePiece(pos, t, captured.colour, captured.piece);
    if (captured.colour != NOCOLOR) AppendToList(pos, captured.colour, t);
    if (piece == KING) --pos.kingMoves[mover];
    CountRookMove(pos, f, t, -1);
    if (move.flags & FLAG_EP) TakeEnPassant(pos, x, f, t, EP_RESTORE);
}

void TakeEnPassant(Position& pos, short victim, short from, short to, EnPassantMode mode) {
    const short s = to > from ? to - 8 : to + 8;
    if (mode == EP_REMOVE)
        PlacePiece(pos, s, NOCOLOR, EMPTY);
    else
        PlacePiece(pos, s, victim, PAWN);
    RebuildPieceLists(pos);
}

void PlayMove(Position& pos, short from, short to, unsigned short flags, short choice) {
    const MoveRecord move{from, to, flags};
    const short mover = pos.sideToMove;
    // A capture or a pawn move starts the clock again; en passant is both.
    // Either comes every few moves at random, so the test is no branch.
    unsigned keep = 1;
    short lastFrom = from, lastTo = to;
    if (!IsCastle(move)) {
        keep = (pos.board[move.from] != PAWN) & (pos.board[move.to] == EMPTY);
    } else {
        const CastlingSquares king = CastlingSquaresOf(pos, mover, SideOf(move));
        lastFrom = king.kingFrom;
        lastTo = king.kingTo;
    }
    Apply(pos, mover, move);
    if ((move.flags & FLAG_PROMOTE) && choice >= KNIGHT && choice <= QUEEN)
        PlacePiece(pos, move.to, pos.color[move.to], choice);
    pos.halfmoveClock = (pos.halfmoveClock + 1) & (0u - keep);
    pos.fullmoveNumber += mover == BLACK;
    pos.playedEpSquare = pos.epSquare;
    pos.lastFrom = lastFrom;
    pos.lastTo = lastTo;
    pos.sideToMove = opponentOf[pos.sideToMove];
    pos.opponent = opponentOf[pos.opponent];
}
