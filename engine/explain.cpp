/*
 * Turns a move text that cannot be played into a sentence saying why. ExplainMoveText has the
 * reference generator's candidates judged once, for legality and for a written form equal to the
 * text, and the later steps draw on that one list. Exact matches decide first: a single legal one
 * gives an empty string, several are listed, and illegal ones are put down to the king's safety.
 * Only when nothing matches is the text read loosely, and the answer then narrows from castling to
 * legal moves of the same kind of man to the same square, and last to the men themselves.
 */
#include "engine/explain.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/dsp.h"
#include "engine/generate.h"
#include "engine/position.h"

namespace {

// Arrays of characters, not of pointers, which would be data the loader writes.
constexpr char kPieceNames[7][7] = {"", "pawn", "knight", "bishop", "rook", "queen", "king"};
const char kLetters[] = " PNBRQK";
constexpr char kCountWords[11][6] = {"no",  "one",   "two",   "three", "four", "five",
                                     "six", "seven", "eight", "nine",  "ten"};

// The table ends at ten, so 11 and above come out in digits.
std::string CountWord(size_t n) { return n < std::size(kCountWords) ? kCountWords[n] : std::to_string(n); }

std::string SquareName(short square) {
    char name[3] = {};
    PutSquare(name, square);
    return name;
}

const char* SideName(short colour) { return colour == WHITE ? "White" : "Black"; }

// Every pseudo-legal move of the side to move, the reference generator's,
// with whether it is legal and whether the text names it.
struct Judged {
    MoveRecord move;
    bool legal;
    bool named;
};

// The text must come without its promotion suffix. Illegal moves stay in the list, since they are
// what explains a text that matches nothing legal.
std::vector<Judged> JudgeMoves(Position& pos, const std::string& text) {
    auto candidates = std::make_unique<RuleCandidates>();
    PrepareRuleCandidates(pos, *candidates);
    Generator g(pos);
    std::vector<Judged> moves;
    for (int i = 0; i < candidates->count; ++i) {
        bool named = false;
        // An empty form must not match, because the text itself is empty once the suffix of "=Q"
        // has been cut off.
        for (const char* form : candidates->forms[i]) named = named || (form[0] != '\0' && text == form);
        moves.push_back({candidates->moves[i], !g.LeavesKingCapturable(pos.sideToMove, candidates->moves[i]), named});
    }
    return moves;
}

// The mark stands in from for king-side and in to for queen-side, so neither field may be used as
// a board index before this test.
bool IsCastling(const MoveRecord& m) { return m.from == kCastleMark || m.to == kCastleMark; }

bool Captures(const Position& pos, const MoveRecord& m) {
    // An en passant capture lands on an empty square, so only its flag tells it from a plain move.
    return !IsCastling(m) && (pos.board[m.to] != EMPTY || (m.flags & FLAG_EP) != 0);
}

// Standard notation among the legal moves given.
std::string Notation(const Position& pos, const MoveRecord& m, short choice, const std::vector<Judged>& moves) {
    if (m.from == kCastleMark) return "O-O";
    if (m.to == kCastleMark) return "O-O-O";
    const short piece = pos.board[m.from];
    std::string out;
    if (piece == PAWN) {
        if (Captures(pos, m)) out = std::string(1, static_cast<char>('a' + m.from % 8)) + "x";
    } else {
        out = kLetters[piece];
        bool sameFile = false, sameRank = false, other = false;
        // Only another legal move of the same kind of man to the same square calls for more
        // detail; a man that may not move there for its king's sake does not.
        for (const Judged& j : moves) {
            const MoveRecord& o = j.move;
            if (!j.legal || IsCastling(o) || o.to != m.to || o.from == m.from || pos.board[o.from] != piece) continue;
            other = true;
            sameFile = sameFile || o.from % 8 == m.from % 8;
            sameRank = sameRank || o.from / 8 == m.from / 8;
        }
        // The file is preferred, then the rank, then the whole square. Knights on b1 and f3 give
        // "Nbd2"; rooks on a1 and a5 share the file and give "R1a3".
        if (other && !sameFile)
            out += static_cast<char>('a' + m.from % 8);
        else if (other && !sameRank)
            out += static_cast<char>('1' + m.from / 8);
        else if (other)
            out += SquareName(m.from);
        if (Captures(pos, m)) out += 'x';
    }
    out += SquareName(m.to);
    // The piece comes from the text, not from the move: with none given, or one outside knight to
    // queen, "e8" is written "e8=Q".
    if (m.flags & FLAG_PROMOTE)
        out += std::string("=") + kLetters[choice >= KNIGHT && choice <= QUEEN ? choice : static_cast<short>(QUEEN)];
    return out;
}

// "A", "A and B", "A, B and C", in sorted order; or with "or".
std::string JoinNames(std::vector<std::string> names, const char* last = " and ") {
    std::sort(names.begin(), names.end());
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? last : ", ";
        out += names[i];
    }
    return out;
}

// What a text says it does, read loosely: the piece, the square it goes
// to, whether it captures, and the file, rank or square it leaves from.
struct Reading {
    short piece = 0;  // 0: the text reads as no move
    short to = -1;
    bool capture = false;
    // Counted from 0, with -1 where the text does not say.
    int fromFile = -1, fromRank = -1;
    int castle = -1;  // a CastleSide for castling
};

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

// Works inwards from both ends: the last two characters are the target, a leading capital is the
// piece, and what remains is an origin with an optional "x". "Nbxd7" gives target 6 * 8 + 3 = 51,
// middle "bx", so a capture from file 1.
Reading ReadText(const Position& pos, const std::string& text) {
    Reading r;
    for (const char* kingSide : {"O-O", "0-0", "o-o"})
        if (text == kingSide) r.castle = KING_SIDE;
    for (const char* queenSide : {"O-O-O", "0-0-0", "o-o-o"})
        if (text == queenSide) r.castle = QUEEN_SIDE;
    if (r.castle >= 0) {
        r.piece = KING;
        return r;
    }
    const size_t n = text.size();
    if (n < 2 || !IsFile(text[n - 2]) || !IsRank(text[n - 1])) return r;
    r.to = static_cast<short>((text[n - 1] - '1') * 8 + (text[n - 2] - 'a'));
    std::string middle;
    if (text[0] >= 'A' && text[0] <= 'Z') {
        r.piece = CharToPiece(text[0]);
        if (r.piece == 0 || r.piece == PAWN) return Reading();
        // A capital first and a file letter second from the end mean at least three characters, so
        // n - 3 cannot wrap.
        middle = text.substr(1, n - 3);
    } else {
        r.piece = PAWN;
        middle = text.substr(0, n - 2);
    }
    if (!middle.empty() && middle.back() == 'x') {
        r.capture = true;
        middle.pop_back();
    }
    // "g1f3" gives file 6 and rank 0, and the man is looked up on square 6. If the side to move
    // has none there, piece becomes 0 and the text counts as no move.
    if (middle.size() == 2 && IsFile(middle[0]) && IsRank(middle[1])) {
        r.fromFile = middle[0] - 'a';
        r.fromRank = middle[1] - '1';
        // Coordinates name the man by its square, whatever its kind.
        if (r.piece == PAWN)
            r.piece =
                pos.color[r.fromRank * 8 + r.fromFile] == pos.sideToMove ? pos.board[r.fromRank * 8 + r.fromFile] : 0;
    } else if (middle.size() == 1 && IsFile(middle[0])) {
        r.fromFile = middle[0] - 'a';
    } else if (middle.size() == 1 && IsRank(middle[0]) && r.piece != PAWN) {
        r.fromRank = middle[0] - '1';
    } else if (!middle.empty()) {
        return Reading();
    }
    return r;
}

// Why castling on that side cannot be played.
std::string CastlingHindrance(const Position& pos, CastleSide side) {
    const short colour = pos.sideToMove;
    std::string out =
        std::string(SideName(colour)) + " cannot castle " + (side == KING_SIDE ? "king-side" : "queen-side");
    if (!CastlingRight(pos, colour, side)) return out + ": the right is gone";
    if (!CastlingPathClear(pos, colour, side)) return out + ": the squares between king and rook are not empty";
    // Left over by elimination, with no attack test made here, so the right and the path have to
    // be ruled out first.
    return out + ": the king would cross or land on an attacked square, or is in check";
}

}  // namespace

std::string QuotedToken(const char* text, size_t length) {
    constexpr size_t kLongest = 40;
    if (length <= kLongest) return std::string(text, length);
    // Steps back while the first byte left out is a UTF-8 continuation byte. With a two-byte
    // character at bytes 39 and 40, n drops to 39 and the whole character goes.
    size_t n = kLongest;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return std::string(text, n) + "...";
}

std::string ExplainMoveText(const Position& pos, const char* text, size_t length) {
    const std::string token = QuotedToken(text, length);
    std::string named(text, length);
    short choice = 0;
    // For "e8=Q" the matching uses "e8" and the piece is kept apart, while token still quotes the
    // text whole.
    if (const size_t eq = named.find('='); eq != std::string::npos) {
        choice = eq + 1 < named.size() ? CharToPiece(named[eq + 1]) : 0;
        named.resize(eq);
    }
    // JudgeMoves takes a position it may change, so it gets a copy.
    Position work = pos;
    const std::vector<Judged> moves = JudgeMoves(work, named);
    std::vector<std::string> legal, illegal;
    std::vector<MoveRecord> pinned;
    for (const Judged& j : moves) {
        if (!j.named) continue;
        if (j.legal)
            legal.push_back(Notation(pos, j.move, choice, moves));
        else
            pinned.push_back(j.move);
    }
    // Illegal matches beside the one legal move do not make the text ambiguous.
    if (legal.size() == 1) return std::string();
    if (legal.size() > 1) return token + " names " + CountWord(legal.size()) + " legal moves: " + JoinNames(legal);
    std::string out = token + " names no legal move";
    if (pinned.size() == 1) {
        const MoveRecord& m = pinned[0];
        const short piece = pos.board[m.from];
        out += "; the " + std::string(kPieceNames[piece]) + " on " + SquareName(m.from) + " cannot " +
               (Captures(pos, m) ? "capture on " : "go to ") + SquareName(m.to);
        return out + (piece == KING ? ": it would be in check there" : ": its king would be in check");
    }
    if (!pinned.empty()) return out + ": each move it names would leave the king in check";

    const Reading r = ReadText(pos, named);
    if (r.castle >= 0) return out + "; " + CastlingHindrance(pos, static_cast<CastleSide>(r.castle));
    if (r.piece == 0) return out;
    // The legal moves of that kind of man to that square, however the text
    // writes the rest.
    std::vector<std::string> near;
    for (const Judged& j : moves) {
        const MoveRecord& m = j.move;
        // Origin and capture sign are ignored on purpose, so "Nf3" can lead to "Nxf3".
        if (j.legal && !IsCastling(m) && m.to == r.to && pos.board[m.from] == r.piece)
            near.push_back(Notation(pos, m, choice, moves));
    }
    if (!near.empty()) return out + "; it could mean " + JoinNames(near, " or ");
    // The men of that kind the text may name, by the file or rank it gives.
    std::vector<short> men;
    // Tells a side with no such man at all from one whose men do not fit the file or rank given;
    // the latter ends in the plain message.
    bool any = false;
    for (short sq = 0; sq < 64; ++sq) {
        if (pos.color[sq] != pos.sideToMove || pos.board[sq] != r.piece) continue;
        any = true;
        if ((r.fromFile < 0 || sq % 8 == r.fromFile) && (r.fromRank < 0 || sq / 8 == r.fromRank)) men.push_back(sq);
    }
    if (!any) return out + "; " + SideName(pos.sideToMove) + " has no " + kPieceNames[r.piece];
    const std::string reach = std::string(r.capture ? "capture on " : "go to ") + SquareName(r.to);
    if (men.size() == 1)
        return out + "; the " + kPieceNames[r.piece] + " on " + SquareName(men[0]) + " cannot " + reach;
    if (men.size() > 1) return out + "; no " + kPieceNames[r.piece] + " can " + reach;
    return out;
}
