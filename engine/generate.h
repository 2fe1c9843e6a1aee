// The reference generator: the rules of movement step by step as the rules
// give them (attack maps, every pseudo-legal move of a side, castling judged
// on the attack map, legality by generating every reply capture), and the
// matching rule of move texts built on it. The replay runs none of it but
// LeavesKingCapturable, for en passant, ComputeAttacks when a set-up is
// read, and the matching rule in positions no game can reach; it is what
// the live resolver of movetext.cpp is held to. The Differential tests
// (tests/engine/differential_tests.cpp) play every text both ways and
// compare; the Perft tests count the generator's move trees.
#pragma once

#include "engine/position.h"

constexpr int kMoveListSize = 2000;

enum CastleMode : short { CASTLE_TEST, CASTLE_DO, CASTLE_UNDO };

// The generator's work on one position: the moves it generates and the
// attack maps it fills. Plays and takes back moves on that position.
class Generator {
public:
    explicit Generator(Position& position) : pos(position) {}
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;

    void ComputeAttacks(short colour);
    // Writes the pseudo-legal moves of colour to moveList from entry 0,
    // castling last, and returns how many.
    int GenerateMoves(short colour);
    void GeneratePieceMoves(short square, short colour);
    void AddMove(short from, short to);
    // Test needs the castling right (CastlingRight), the squares king and
    // rook cross empty (CastlingPathClear) and every square from the king's
    // to its target, both included, free of the other colour's attackMap.
    short Castling(short colour, CastleSide side, CastleMode mode);
    void GenerateCaptures(short capturer, short victim);
    short LeavesKingCapturable(short mover, MoveRecord move);

    // By colour and square: the smallest piece code of that colour that
    // attacks the square, 0 for none; as ComputeAttacks last filled it.
    short attackMap[3][64];
    MoveRecord moveList[kMoveListSize];

private:
    Position& pos;
    int listEnd = 0;  // the next free entry of moveList
};

// The matching rule of move texts the long way: every pseudo-legal move of
// the side to move rendered in every form algbrGnu knows. A text names a
// move when it equals one of its forms, cut at its first "="; it is played
// when exactly one legal move (LeavesKingCapturable) matches, as
// MakeStringMove says. Prepared once per position, for trying many texts.
struct RuleCandidates {
    int count = 0;
    MoveRecord moves[kMoveListSize];
    char forms[kMoveListSize][5][7];
};
void PrepareRuleCandidates(Position& pos, RuleCandidates& candidates);
// The rule's remaining steps on candidates prepared in this same position,
// for a text already cut at its "=", the piece code after it in choice.
short ResolveByRule(Position& pos, const RuleCandidates& candidates, const char* text, short choice);
// The same for a whole text, which is cut in place.
short ResolveByRule(Position& pos, const RuleCandidates& candidates, char* text);
// Both steps for one text, cut or whole.
short PlayMoveTextByRule(Position& pos, const char* text, short choice);
short MakeStringMoveByRule(Position& pos, char* text);
