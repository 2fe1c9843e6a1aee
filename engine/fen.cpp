#include "engine/fen.h"

#include "engine/position.h"

#include <cstdio>

namespace {

const char kLetters[3][8] = {" PNBRQK", " PNBRQK", " pnbrqk"};

// White's rights before Black's, each side's king-side first.
const struct {
    short colour;
    CastleSide side;
    char letter;
} kRights[] = {
    {WHITE, KING_SIDE, 'K'},
    {WHITE, QUEEN_SIDE, 'Q'},
    {BLACK, KING_SIDE, 'k'},
    {BLACK, QUEEN_SIDE, 'q'},
};

char* PutSquare(char* p, short square) {
    *p++ = static_cast<char>('a' + square % 8);
    *p++ = static_cast<char>('1' + square / 8);
    return p;
}

}  // namespace

void WriteFen(char* out, size_t size) {
    if (size == 0) return;
    char fen[kFenSize];
    char* p = fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int s = 8 * rank + file;
            if (board[s] <= EMPTY || board[s] > KING || color[s] < WHITE || color[s] > BLACK) {
                ++empty;
                continue;
            }
            if (empty) *p++ = static_cast<char>('0' + empty);
            empty = 0;
            *p++ = kLetters[color[s]][board[s]];
        }
        if (empty) *p++ = static_cast<char>('0' + empty);
        if (rank) *p++ = '/';
    }
    *p++ = ' ';
    *p++ = sideToMove == BLACK ? 'b' : 'w';
    *p++ = ' ';
    const char* rights = p;
    for (const auto& r : kRights)
        if (CastlingRight(r.colour, r.side)) *p++ = r.letter;
    if (p == rights) *p++ = '-';
    *p++ = ' ';
    if (playedEpSquare >= 0 && playedEpSquare < 64)
        p = PutSquare(p, playedEpSquare);
    else
        *p++ = '-';
    std::snprintf(p, sizeof fen - static_cast<size_t>(p - fen), " %u %u", halfmoveClock, fullmoveNumber);
    std::snprintf(out, size, "%s", fen);
}
