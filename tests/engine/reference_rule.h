// The matching rule of MakeStringMove done the long way: every candidate,
// every text form, the full reply-capture legality test. The fast resolver
// must agree with it on every text.
#pragma once

#include "engine/dsp.h"
#include "engine/engine.h"
#include "engine/generate.h"

#include <cstring>

namespace enginetest {

// The candidates of the current position with their five forms, as the
// rule's first steps produce them.
struct ReferenceCandidates {
    int count = 0;
    MoveRecord moves[kMoveListSize];
    char forms[kMoveListSize][5][7];
};

inline void PrepareCandidates(ReferenceCandidates& c) {
    ComputeAttacks(WHITE);
    ComputeAttacks(BLACK);
    c.count = GenerateMoves(sideToMove);
    std::memcpy(c.moves, moveList, sizeof(MoveRecord) * static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i) {
        algbrGnu(c.moves[i].from, c.moves[i].to);
        std::memcpy(c.forms[i], mvstr, sizeof mvstr);
    }
}

// The rule's remaining steps on candidates prepared in this same position.
inline short ResolveWith(const ReferenceCandidates& c, char* text) {
    short choice = 0;
    if (char* eq = std::strchr(text, '=')) {
        *eq = '\0';
        choice = CharToPiece(eq[1]);
    }
    int count = 0;
    MoveRecord found{};
    for (int i = 0; i < c.count; ++i) {
        bool match = false;
        for (const char* form : c.forms[i])
            match = match || (form[0] != '\0' && form[0] == text[0] && std::strcmp(form, text) == 0);
        if (match && !LeavesKingCapturable(sideToMove, c.moves[i])) {
            ++count;
            found = c.moves[i];
        }
    }
    if (count != 1) return 0;
    PlayMove(found, choice);
    return 1;
}

inline short ReferenceMakeStringMove(char* text) {
    static ReferenceCandidates c;
    PrepareCandidates(c);
    return ResolveWith(c, text);
}

}  // namespace enginetest
