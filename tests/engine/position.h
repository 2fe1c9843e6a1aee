// Test helpers: set up positions from FEN, snapshot the engine state, count
// legal move trees with the engine's own operations.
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
inline void SetFen(const std::string& fen) {
    if (PlaceFen(fen.c_str(), false) != FEN_OK) std::abort();
}

// The position state a move may change.
struct Snapshot {
    short board[64], color[64];
    Bitboard colourBits[3], pieceBits[7];
    short sideToMove, opponent, epSquare, playedEpSquare;
    unsigned halfmoveClock, fullmoveNumber;
    int kingMoves[3], rookMoves[4];
    short pieceList[3][16], pieceCount[3], pieceIndex[64];

    static Snapshot Take() {
        Snapshot s;
        std::memcpy(s.board, ::board, sizeof s.board);
        std::memcpy(s.color, ::color, sizeof s.color);
        std::memcpy(s.colourBits, ::colourBits, sizeof s.colourBits);
        std::memcpy(s.pieceBits, ::pieceBits, sizeof s.pieceBits);
        s.sideToMove = ::sideToMove;
        s.opponent = ::opponent;
        s.epSquare = ::epSquare;
        s.playedEpSquare = ::playedEpSquare;
        s.halfmoveClock = ::halfmoveClock;
        s.fullmoveNumber = ::fullmoveNumber;
        std::memcpy(s.kingMoves, ::kingMoves, sizeof s.kingMoves);
        std::memcpy(s.rookMoves, ::rookMoves, sizeof s.rookMoves);
        std::memcpy(s.pieceList, ::pieceList, sizeof s.pieceList);
        std::memcpy(s.pieceCount, ::pieceCount, sizeof s.pieceCount);
        std::memcpy(s.pieceIndex, ::pieceIndex, sizeof s.pieceIndex);
        return s;
    }
    void Restore() const {
        std::memcpy(::board, board, sizeof board);
        std::memcpy(::color, color, sizeof color);
        std::memcpy(::colourBits, colourBits, sizeof colourBits);
        std::memcpy(::pieceBits, pieceBits, sizeof pieceBits);
        ::sideToMove = sideToMove;
        ::opponent = opponent;
        ::epSquare = epSquare;
        ::playedEpSquare = playedEpSquare;
        ::halfmoveClock = halfmoveClock;
        ::fullmoveNumber = fullmoveNumber;
        std::memcpy(::kingMoves, kingMoves, sizeof kingMoves);
        std::memcpy(::rookMoves, rookMoves, sizeof rookMoves);
        std::memcpy(::pieceList, pieceList, sizeof pieceList);
        std::memcpy(::pieceCount, pieceCount, sizeof pieceCount);
        std::memcpy(::pieceIndex, pieceIndex, sizeof pieceIndex);
    }
    // What a caller can observe: the squares and the move state.
    bool SamePosition(const Snapshot& o) const {
        return std::memcmp(board, o.board, sizeof board) == 0 && std::memcmp(color, o.color, sizeof color) == 0 &&
               sideToMove == o.sideToMove && opponent == o.opponent && epSquare == o.epSquare &&
               playedEpSquare == o.playedEpSquare && halfmoveClock == o.halfmoveClock &&
               fullmoveNumber == o.fullmoveNumber && std::memcmp(kingMoves, o.kingMoves, sizeof kingMoves) == 0 &&
               std::memcmp(rookMoves, o.rookMoves, sizeof rookMoves) == 0;
    }
};

// Piece lists and sets of squares agree with the board: every piece listed
// once, kings first, and each square in the sets of its colour and piece.
inline bool ListsConsistent() {
    for (short s = 0; s < 64; ++s)
        for (short k = EMPTY; k <= KING; ++k)
            if (((pieceBits[k] >> s) & 1) != (board[s] == k) ||
                (k <= BLACK && ((colourBits[k] >> s) & 1) != (color[s] == k)))
                return false;
    for (short c = WHITE; c <= BLACK; ++c) {
        int onBoard = 0;
        for (short s = 0; s < 64; ++s) onBoard += color[s] == c;
        if (onBoard != pieceCount[c] + 1 || board[pieceList[c][0]] != KING) return false;
        for (int i = 0; i <= pieceCount[c]; ++i) {
            const short s = pieceList[c][i];
            if (color[s] != c || pieceIndex[s] != i) return false;
        }
    }
    return true;
}

// Leaves of the legal move tree, a promotion counting once per piece it may
// become. Built only from the generator, the legality test and apply/retract.
inline long long Perft(int depth) {
    const short mover = sideToMove;
    const short ep = epSquare;
    ComputeAttacks(WHITE);
    ComputeAttacks(BLACK);
    const int n = GenerateMoves(mover);
    MoveRecord moves[256];
    for (int i = 0; i < n; ++i) moves[i] = moveList[i];
    long long total = 0;
    for (int i = 0; i < n; ++i) {
        const MoveRecord m = moves[i];
        epSquare = ep;
        const bool illegal = LeavesKingCapturable(mover, m) != 0;
        epSquare = ep;
        if (illegal) continue;
        const bool promote = (m.flags & FLAG_PROMOTE) != 0;
        if (depth == 1) {
            total += promote ? 4 : 1;
            continue;
        }
        const Captured cap = ApplyMove(mover, m);
        sideToMove = opponentOf[mover];
        opponent = mover;
        if (promote) {
            for (short piece : {KNIGHT, BISHOP, ROOK, QUEEN}) {
                PlacePiece(m.to, mover, piece);
                total += Perft(depth - 1);
            }
            PlacePiece(m.to, mover, QUEEN);
        } else {
            total += Perft(depth - 1);
        }
        sideToMove = mover;
        opponent = opponentOf[mover];
        RetractMove(mover, m, cap);
        epSquare = ep;
    }
    return total;
}

}  // namespace enginetest
