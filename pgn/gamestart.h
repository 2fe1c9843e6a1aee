// Where a game starts: the set-up of its FEN tag, the rules its Variant tag
// names, and how its half-moves are numbered from there. Judged once from
// the header, before the movetext is read.
#pragma once

#include <cstddef>
#include <string>

#include "engine/position.h"
#include "pgn/diagnose.h"

struct GameStart {
    std::string fen;  // empty: the initial position
    bool chess960 = false;
    // Sound, or BadSetUp or UnsupportedVariant when the game cannot be
    // played from its start; faultAt is then where the tag value that
    // refuses it stands, from the header's start.
    FaultKind fault = FaultKind::Sound;
    size_t faultAt = 0;
    // The numbering of the half-moves: half-move h (from 1) is Black's when
    // h + s is even, and its full move is (h + 1 + s) / 2 + F - 1, with F
    // the set-up's fullmove number and s 1 when Black moves first.
    int firstMove = 1;   // F
    int blackFirst = 0;  // s

    bool IsBlacksHalfMove(int h) const { return (h + blackFirst) % 2 == 0; }
    long long FullMoveOf(int h) const { return (h + 1LL + blackFirst) / 2 + firstMove - 1; }
};

// Judges where the game whose header is the headerLength bytes at header
// starts (none: the initial position), into start, whose text it reuses.
// The variant first: another game's FEN may hold what chess has not. A
// set-up is read into pos to be judged.
void JudgeStart(GameStart& start, Position& pos, const char* header, size_t headerLength);
// Sets pos up where a game judged sound starts; a refused start leaves the
// initial position.
void SetUpStart(const GameStart& start, Position& pos);
