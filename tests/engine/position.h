// Test helpers: set up positions from FEN, snapshot the engine state, count
// legal move trees with the engine's own operations.
#pragma once

#include "engine/engine.h"
#include "engine/generate.h"

#include <cstring>
#include <string>

namespace enginetest {

// The square a name such as "e4" gives: a1 is 0, b1 1, h8 63.
inline short Sq(const char* name) { return static_cast<short>((name[1] - '1') * 8 + (name[0] - 'a')); }

// Places a FEN position (board, side, castling, en passant) on the engine.
// Castling rights become kingMoves and cornerMoves: a lost right counts as a
// move already made.
inline void SetFen(const std::string& fen) {
    InitProgram();
    for (short s = 0; s < 64; ++s) PlacePiece(s, NOCOLOR, EMPTY);
    size_t i = 0;
    int rank = 7, file = 0;
    for (; i < fen.size() && fen[i] != ' '; ++i) {
        const char ch = fen[i];
        if (ch == '/') {
            --rank;
            file = 0;
        } else if (ch >= '1' && ch <= '8') {
            file += ch - '0';
        } else {
            static const char kLetters[] = "pnbrqk";
            const char lower = static_cast<char>(ch | 0x20);
            const short piece = static_cast<short>(std::strchr(kLetters, lower) - kLetters + 1);
            PlacePiece(static_cast<short>(8 * rank + file), ch == lower ? BLACK : WHITE, piece);
            ++file;
        }
    }
    ++i;
    sideToMove = (i < fen.size() && fen[i] == 'b') ? BLACK : WHITE;
    opponent = opponentOf[sideToMove];
    i += 2;
    std::string rights;
    for (; i < fen.size() && fen[i] != ' '; ++i) rights += fen[i];
    ++i;
    const bool has[4] = {rights.find('Q') != std::string::npos, rights.find('K') != std::string::npos,
                         rights.find('q') != std::string::npos, rights.find('k') != std::string::npos};
    for (int c = 0; c < 4; ++c) cornerMoves[c] = has[c] ? 0 : 1;
    kingMoves[WHITE] = (has[0] || has[1]) ? 0 : 1;
    kingMoves[BLACK] = (has[2] || has[3]) ? 0 : 1;
    epSquare = -1;
    if (i + 1 < fen.size() && fen[i] != '-') epSquare = Sq(fen.c_str() + i);
    RebuildPieceLists();
}

// The position state a move may change.
struct Snapshot {
    short board[64], color[64];
    short sideToMove, opponent, epSquare, playedEpSquare;
    unsigned halfmoveClock, fullmoveNumber;
    int kingMoves[3], cornerMoves[4];
    short pieceList[3][16], pieceCount[3], pieceIndex[64];

    static Snapshot Take() {
        Snapshot s;
        std::memcpy(s.board, ::board, sizeof s.board);
        std::memcpy(s.color, ::color, sizeof s.color);
        s.sideToMove = ::sideToMove;
        s.opponent = ::opponent;
        s.epSquare = ::epSquare;
        s.playedEpSquare = ::playedEpSquare;
        s.halfmoveClock = ::halfmoveClock;
        s.fullmoveNumber = ::fullmoveNumber;
        std::memcpy(s.kingMoves, ::kingMoves, sizeof s.kingMoves);
        std::memcpy(s.cornerMoves, ::cornerMoves, sizeof s.cornerMoves);
        std::memcpy(s.pieceList, ::pieceList, sizeof s.pieceList);
        std::memcpy(s.pieceCount, ::pieceCount, sizeof s.pieceCount);
        std::memcpy(s.pieceIndex, ::pieceIndex, sizeof s.pieceIndex);
        return s;
    }
    void Restore() const {
        std::memcpy(::board, board, sizeof board);
        std::memcpy(::color, color, sizeof color);
        ::sideToMove = sideToMove;
        ::opponent = opponent;
        ::epSquare = epSquare;
        ::playedEpSquare = playedEpSquare;
        ::halfmoveClock = halfmoveClock;
        ::fullmoveNumber = fullmoveNumber;
        std::memcpy(::kingMoves, kingMoves, sizeof kingMoves);
        std::memcpy(::cornerMoves, cornerMoves, sizeof cornerMoves);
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
               std::memcmp(cornerMoves, o.cornerMoves, sizeof cornerMoves) == 0;
    }
};

// Piece lists agree with the board: every piece listed once, kings first.
inline bool ListsConsistent() {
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
                board[m.to] = piece;
                total += Perft(depth - 1);
            }
            board[m.to] = QUEEN;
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
