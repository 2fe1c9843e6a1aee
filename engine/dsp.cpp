/*
 * Turns a move into the texts it may be typed as, and a piece letter into its code. algbrGnu
 * empties all five slots first, so an early return leaves no stale text, then fills them by kind
 * of move: castling, pawn or piece. The helpers write through a moving pointer without checking
 * bounds.
 */
#include "engine/dsp.h"

#include "engine/position.h"

namespace {

// Indexed by piece code; the blank holds place 0, which CharToPiece skips.
const char kUpper[] = " PNBRQK";
const char kLower[] = " pnbrqk";
const char kKingSide[3][4] = {"o-o", "O-O", "0-0"};
const char kQueenSide[3][6] = {"o-o-o", "O-O-O", "0-0-0"};

void Copy(char* dst, const char* src) {
    while ((*dst++ = *src++) != '\0') {
    }
}

// Letter, origin, capture mark, target square.
void PieceForm(char* p, char letter, const char* origin, bool capture, short to) {
    *p++ = letter;
    while (*origin != '\0') *p++ = *origin++;
    // The longest text, such as "Ra1xa8", is six characters plus the terminator and exactly fills
    // a slot.
    if (capture) *p++ = 'x';
    *PutSquare(p, to) = '\0';
}

}  // namespace

char* PutSquare(char* p, short square) {
    *p++ = static_cast<char>('a' + square % 8);
    *p++ = static_cast<char>('1' + square / 8);
    return p;
}

short CharToPiece(char ch) {
    for (short i = 1; i <= KING; ++i)
        if (kUpper[i] == ch || kLower[i] == ch) return i;
    return 0;
}

void algbrGnu(const Position& pos, short from, short to, char (&mvstr)[5][7]) {
    for (char* form : mvstr) form[0] = '\0';
    // The mark in from means king side, in to queen side; slot 0 stays empty.
    if (from == kCastleMark || to == kCastleMark) {
        for (int i = 0; i < 3; ++i) Copy(mvstr[i + 1], from == kCastleMark ? kKingSide[i] : kQueenSide[i]);
        return;
    }
    if (from < 0 || from > 63 || to < 0 || to > 63 || from == to) return;

    char* p = PutSquare(mvstr[0], from);
    *PutSquare(p, to) = '\0';

    const short piece = pos.board[from];
    const char fromFile = static_cast<char>('a' + from % 8);
    const char fromRank = static_cast<char>('1' + from / 8);
    const char toFile = static_cast<char>('a' + to % 8);
    if (piece == PAWN) {
        if (from % 8 == to % 8) {
            *PutSquare(mvstr[1], to) = '\0';
            *PutSquare(mvstr[2], to) = '\0';
        } else {
            // The change of file alone decides this, so en passant onto an empty square counts
            // too: e4 to d5 gives "ed", "ed5" and "exd5".
            mvstr[1][0] = fromFile;
            mvstr[1][1] = toFile;
            mvstr[1][2] = '\0';
            mvstr[2][0] = fromFile;
            *PutSquare(mvstr[2] + 1, to) = '\0';
            mvstr[3][0] = fromFile;
            mvstr[3][1] = 'x';
            *PutSquare(mvstr[3] + 2, to) = '\0';
        }
        return;
    }

    const char letter = piece >= 0 && piece <= KING ? kUpper[piece] : ' ';
    const bool capture = pos.board[to] != EMPTY;
    const char rankOnly[] = {fromRank, '\0'};
    const char fileOnly[] = {fromFile, '\0'};
    const char both[] = {fromFile, fromRank, '\0'};
    // A rook on a1 taking on a8 gives "Rxa8", "R1xa8", "Raxa8" and "Ra1xa8", whether or not
    // another rook could also go there.
    PieceForm(mvstr[1], letter, "", capture, to);
    PieceForm(mvstr[2], letter, rankOnly, capture, to);
    PieceForm(mvstr[3], letter, fileOnly, capture, to);
    PieceForm(mvstr[4], letter, both, capture, to);
}
