#include "engine/fen.h"

#include "engine/dsp.h"
#include "engine/generate.h"
#include "engine/position.h"

#include <climits>
#include <cstring>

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

// Appends value in decimal at p and gives the end.
char* PutNumber(char* p, unsigned value) {
    char digits[10];
    int n = 0;
    do digits[n++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) != 0);
    while (n > 0) *p++ = digits[--n];
    return p;
}

// A FEN taken apart, before anything reaches the engine.
struct SetUp {
    short board[64] = {};
    short color[64] = {};
    short side = WHITE;
    const char* rights = nullptr;  // the castling field, up to its blank
    short ep = -1;
    unsigned clock = 0;
    unsigned fullmove = 1;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// A field ends at a blank or the end of the text.
bool FieldEnds(const char* p) { return *p == '\0' || IsBlank(*p); }

// Decimal digits up to INT_MAX, so that move numbers worked out from it fit.
bool ReadNumber(const char*& p, unsigned& value) {
    if (*p < '0' || *p > '9') return false;
    unsigned long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        if (v > INT_MAX) return false;
    }
    value = static_cast<unsigned>(v);
    return FieldEnds(p);
}

bool Parse(const char* p, SetUp& u) {
    p = SkipBlanks(p);
    for (int rank = 7; rank >= 0; --rank) {
        int file = 0;
        for (; file < 8 && !FieldEnds(p) && *p != '/'; ++p) {
            if (*p >= '1' && *p <= '8') {
                file += *p - '0';
                continue;
            }
            short piece = 0, colour = 0;
            for (short c = WHITE; c <= BLACK && piece == 0; ++c)
                for (short k = PAWN; k <= KING; ++k)
                    if (kLetters[c][k] == *p) {
                        piece = k;
                        colour = c;
                    }
            if (piece == 0) return false;
            u.board[8 * rank + file] = piece;
            u.color[8 * rank + file] = colour;
            ++file;
        }
        if (file != 8) return false;
        if (rank > 0 && *p++ != '/') return false;
    }
    if (!IsBlank(*p)) return false;
    p = SkipBlanks(p);
    if (*p != 'w' && *p != 'b') return false;
    u.side = *p++ == 'b' ? BLACK : WHITE;
    if (!IsBlank(*p)) return false;
    p = SkipBlanks(p);
    u.rights = p;
    if (*p == '-') {
        ++p;
    } else {
        for (; !FieldEnds(p); ++p) {
            const char c = *p;
            const bool letter =
                c == 'K' || c == 'Q' || c == 'k' || c == 'q' || (c >= 'A' && c <= 'H') || (c >= 'a' && c <= 'h');
            if (!letter) return false;
        }
        if (p == u.rights) return false;
    }
    if (!IsBlank(*p)) return false;
    p = SkipBlanks(p);
    if (*p == '-') {
        ++p;
    } else {
        if (p[0] < 'a' || p[0] > 'h' || p[1] < '1' || p[1] > '8') return false;
        u.ep = static_cast<short>(8 * (p[1] - '1') + (p[0] - 'a'));
        p += 2;
    }
    if (!FieldEnds(p)) return false;
    p = SkipBlanks(p);
    if (*p != '\0') {
        if (!ReadNumber(p, u.clock)) return false;
        p = SkipBlanks(p);
        if (!ReadNumber(p, u.fullmove)) return false;
        // Some programs write 0 for the first move, as other readers take it.
        if (u.fullmove == 0) u.fullmove = 1;
        p = SkipBlanks(p);
    }
    return *p == '\0';
}

// The castling field as rook squares by RightIndex (-1 where none). A
// right whose king or rook is missing is a fault unless lax, which keeps
// it on its corner instead.
FenFault ResolveRights(const SetUp& u, bool lax, short rooks[4], bool& offCorner) {
    for (int r = 0; r < 4; ++r) rooks[r] = -1;
    offCorner = false;
    if (*u.rights == '-') return FEN_OK;
    for (const char* p = u.rights; !FieldEnds(p); ++p) {
        const char c = *p;
        const short colour = (c >= 'A' && c <= 'Z') ? WHITE : BLACK;
        const short b = colour == WHITE ? 0 : 56;
        const char upper = static_cast<char>(colour == WHITE ? c : c - 'a' + 'A');
        short king = -1;
        for (short s = b; s < b + 8; ++s)
            if (u.board[s] == KING && u.color[s] == colour) king = s;
        auto ownRook = [&](short s) { return u.board[s] == ROOK && u.color[s] == colour; };
        short rook = -1;
        CastleSide side = KING_SIDE;
        if (upper == 'K' || upper == 'Q') {
            side = upper == 'K' ? KING_SIDE : QUEEN_SIDE;
            if (king >= 0) {
                // The outermost rook of that wing.
                if (side == KING_SIDE) {
                    for (short s = static_cast<short>(b + 7); s > king && rook < 0; --s)
                        if (ownRook(s)) rook = s;
                } else {
                    for (short s = b; s < king && rook < 0; ++s)
                        if (ownRook(s)) rook = s;
                }
            }
            if (rook < 0 && lax) rook = static_cast<short>(side == KING_SIDE ? b + 7 : b);
        } else {
            const short s = static_cast<short>(b + (upper - 'A'));
            if (king >= 0 && s != king && ownRook(s)) rook = s;
            if (rook < 0 && lax && s != king) rook = s;
            side = s > (king >= 0 ? king : b + 4) ? KING_SIDE : QUEEN_SIDE;
        }
        if (rook < 0) {
            if (lax) continue;
            return FEN_CASTLING;
        }
        const int r = RightIndex(colour, side);
        // One right per wing: a second letter for it reads as nothing.
        if (rooks[r] >= 0) return FEN_UNREADABLE;
        rooks[r] = rook;
        const short corner = static_cast<short>(side == KING_SIDE ? b + 7 : b);
        if (rook != corner || king != b + 4) offCorner = true;
    }
    return FEN_OK;
}

// What the set-up holds that play could not have led to, judged on its
// own arrays.
FenFault Judge(const SetUp& u) {
    int kings[3] = {}, men[3] = {};
    for (int s = 0; s < 64; ++s) {
        if (u.color[s] == NOCOLOR) continue;
        ++men[u.color[s]];
        kings[u.color[s]] += u.board[s] == KING;
    }
    if (kings[WHITE] != 1 || kings[BLACK] != 1) return FEN_KING_COUNT;
    if (men[WHITE] > 16 || men[BLACK] > 16) return FEN_TOO_MANY_MEN;
    for (int f = 0; f < 8; ++f)
        if (u.board[f] == PAWN || u.board[56 + f] == PAWN) return FEN_PAWN_ON_END_RANK;
    return FEN_OK;
}

// The en passant square must be one the other side's pawn has just crossed
// with its double step: that pawn beyond it, the square and the pawn's
// starting square empty.
FenFault JudgeEnPassant(const SetUp& u) {
    if (u.ep < 0) return FEN_OK;
    const short x = opponentOf[u.side];
    const int rank = u.side == WHITE ? 5 : 2;
    const int step = u.side == WHITE ? -8 : 8;
    const int pawn = u.ep + step, start = u.ep - step;
    if (u.ep / 8 != rank || u.board[pawn] != PAWN || u.color[pawn] != x || u.board[u.ep] != EMPTY ||
        u.board[start] != EMPTY)
        return FEN_EN_PASSANT;
    return FEN_OK;
}

FenFault SetUpPosition(Position& pos, const char* fen, bool isChess960, bool lax) {
    InitProgram(pos);
    SetUp u;
    if (fen == nullptr || !Parse(fen, u)) return FEN_UNREADABLE;
    FenFault fault = lax ? FEN_OK : Judge(u);
    short rooks[4];
    bool offCorner = false;
    if (fault == FEN_OK) fault = ResolveRights(u, lax, rooks, offCorner);
    if (fault == FEN_OK && !lax) fault = JudgeEnPassant(u);
    if (fault != FEN_OK) return fault;
    for (short s = 0; s < 64; ++s) PlacePiece(pos, s, u.color[s], u.board[s]);
    pos.sideToMove = u.side;
    pos.opponent = opponentOf[u.side];
    RebuildPieceLists(pos);
    SetCastlingRooks(pos, rooks, isChess960 || offCorner);
    pos.epSquare = pos.playedEpSquare = u.ep;
    pos.halfmoveClock = u.clock;
    pos.fullmoveNumber = u.fullmove;
    if (!lax) {
        // The side to move could take the other king.
        Generator g(pos);
        g.ComputeAttacks(pos.sideToMove);
        if (g.attackMap[pos.sideToMove][pos.pieceList[pos.opponent][0]] != 0) {
            ResetGameState(pos);
            return FEN_CHECK;
        }
    }
    return FEN_OK;
}

}  // namespace

FenFault ReadFen(Position& pos, const char* fen, bool isChess960) { return SetUpPosition(pos, fen, isChess960, false); }

FenFault PlaceFen(Position& pos, const char* fen, bool isChess960) { return SetUpPosition(pos, fen, isChess960, true); }

void WriteFen(const Position& pos, char* out, size_t size) {
    if (size == 0) return;
    char fen[kFenSize];
    char* p = fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int s = 8 * rank + file;
            if (pos.board[s] <= EMPTY || pos.board[s] > KING || pos.color[s] < WHITE || pos.color[s] > BLACK) {
                ++empty;
                continue;
            }
            if (empty) *p++ = static_cast<char>('0' + empty);
            empty = 0;
            *p++ = kLetters[pos.color[s]][pos.board[s]];
        }
        if (empty) *p++ = static_cast<char>('0' + empty);
        if (rank) *p++ = '/';
    }
    *p++ = ' ';
    *p++ = pos.sideToMove == BLACK ? 'b' : 'w';
    *p++ = ' ';
    const char* rights = p;
    for (const auto& r : kRights) {
        if (!CastlingRight(pos, r.colour, r.side)) continue;
        const short file = CastlingSquaresOf(pos, r.colour, r.side).rookFrom % 8;
        *p++ = !pos.chess960 ? r.letter : static_cast<char>((r.colour == WHITE ? 'A' : 'a') + file);
    }
    if (p == rights) *p++ = '-';
    *p++ = ' ';
    if (pos.playedEpSquare >= 0 && pos.playedEpSquare < 64)
        p = PutSquare(p, pos.playedEpSquare);
    else
        *p++ = '-';
    *p++ = ' ';
    p = PutNumber(p, pos.halfmoveClock);
    *p++ = ' ';
    p = PutNumber(p, pos.fullmoveNumber);
    // --positions writes one of these a game: no formatting call for them.
    const size_t length = static_cast<size_t>(p - fen);
    const size_t kept = length < size ? length : size - 1;
    std::memcpy(out, fen, kept);
    out[kept] = '\0';
}
