/*
 * Generates moves by stepping from cell to cell over the mailbox board, and resolves move texts by
 * comparing them with rendered moves. PrepareRuleCandidates fills both attack maps before it
 * generates, since castling reads the opponent's map, and then renders each move's forms.
 * ResolveByRule compares the text with those forms, tests the matches for king safety and plays
 * the move if one is left. Generated moves and trial reply captures share moveList, with listEnd
 * marking where the next goes.
 */
#include "engine/generate.h"

#include "engine/dsp.h"

#include <cstring>

namespace {

// Cells outside the board hold a negative number, so a step over an edge shows without file or
// rank arithmetic.
bool OnBoard(int cell) { return mailbox[cell] >= 0; }

// The directions of piece p of colour: a pawn's are its two captures.
int FirstDir(short p, short colour) { return p == PAWN ? pawnCaptureDir[colour] : firstDir[p]; }
int LastDir(short p, short colour) { return p == PAWN ? pawnCaptureDir[colour] + 1 : lastDir[p]; }

// Every square the listed pieces of colour reach along their directions
// (pawns: their two captures), each ray up to and including its first
// occupied square, a piece that does not slide one step only:
// visit(from, piece, square).
template <class Visit>
void WalkRays(const Position& pos, short colour, Visit visit) {
    // pieceCount is the index of the last list entry, one less than the number of men, hence the
    // inclusive bound.
    for (int i = 0; i <= pos.pieceCount[colour]; ++i) {
        const short sq = pos.pieceList[colour][i];
        const short p = pos.board[sq];
        const int m = mailIndex[sq];
        for (int d = FirstDir(p, colour); d <= LastDir(p, colour); ++d) {
            int cell = m + dirOffset[d];
            while (OnBoard(cell)) {
                const short t = mailbox[cell];
                // The visit comes before the occupancy test, so a square holding a man of the same
                // colour is reached too: a defended man's square counts as attacked.
                visit(sq, p, t);
                if (!slides[p] || pos.board[t] != EMPTY) break;
                cell += dirOffset[d];
            }
        }
    }
}

}  // namespace

void Generator::ComputeAttacks(short colour) {
    short* map = attackMap[colour];
    for (int s = 0; s < 64; ++s) map[s] = 0;
    WalkRays(pos, colour, [map](short, short p, short t) {
        // Zero means no attacker yet, so it is tested apart from the comparison. A rook and a
        // knight on one square leave the knight's code, whichever is visited first.
        if (map[t] == 0 || map[t] > p) map[t] = p;
    });
}

int Generator::GenerateMoves(short colour) {
    listEnd = 0;
    for (int i = 0; i <= pos.pieceCount[colour]; ++i) GeneratePieceMoves(pos.pieceList[colour][i], colour);
    // The attack map of the other colour must already be filled for this position, as Castling
    // reads it.
    if (pos.kingMoves[colour] == 0) {
        if (Castling(colour, KING_SIDE, CASTLE_TEST)) moveList[listEnd++] = MoveRecord{kCastleMark, 0, 0};
        if (Castling(colour, QUEEN_SIDE, CASTLE_TEST)) moveList[listEnd++] = MoveRecord{0, kCastleMark, 0};
    }
    return listEnd;
}

void Generator::GeneratePieceMoves(short square, short colour) {
    const short p = pos.board[square];
    const short x = opponentOf[colour];
    const int m = mailIndex[square];
    if (p == PAWN) {
        const short step = colour == WHITE ? 8 : -8;
        const short homeRank = colour == WHITE ? 1 : 6;
        const short one = square + step;
        // A pawn on its last rank cannot arise from play; it has no step.
        if (one >= 0 && one < 64 && pos.board[one] == EMPTY) {
            AddMove(square, one);
            // The double step is tried only once the first square is known to be empty. From
            // square 12 White tries 20, then 28; starting on the home rank keeps the second index
            // on the board.
            if (square / 8 == homeRank && pos.board[one + step] == EMPTY) AddMove(square, one + step);
        }
        for (int d = pawnCaptureDir[colour]; d <= pawnCaptureDir[colour] + 1; ++d) {
            const short t = mailbox[m + dirOffset[d]];
            // The sign test must come first: a negative cell cannot index color, and epSquare can
            // itself be -1. The en passant square is empty, so it needs its own condition.
            if (t >= 0 && (pos.color[t] == x || t == pos.epSquare)) AddMove(square, t);
        }
        return;
    }
    if (p < PAWN || p > KING) return;
    for (int d = firstDir[p]; d <= lastDir[p]; ++d) {
        int cell = m + dirOffset[d];
        if (slides[p]) {
            while (OnBoard(cell)) {
                const short t = mailbox[cell];
                // A man of the same colour ends the ray before its square is added, an opposing
                // one after it.
                if (pos.color[t] == colour) break;
                AddMove(square, t);
                if (pos.color[t] == x) break;
                cell += dirOffset[d];
            }
        } else {
            const short t = mailbox[cell];
            if (t >= 0 && pos.color[t] != colour) AddMove(square, t);
        }
    }
}

void Generator::AddMove(short from, short to) {
    unsigned short flags = 0;
    if (pos.board[from] == PAWN) {
        // A promotion gives one record, not one for each piece; the piece chosen reaches PlayMove
        // separately as choice.
        if (to / 8 == 0 || to / 8 == 7)
            flags = FLAG_PROMOTE;
        else if (to == pos.epSquare)
            flags = FLAG_EP;
    }
    if (listEnd < kMoveListSize) moveList[listEnd++] = MoveRecord{from, to, flags};
}

short Generator::Castling(short colour, CastleSide side, CastleMode mode) {
    switch (mode) {
    case CASTLE_TEST: {
        if (!CastlingRight(pos, colour, side) || !CastlingPathClear(pos, colour, side)) return 0;
        const CastlingSquares c = CastlingSquaresOf(pos, colour, side);
        const short* enemy = attackMap[opponentOf[colour]];
        const short step = c.kingTo > c.kingFrom ? 1 : -1;
        // The exit sits inside the loop so that both ends are tested, even when the king already
        // stands on its target. From square 4 to 2 it tests 4, 3 and 2, and no square beyond that
        // only the rook crosses.
        for (short s = c.kingFrom;; s += step) {
            if (enemy[s] != 0) return 0;
            if (s == c.kingTo) break;
        }
        return 1;
    }
    case CASTLE_DO:
    case CASTLE_UNDO: MoveCastlingPieces(pos, colour, side, mode == CASTLE_UNDO); return 1;
    }
    return 0;
}

void Generator::GenerateCaptures(short capturer, short victim) {
    WalkRays(pos, capturer, [this, victim](short from, short, short t) {
        // Moves are appended without resetting listEnd, which lets LeavesKingCapturable keep the
        // entries before them.
        if (pos.color[t] == victim && listEnd < kMoveListSize) moveList[listEnd++] = MoveRecord{from, t, 0};
    });
}

short Generator::LeavesKingCapturable(short mover, MoveRecord move) {
    const int candidates = listEnd;
    const Captured captured = ApplyMove(pos, mover, move);
    GenerateCaptures(opponentOf[mover], mover);
    short yes = 0;
    for (int i = candidates; i < listEnd; ++i) {
        const short t = moveList[i].to;
        if (pos.board[t] == KING && pos.color[t] == mover) {
            yes = 1;
            break;
        }
    }
    // Dropping the replies and taking the move back restores the list for the next test; the
    // replies had to be read while the move still stood on the board.
    listEnd = candidates;
    RetractMove(pos, mover, move, captured);
    return yes;
}

void PrepareRuleCandidates(Position& pos, RuleCandidates& c) {
    Generator g(pos);
    g.ComputeAttacks(WHITE);
    g.ComputeAttacks(BLACK);
    c.count = g.GenerateMoves(pos.sideToMove);
    std::memcpy(c.moves, g.moveList, sizeof(MoveRecord) * static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i) algbrGnu(pos, c.moves[i].from, c.moves[i].to, c.forms[i]);
}

short ResolveByRule(Position& pos, const RuleCandidates& c, const char* text, short choice) {
    Generator g(pos);
    int count = 0;
    MoveRecord found{};
    for (int i = 0; i < c.count; ++i) {
        bool match = false;
        // Unused forms are empty and skipped, so an empty text matches nothing.
        for (const char* form : c.forms[i])
            match = match || (form[0] != '\0' && form[0] == text[0] && std::strcmp(form, text) == 0);
        // Matching comes first, so only moves the text names are played and taken back. With two
        // knights able to reach the target, a text naming both still resolves if one of them is
        // pinned.
        if (match && !g.LeavesKingCapturable(pos.sideToMove, c.moves[i])) {
            ++count;
            found = c.moves[i];
        }
    }
    if (count != 1) return 0;
    PlayMove(pos, found, choice);
    return 1;
}

short ResolveByRule(Position& pos, const RuleCandidates& c, char* text) {
    short choice = 0;
    // The caller's buffer stays cut: "e8=Q" becomes "e8", and the Q gives the choice.
    if (char* eq = std::strchr(text, '=')) {
        *eq = '\0';
        choice = CharToPiece(eq[1]);
    }
    return ResolveByRule(pos, c, text, choice);
}

short PlayMoveTextByRule(Position& pos, const char* text, short choice) {
    RuleCandidates c;
    PrepareRuleCandidates(pos, c);
    return ResolveByRule(pos, c, text, choice);
}

short MakeStringMoveByRule(Position& pos, char* text) {
    short choice = 0;
    if (char* eq = std::strchr(text, '=')) {
        *eq = '\0';
        choice = CharToPiece(eq[1]);
    }
    return PlayMoveTextByRule(pos, text, choice);
}
