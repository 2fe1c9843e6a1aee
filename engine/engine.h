// The chess rules engine: one global position and the rules of movement.
// Free functions over fixed global arrays; nothing is allocated.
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

constexpr int kMoveListSize = 2000;

extern short board[64];
extern short color[64];

extern short sideToMove;
extern short opponent;
extern short epSquare;
extern short kingMoves[3];
// Moves from, and captures on, each rook corner: a1, h1, a8, h8.
// A wing may castle only while its corner's count is 0.
extern short cornerMoves[4];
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

extern MoveRecord moveList[kMoveListSize];
extern short attackMap[3][64];

void InitProgram();
void PlacePiece(short square, short colour, short piece);
void SetupStartPosition();
void RebuildPieceLists();
void ResetGameState();
void DropFromList(short colour, short square);
void AppendToList(short colour, short square);

enum CastleSide : short { KING_SIDE, QUEEN_SIDE };
enum CastleMode : short { CASTLE_TEST, CASTLE_DO, CASTLE_UNDO };
enum EnPassantMode : short { EP_REMOVE, EP_RESTORE };

struct Captured {
    short piece;
    short colour;
};

void ComputeAttacks(short colour);
// Writes the pseudo-legal moves of colour to moveList from entry 0, castling
// last, and returns how many.
int GenerateMoves(short colour);
void GeneratePieceMoves(short square, short colour);
void AddMove(short from, short to);
// Test also needs the wing's rook to be the side's own, on a corner whose
// cornerMoves count is 0; the caller checks kingMoves.
short Castling(short colour, CastleSide side, CastleMode mode);
Captured ApplyMove(short mover, MoveRecord move);
void RetractMove(short mover, MoveRecord move, Captured captured);
void TakeEnPassant(short victim, short from, short to, EnPassantMode mode);
void GenerateCaptures(short capturer, short victim);
short LeavesKingCapturable(short mover, MoveRecord move);

// Plays the move that text names in any of the forms algbrGnu renders.
// Returns 1 when exactly one legal move matches; 0, board untouched, else.
// The text is cut in place at its first "=".
short MakeStringMove(char* text);
