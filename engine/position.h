// A chess position as a value: the board, the side to move, what castling
// and en passant depend on, the piece lists, the counters a game record
// keeps, and the plays that change them. Every function works on the
// position it is handed, so any number of positions may live at once, one
// a thread. The geometry tables are fixed and shared.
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

using Bitboard = std::uint64_t;
constexpr Bitboard SquareBit(int square) { return Bitboard{1} << square; }

struct Position {
    // The initial position, as InitProgram leaves it.
    Position();

    // board and color again as sets of squares, bit s for square s, by
    // colour and by piece code, for the resolver's lookups. The NOCOLOR and
    // EMPTY sets hold the empty squares, so each square is in one set of
    // each kind. board and color stay the truth: PlacePiece and the plays
    // below keep the sets equal to them, and every other write to them
    // must go through those.
    Bitboard colourBits[3];
    Bitboard pieceBits[7];
    short board[64];
    short color[64];
    short sideToMove;
    short opponent;
    // Where a pawn may capture en passant. A refused text whose candidates
    // were tried clears it, as the move tests leave it.
    short epSquare;
    // epSquare as the last move played left it, which a refused text does
    // not clear: the en passant square of the position.
    short playedEpSquare;
    short pieceList[3][16];
    short pieceCount[3];
    short pieceIndex[64];
    // Ordinary king moves by colour. 32-bit: a count that wrapped to 0
    // would give castling back.
    int kingMoves[3];
    // Moves from, and captures on, the square each castling rook started
    // on, by RightIndex; castling counts once against both rights of its
    // side. A right stands only while its count is 0; a right the set-up
    // did not give starts at 1.
    int rookMoves[4];
    // The right each square counts against, or -1, and where each right's
    // rook starts, by RightIndex (the corners unless a set-up says
    // otherwise).
    signed char rightOfSquare[64];
    short castlingRook[4];
    // Where each side's king starts; it castles only from there.
    short castlingKing[3];
    // The game castles by Chess960's rules, and its FEN names the castling
    // rooks by file. King and rook always end on the g- and f-files or the
    // c- and d-files, so the standard castlings are the case of a king on
    // e1 (e8) and rooks in the corners.
    bool chess960;
    // Half-moves since the last capture or pawn move, and the number of the
    // full move to be played, as a FEN gives them.
    unsigned halfmoveClock;
    unsigned fullmoveNumber;
    // The squares the move PlayMove played last left and reached, the
    // king's for castling; -1 before the first move of the game or set-up.
    short lastFrom;
    short lastTo;
};

constexpr short opponentOf[3] = {0, 2, 1};

// The 12 x 12 frame around the board: the frame cell of each square, and
// the square of each cell, -1 for the border.
struct FrameTables {
    short mailIndex[64];
    short mailbox[144];
};

constexpr FrameTables MakeFrameTables() {
    FrameTables t{};
    for (short& cell : t.mailbox) cell = -1;
    for (short r = 0; r < 8; ++r)
        for (short f = 0; f < 8; ++f) {
            t.mailIndex[8 * r + f] = static_cast<short>(26 + 12 * r + f);
            t.mailbox[26 + 12 * r + f] = static_cast<short>(8 * r + f);
        }
    return t;
}

inline constexpr FrameTables kFrame = MakeFrameTables();
inline constexpr const short (&mailIndex)[64] = kFrame.mailIndex;
inline constexpr const short (&mailbox)[144] = kFrame.mailbox;
constexpr short dirOffset[16] = {1, 12, -1, -12, 11, 13, -11, -13, 10, -10, 14, -14, 23, -23, 25, -25};
// A pawn's entries are White's captures; a Black pawn's are pawnCaptureDir's.
constexpr short firstDir[7] = {6, 4, 8, 4, 0, 0, 0};
constexpr short lastDir[7] = {7, 5, 15, 7, 3, 7, 7};
constexpr short slides[7] = {0, 0, 0, 1, 1, 1, 0};
constexpr short pawnCaptureDir[3] = {0, 4, 6};

// Back to the initial position, White to move, every right standing.
void InitProgram(Position& pos);
// Puts piece of colour on square, or empties it (NOCOLOR, EMPTY), keeping
// the sets of squares.
void PlacePiece(Position& pos, short square, short colour, short piece);
void SetupStartPosition(Position& pos);
void RebuildPieceLists(Position& pos);
void ResetGameState(Position& pos);
void DropFromList(Position& pos, short colour, short square);
void AppendToList(Position& pos, short colour, short square);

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

inline CastlingSquares CastlingSquaresOf(const Position& pos, short colour, CastleSide side) {
    const short b = colour == WHITE ? 0 : 56;
    const short rook = pos.castlingRook[RightIndex(colour, side)];
    if (side == KING_SIDE)
        return CastlingSquares{pos.castlingKing[colour], static_cast<short>(b + 6), rook, static_cast<short>(b + 5)};
    return CastlingSquares{pos.castlingKing[colour], static_cast<short>(b + 2), rook, static_cast<short>(b + 3)};
}

// Whether colour keeps the right to castle on side: its king has made no
// move and stands on its square, and its own rook stands on its square,
// which no move has left or captured on. Whether castling can be played
// now (empty squares, attacks) is not asked.
bool CastlingRight(const Position& pos, short colour, CastleSide side);
// Whether the squares king and rook cross to their targets, both included,
// hold nothing but that king and that rook.
bool CastlingPathClear(const Position& pos, short colour, CastleSide side);
// Moves king and rook as castling does, or back; nothing is tested. King
// and rook may land on each other's squares.
void MoveCastlingPieces(Position& pos, short colour, CastleSide side, bool undo);
// Gives the position its castling rooks: for each right by RightIndex the
// rook's square, or -1 for a right it does not have. Kings start where they
// stand; no king move is counted yet.
void SetCastlingRooks(Position& pos, const short rooks[4], bool isChess960);

Captured ApplyMove(Position& pos, short mover, MoveRecord move);
void RetractMove(Position& pos, short mover, MoveRecord move, Captured captured);
void TakeEnPassant(Position& pos, short victim, short from, short to, EnPassantMode mode);

// Plays a move found legal for the side to move, as a game goes on: the
// move, the promotion choice (knight to queen; anything else leaves the
// queen), the counters of the record, and the turn.
void PlayMove(Position& pos, short from, short to, unsigned short flags, short choice);
// The record goes in field by field: passed whole, it was put together on
// the stack in three stores and read back in one load, which the
// processor cannot forward from them, and the replay waited on every move.
inline void PlayMove(Position& pos, MoveRecord move, short choice) {
    PlayMove(pos, move.from, move.to, move.flags, choice);
}
