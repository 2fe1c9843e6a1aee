// Test helpers: set up positions from FEN, compare positions, count legal
// move trees with the engine's own operations.
#pragma once

#include "engine/engine.h"
#include "engine/generate.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace enginetest {

// The square a name such as "e4" gives: a1 is 0, b1 1, h8 63.
inline short Sq(const char* name) { return static_cast<short>((name[1] - '1') * 8 + (name[0] - 'a')); }

// Places a FEN position (board, side, castling, en passant), also one play
// cannot reach; a lost castling right counts as a rook move already made.
// A FEN that does not read at all is a fault of the test itself.
inline void SetFen(Position& pos, const std::string& fen) {
    if (PlaceFen(pos, fen.c_str(), false) != FEN_OK) std::abort();
}

// What a caller can observe of a position: the squares and the move state.
inline bool SamePosition(const Position& a, const Position& b) {
    return std::memcmp(a.board, b.board, sizeof a.board) == 0 && std::memcmp(a.color, b.color, sizeof a.color) == 0 &&
           a.sideToMove == b.sideToMove && a.opponent == b.opponent && a.epSquare == b.epSquare &&
           a.playedEpSquare == b.playedEpSquare && a.halfmoveClock == b.halfmoveClock &&
           a.fullmoveNumber == b.fullmoveNumber && std::memcmp(a.kingMoves, b.kingMoves, sizeof a.kingMoves) == 0 &&
           std::memcmp(a.rookMoves, b.rookMoves, sizeof a.rookMoves) == 0;
}

// Piece lists and sets of squares agree with the board: every piece listed
// once, kings first, and each square in the sets of its colour and piece.
inline bool ListsConsistent(const Position& pos) {
    for (short s = 0; s < 64; ++s)
        for (short k = EMPTY; k <= KING; ++k)
            if (((pos.pieceBits[k] >> s) & 1) != (pos.board[s] == k) ||
                (k <= BLACK && ((pos.colourBits[k] >> s) & 1) != (pos.color[s] == k)))
                return false;
    for (short c = WHITE; c <= BLACK; ++c) {
        int onBoard = 0;
        for (short s = 0; s < 64; ++s) onBoard += pos.color[s] == c;
        if (onBoard != pos.pieceCount[c] + 1 || pos.board[pos.pieceList[c][0]] != KING) return false;
        for (int i = 0; i <= pos.pieceCount[c]; ++i) {
            const short s = pos.pieceList[c][i];
            if (pos.color[s] != c || pos.pieceIndex[s] != i) return false;
        }
    }
    return true;
}

// Leaves of the legal move tree, a promotion counting once per piece it may
// become. Built only from the generator, the legality test and apply/retract.
inline long long Perft(Position& pos, int depth) {
    const short mover = pos.sideToMove;
    const short ep = pos.epSquare;
    Generator g(pos);
    g.ComputeAttacks(WHITE);
    g.ComputeAttacks(BLACK);
    const int n = g.GenerateMoves(mover);
    MoveRecord moves[256];
    for (int i = 0; i < n; ++i) moves[i] = g.moveList[i];
    long long total = 0;
    for (int i = 0; i < n; ++i) {
        const MoveRecord m = moves[i];
        pos.epSquare = ep;
        const bool illegal = g.LeavesKingCapturable(mover, m) != 0;
        pos.epSquare = ep;
        if (illegal) continue;
        const bool promote = (m.flags & FLAG_PROMOTE) != 0;
        if (depth == 1) {
            total += promote ? 4 : 1;
            continue;
        }
        const Captured cap = ApplyMove(pos, mover, m);
        pos.sideToMove = opponentOf[mover];
        pos.opponent = mover;
        if (promote) {
            for (short piece : {KNIGHT, BISHOP, ROOK, QUEEN}) {
                PlacePiece(pos, m.to, mover, piece);
                total += Perft(pos, depth - 1);
            }
            PlacePiece(pos, m.to, mover, QUEEN);
        } else {
            total += Perft(pos, depth - 1);
        }
        pos.sideToMove = mover;
        pos.opponent = opponentOf[mover];
        RetractMove(pos, mover, m, cap);
        pos.epSquare = ep;
    }
    return total;
}

}  // namespace enginetest
