// The one position the engine holds, in fixed global arrays: the board, the
// side to move, what castling and en passant depend on, the piece lists,
// the counters a game record keeps, and the plays that change them.
#pragma once

// Piece codes; " PNBRQK" is indexed by them.
enum : short { EMPTY = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };
// Colour codes.
enum : short { NOCOLOR = 0, WHITE = 1, BLACK = 2 };

// Square = 8 * rank + file, a1 = 0, h8 = 63; -1 is no square.
struct MoveRecord {
    short from;
    short to;
    unsigned short flags;
};
// In castling records this marks the wing: from kCastleMark is king-side,
// to kCastleMark queen-side.
constexpr short kCastleMark = 255;
constexpr unsigned short FLAG_EP = 0x10;
constexpr unsigned short FLAG_PROMOTE = 0x40;

extern short board[64];
extern short color[64];

extern short sideToMove;
extern short opponent;
// Where a pawn may capture en passant. A refused text whose candidates were
// tried clears it, as the move tests leave it.
extern short epSquare;
// epSquare as the last move played left it, which a refused text does not
// clear: the en passant square of the position.
extern short playedEpSquare;
// Half-moves since the last capture or pawn move, and the number of the
// full move to be played, as a FEN gives them.
extern unsigned halfmoveClock;
extern unsigned fullmoveNumber;
// Ordinary king moves by colour. 32-bit: a count that wrapped to 0 would
// give castling back.
extern int kingMoves[3];
// Moves from, and captures on, each rook corner: a1, h1, a8, h8.
// A wing may castle only while its corner's count is 0.
extern int cornerMoves[4];
extern short pieceList[3][16];
extern short pieceCount[3];
extern short pieceIndex[64];
extern const short opponentOf[3];

extern short mailIndex[64];
extern short mailbox[144];
extern const short dirOffset[16];
extern short firstDir[7];
extern short lastDir[7];
extern const short slides[7];
extern const short pawnCaptureDir[3];

void InitProgram();
void PlacePiece(short square, short colour, short piece);
void SetupStartPosition();
void RebuildPieceLists();
void ResetGameState();
void DropFromList(short colour, short square);
void AppendToList(short colour, short square);

enum CastleSide : short { KING_SIDE, QUEEN_SIDE };
enum EnPassantMode : short { EP_REMOVE, EP_RESTORE };

struct Captured {
    short piece;
    short colour;
};

// The squares king and rook leave and reach when colour castles on side.
struct CastlingSquares {
    short kingFrom;
    short kingTo;
    short rookFrom;
    short rookTo;
};

inline CastlingSquares CastlingSquaresOf(short colour, CastleSide side) {
    const short b = colour == WHITE ? 0 : 56;
    if (side == KING_SIDE)
        return CastlingSquares{static_cast<short>(b + 4), static_cast<short>(b + 6), static_cast<short>(b + 7),
                               static_cast<short>(b + 5)};
    return CastlingSquares{static_cast<short>(b + 4), static_cast<short>(b + 2), b, static_cast<short>(b + 3)};
}

// The index of cornerMoves a square counts in, or -1.
inline int CornerOf(short square) {
    switch (square) {
    case 0: return 0;
    case 7: return 1;
    case 56: return 2;
    case 63: return 3;
    default: return -1;
    }
}

// Whether colour keeps the right to castle on side: its king has made no
// move and stands on its square, and its own rook stands on the corner,
// which no move has left or captured on. Whether castling can be played
// now (empty squares, attacks) is not asked.
bool CastlingRight(short colour, CastleSide side);
// Moves king and rook as castling does, or back; nothing is tested.
void MoveCastlingPieces(short colour, CastleSide side, bool undo);

Captured ApplyMove(short mover, MoveRecord move);
void RetractMove(short mover, MoveRecord move, Captured captured);
void TakeEnPassant(short victim, short from, short to, EnPassantMode mode);

// Plays a move found legal for the side to move, as a game goes on: the
// move, the promotion choice (knight to queen; anything else leaves the
// queen), the counters of the record, and the turn.
void PlayMove(MoveRecord move, short choice);
