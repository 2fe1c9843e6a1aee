// The one position the engine holds, in fixed global arrays: the board, the
// side to move, what castling and en passant depend on, the piece lists,
// the counters a game record keeps, and the plays that change them.
#pragma once

#include <cstdint>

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

// board and color again as sets of squares, bit s for square s, by colour
// and by piece code, for the resolver's lookups. The NOCOLOR and EMPTY sets
// hold the empty squares, so each square is in one set of each kind.
// board and color stay the truth: PlacePiece and the plays below keep the
// sets equal to them, and every other write to them must go through those.
using Bitboard = std::uint64_t;
extern Bitboard colourBits[3];
extern Bitboard pieceBits[7];
constexpr Bitboard SquareBit(int square) { return Bitboard{1} << square; }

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
// Moves from, and captures on, the square each castling rook started on,
// by RightIndex; castling counts once against both rights of its side. A
// right stands only while its count is 0; a right the set-up did not give
// starts at 1.
extern int rookMoves[4];
// Where each right's rook starts, by RightIndex (the corners unless a
// set-up says otherwise), and the right each square counts against, or -1.
extern short castlingRook[4];
extern signed char rightOfSquare[64];
// Where each side's king starts; it castles only from there.
extern short castlingKing[3];
// The game castles by Chess960's rules, and its FEN names the castling
// rooks by file. King and rook always end on the g- and f-files or the c-
// and d-files, so the standard castlings are the case of a king on e1 (e8)
// and rooks in the corners.
extern bool chess960;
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
// Puts piece of colour on square, or empties it (NOCOLOR, EMPTY), keeping
// the sets of squares.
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

// Castling rights are numbered White queen-side, White king-side, Black
// queen-side, Black king-side: the corners a1, h1, a8, h8 in square order.
inline int RightIndex(short colour, CastleSide side) { return (colour == BLACK) * 2 + (side == KING_SIDE); }

// The squares king and rook leave and reach when colour castles on side.
struct CastlingSquares {
    short kingFrom;
    short kingTo;
    short rookFrom;
    short rookTo;
};

inline CastlingSquares CastlingSquaresOf(short colour, CastleSide side) {
    const short b = colour == WHITE ? 0 : 56;
    const short rook = castlingRook[RightIndex(colour, side)];
    if (side == KING_SIDE)
        return CastlingSquares{castlingKing[colour], static_cast<short>(b + 6), rook, static_cast<short>(b + 5)};
    return CastlingSquares{castlingKing[colour], static_cast<short>(b + 2), rook, static_cast<short>(b + 3)};
}

// Whether colour keeps the right to castle on side: its king has made no
// move and stands on its square, and its own rook stands on its square,
// which no move has left or captured on. Whether castling can be played
// now (empty squares, attacks) is not asked.
bool CastlingRight(short colour, CastleSide side);
// Whether the squares king and rook cross to their targets, both included,
// hold nothing but that king and that rook.
bool CastlingPathClear(short colour, CastleSide side);
// Moves king and rook as castling does, or back; nothing is tested. King
// and rook may land on each other's squares.
void MoveCastlingPieces(short colour, CastleSide side, bool undo);
// Gives the position its castling rooks: for each right by RightIndex the
// rook's square, or -1 for a right it does not have. Kings start where they
// stand; no king move is counted yet.
void SetCastlingRooks(const short rooks[4], bool isChess960);

Captured ApplyMove(short mover, MoveRecord move);
void RetractMove(short mover, MoveRecord move, Captured captured);
void TakeEnPassant(short victim, short from, short to, EnPassantMode mode);

// Plays a move found legal for the side to move, as a game goes on: the
// move, the promotion choice (knight to queen; anything else leaves the
// queen), the counters of the record, and the turn.
void PlayMove(short from, short to, unsigned short flags, short choice);
// The record goes in field by field: passed whole, it was put together on
// the stack in three stores and read back in one load, which the
// processor cannot forward from them, and the replay waited on every move.
inline void PlayMove(MoveRecord move, short choice) { PlayMove(move.from, move.to, move.flags, choice); }
