// A game's movetext as a move list a player reads: the moves with their
// numbers, NAGs as glyphs, comments without their embedded commands,
// variations in parentheses, the result at the end; with, for each
// main-line half-move, where its move stands and the clocks and
// evaluation the comments give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pgn/clocks.h"

class ParseAndPlayEngine;

enum class RunKind : std::uint8_t {
    Number,  // "12." or "12..."
    Move,
    Glyph,    // a NAG's glyph, "$n" for one without, or the file's own marks ("+", "!?")
    Comment,  // its words as written, commands left out, blanks joined
    Result,
    // A variation's parentheses, and tokens the replay does not take for
    // moves (a first token that is no move number, tokens after the result).
    Other,
};

// One piece of the text. Between two runs stands one blank, or nothing
// when the later one is glued to the one before (a glyph to its move, the
// inside of a variation to its parentheses).
struct TextRun {
    size_t begin;
    size_t end;
    // The main-line half-move whose number, move or marks this is; 0 else.
    int halfMove;
    // How deep in variations: 0 on the main line.
    int depth;
    RunKind kind;
    // The blank before it must not break a line: it parts a number from
    // its move, or a move from its glyph.
    bool keepWithPrevious;
    // The list's own text, in UTF-8 (a NAG's glyph, a number it writes, a
    // parenthesis), not bytes of the file.
    bool own;
};

struct MoveList {
    // Bytes of the file where they come from it, so in its encoding;
    // glyphs in UTF-8.
    std::string text;
    std::vector<TextRun> runs;
    // For half-move h, entry h - 1: its move's run, and the end of what
    // belongs to it in the text, its marks and the comments after it up to
    // anything else, for keeping it in view together with them.
    struct HalfMove {
        size_t run;
        size_t shownEnd;
    };
    std::vector<HalfMove> halfMoves;
    // What the comments after half-move h say of it, entry h - 1.
    std::vector<MoveNote> notes;
    bool anyNote = false;
    // As the engine numbers the half-moves: h is Black's when h + s is even.
    int blackFirst = 0;
    // Memory ran out while the list was made: it is then empty.
    bool outOfMemory = false;

    // The bytes of half-move h's move, h from 1 to the count.
    size_t MoveBegin(int h) const { return runs[halfMoves[static_cast<size_t>(h) - 1].run].begin; }
    size_t MoveEnd(int h) const { return runs[halfMoves[static_cast<size_t>(h) - 1].run].end; }
    int HalfMoveCount() const { return static_cast<int>(halfMoves.size()); }
    // The main-line half-move whose run holds byte offset, or 0.
    int HalfMoveAt(size_t offset) const;
    // The clocks and evaluation at position p, as shown beside the move
    // label: each side's clock after its last move up to p, then the
    // evaluation after half-move p ("White 0:24:55  Black 0:24:03  +0.17");
    // empty when the game gives none.
    std::string DescribeNotes(int p) const;
};

// The move list of the game the engine holds (Reset with its movetext and
// header). Its main-line moves are exactly the tokens the replay plays as
// half-moves 1, 2, ..., numbered as the engine numbers them; a full-move
// number before Black's move only where a comment, a variation or other
// text stands between it and White's move, and before the first move.
// Leaves the engine reset.
MoveList FormatMoveList(ParseAndPlayEngine& engine);

// The glyph of NAG n ("!" for 1, "±" for 16), or null for one without.
const char* NagGlyph(long n);
