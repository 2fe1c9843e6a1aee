// The tokens the replay plays as half-moves 1, 2, ..., as the window's
// navigation asks for them one position after the other, for holding the
// move list to them.
#pragma once

#include <string>
#include <vector>

#include "pgn/movelist.h"
#include "pgn/pape.h"

// Steps the engine, which holds a game, through every half-move the
// replay delivers, failed ones included, up to the result or the end of
// the tokens; leaves it reset. A move played is cut at its "=". A game
// whose start cannot be played from plays nothing: its tokens are those
// the replay would take.
inline std::vector<std::string> ReplayedTokens(ParseAndPlayEngine& engine) {
    std::vector<std::string> tokens;
    engine.Reset();
    if (engine.StartFault()) {
        for (int h = 1; engine.GetNextMove() && engine.movenum == h + 1; ++h) {
            const std::string token = engine.curtok;
            tokens.push_back(token.substr(0, token.find('=')));
        }
        engine.Reset();
        return tokens;
    }
    for (int h = 1;; ++h) {
        engine.SetPositionToMove(h);
        // A half-move delivered moves the count on; a result or the end does not.
        if (engine.movenum != h + 1 || !engine.curtok) break;
        tokens.push_back(engine.curtok);
    }
    engine.Reset();
    return tokens;
}

// The list's main-line moves, each cut at its "=" as a move the replay
// plays is.
inline std::vector<std::string> ListedMoves(const MoveList& list) {
    std::vector<std::string> moves;
    for (int h = 1; h <= list.HalfMoveCount(); ++h) {
        std::string move = list.text.substr(list.MoveBegin(h), list.MoveEnd(h) - list.MoveBegin(h));
        moves.push_back(move.substr(0, move.find('=')));
    }
    return moves;
}
