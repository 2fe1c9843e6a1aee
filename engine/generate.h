// The reference generator: the rules of movement step by step as the rules
// give them (attack maps, every pseudo-legal move of a side, castling judged
// on the attack map, legality by generating every reply capture). The
// replay runs none of it but LeavesKingCapturable, for en passant, and
// ComputeAttacks when a set-up is read; it is what the live resolver of
// movetext.cpp is held to. The Differential
// tests (tests/engine/differential_tests.cpp) play every text both ways and
// compare; the Perft tests count the generator's move trees.
#pragma once

#include "engine/position.h"

constexpr int kMoveListSize = 2000;

extern MoveRecord moveList[kMoveListSize];
extern short attackMap[3][64];

enum CastleMode : short { CASTLE_TEST, CASTLE_DO, CASTLE_UNDO };

void ComputeAttacks(short colour);
// Writes the pseudo-legal moves of colour to moveList from entry 0, castling
// last, and returns how many.
int GenerateMoves(short colour);
void GeneratePieceMoves(short square, short colour);
void AddMove(short from, short to);
// Test needs the castling right (CastlingRight), the squares king and rook
// cross empty (CastlingPathClear) and every square from the king's to its
// target, both included, free of the other colour's attackMap.
short Castling(short colour, CastleSide side, CastleMode mode);
void GenerateCaptures(short capturer, short victim);
short LeavesKingCapturable(short mover, MoveRecord move);
