// What online and engine games say of each half-move besides the move: the
// mover's clock ([%clk 0:24:55.5]) and the evaluation after it
// ([%eval 0.17], [%eval #-2], or an engine match's "+0.20/15 0.073s").
#pragma once

#include <cstddef>
#include <string>

struct MoveClock {
    long long tenths = -1;    // -1: none given
    bool withTenths = false;  // the file gave a fraction of a second
};

struct Evaluation {
    enum class Kind : unsigned char { None, Pawns, Mate };
    Kind kind = Kind::None;
    // Pawns: hundredths of a pawn; Mate: moves to mate, negative when the
    // other side mates.
    long long value = 0;
    int depth = -1;  // -1: none given
};

struct MoveNote {
    MoveClock clock;
    Evaluation eval;
};

// Reads the comment's n bytes at text into note, keeping what note already
// holds where the comment says nothing: the first [%clk] and [%eval]
// command, and an engine's evaluation when the comment opens with one.
// Forms that do not read whole are not taken.
void ReadMoveNote(const char* text, size_t n, MoveNote& note);

// How much of the comment's n bytes at text, from its start, is an engine's
// evaluation with its depth and time ("+0.20/15 0.073s", "-M3/20 1.2s")
// and the comma and blanks after it: 0 when it opens with none.
size_t EngineNoteLength(const char* text, size_t n);

// "0:24:55", with ".5" where the file gave tenths.
std::string FormatClock(const MoveClock& clock);
// "+0.17", "-1.50", "0.00", "#3", "-#2"; with "/15" when a depth was given.
std::string FormatEvaluation(const Evaluation& eval);
