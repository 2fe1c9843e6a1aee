#include "engine/generate.h"

#include "engine/dsp.h"

#include <cstring>

MoveRecord moveList[kMoveListSize];
short attackMap[3][64];

namespace {

// The next free entry of moveList.
int listEnd = 0;

void SetPawnDirs(short colour) {
    firstDir[PAWN] = pawnCaptureDir[colour];
    lastDir[PAWN] = pawnCaptureDir[colour] + 1;
}

bool OnBoard(int cell) { return mailbox[cell] >= 0; }

// Every square the listed pieces of colour reach along their directions
// (pawns: their two captures), each ray up to and including its first
// occupied square, a piece that does not slide one step only:
// visit(from, piece, square).
template <class Visit>
void WalkRays(short colour, Visit visit) {
    SetPawnDirs(colour);
    for (int i = 0; i <= pieceCount[colour]; ++i) {
        const short sq = pieceList[colour][i];
        const short p = board[sq];
        const int m = mailIndex[sq];
        for (int d = firstDir[p]; d <= lastDir[p]; ++d) {
            int cell = m + dirOffset[d];
            while (OnBoard(cell)) {
                const short t = mailbox[cell];
                visit(sq, p, t);
                if (!slides[p] || board[t] != EMPTY) break;
                cell += dirOffset[d];
            }
        }
    }
}

}  // namespace

void ComputeAttacks(short colour) {
    short* map = attackMap[colour];
    for (int s = 0; s < 64; ++s) map[s] = 0;
    WalkRays(colour, [map](short, short p, short t) {
        if (map[t] == 0 || map[t] > p) map[t] = p;
    });
}

int GenerateMoves(short colour) {
    listEnd = 0;
    SetPawnDirs(colour);
    for (int i = 0; i <= pieceCount[colour]; ++i) GeneratePieceMoves(pieceList[colour][i], colour);
    if (kingMoves[colour] == 0) {
        if (Castling(colour, KING_SIDE, CASTLE_TEST)) moveList[listEnd++] = MoveRecord{kCastleMark, 0, 0};
        if (Castling(colour, QUEEN_SIDE, CASTLE_TEST)) moveList[listEnd++] = MoveRecord{0, kCastleMark, 0};
    }
    return listEnd;
}

void GeneratePieceMoves(short square, short colour) {
    const short p = board[square];
    const short x = opponentOf[colour];
    const int m = mailIndex[square];
    if (p == PAWN) {
        const short step = colour == WHITE ? 8 : -8;
        const short homeRank = colour == WHITE ? 1 : 6;
        const short one = square + step;
        // A pawn on its last rank cannot arise from play; it has no step.
        if (one >= 0 && one < 64 && board[one] == EMPTY) {
            AddMove(square, one);
            if (square / 8 == homeRank && board[one + step] == EMPTY) AddMove(square, one + step);
        }
        for (int d = pawnCaptureDir[colour]; d <= pawnCaptureDir[colour] + 1; ++d) {
            const short t = mailbox[m + dirOffset[d]];
            if (t >= 0 && (color[t] == x || t == epSquare)) AddMove(square, t);
        }
        return;
    }
    if (p < PAWN || p > KING) return;
    for (int d = firstDir[p]; d <= lastDir[p]; ++d) {
        int cell = m + dirOffset[d];
        if (slides[p]) {
            while (OnBoard(cell)) {
                const short t = mailbox[cell];
                if (color[t] == colour) break;
                AddMove(square, t);
                if (color[t] == x) break;
                cell += dirOffset[d];
            }
        } else {
            const short t = mailbox[cell];
            if (t >= 0 && color[t] != colour) AddMove(square, t);
        }
    }
}

void AddMove(short from, short to) {
    unsigned short flags = 0;
    if (board[from] == PAWN) {
        if (to / 8 == 0 || to / 8 == 7)
            flags = FLAG_PROMOTE;
        else if (to == epSquare)
            flags = FLAG_EP;
    }
    if (listEnd < kMoveListSize) moveList[listEnd++] = MoveRecord{from, to, flags};
}

short Castling(short colour, CastleSide side, CastleMode mode) {
    switch (mode) {
    case CASTLE_TEST: {
        if (!CastlingRight(colour, side) || !CastlingPathClear(colour, side)) return 0;
        const CastlingSquares c = CastlingSquaresOf(colour, side);
        const short* enemy = attackMap[opponentOf[colour]];
        const short step = c.kingTo > c.kingFrom ? 1 : -1;
        for (short s = c.kingFrom;; s += step) {
            if (enemy[s] != 0) return 0;
            if (s == c.kingTo) break;
        }
        return 1;
    }
    case CASTLE_DO:
    case CASTLE_UNDO: MoveCastlingPieces(colour, side, mode == CASTLE_UNDO); return 1;
    }
    return 0;
}

void GenerateCaptures(short capturer, short victim) {
    WalkRays(capturer, [victim](short from, short, short t) {
        if (color[t] == victim && listEnd < kMoveListSize) moveList[listEnd++] = MoveRecord{from, t, 0};
    });
}

short LeavesKingCapturable(short mover, MoveRecord move) {
    const int candidates = listEnd;
    const Captured captured = ApplyMove(mover, move);
    GenerateCaptures(opponentOf[mover], mover);
    short yes = 0;
    for (int i = candidates; i < listEnd; ++i) {
        const short t = moveList[i].to;
        if (board[t] == KING && color[t] == mover) {
            yes = 1;
            break;
        }
    }
    listEnd = candidates;
    RetractMove(mover, move, captured);
    return yes;
}

void PrepareRuleCandidates(RuleCandidates& c) {
    ComputeAttacks(WHITE);
    ComputeAttacks(BLACK);
    c.count = GenerateMoves(sideToMove);
    std::memcpy(c.moves, moveList, sizeof(MoveRecord) * static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i) {
        algbrGnu(c.moves[i].from, c.moves[i].to);
        std::memcpy(c.forms[i], mvstr, sizeof mvstr);
    }
}

short ResolveByRule(const RuleCandidates& c, const char* text, short choice) {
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

short ResolveByRule(const RuleCandidates& c, char* text) {
    short choice = 0;
    if (char* eq = std::strchr(text, '=')) {
        *eq = '\0';
        choice = CharToPiece(eq[1]);
    }
    return ResolveByRule(c, text, choice);
}

short PlayMoveTextByRule(const char* text, short choice) {
    static RuleCandidates c;
    PrepareRuleCandidates(c);
    return ResolveByRule(c, text, choice);
}

short MakeStringMoveByRule(char* text) {
    short choice = 0;
    if (char* eq = std::strchr(text, '=')) {
        *eq = '\0';
        choice = CharToPiece(eq[1]);
    }
    return PlayMoveTextByRule(text, choice);
}
