// The text box's formatted view: a game's move list as the box shows it,
// in UTF-8, coloured, with no-break spaces where a blank must not break a
// line, and where each run and each half-move landed in it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pgn/movelist.h"
#include "platform/controls.h"

struct ListedText {
    std::string bytes;
    std::vector<TEdit::ColouredBytes> colours;
    // For run i of the list, bytes [runBegin[i], runEnd[i]).
    std::vector<size_t> runBegin;
    std::vector<size_t> runEnd;
    // For half-move h, entry h - 1: the end of what stays in view with it.
    std::vector<size_t> shownEnd;

    // The main-line half-move whose run holds byte offset, or 0.
    int HalfMoveAt(const MoveList& list, size_t offset) const;
};

ListedText ListedTextOf(const MoveList& list);

// The view chosen last, kept between runs: true for the move list, which
// is also what a missing or unreadable choice gives.
bool FormattedTextChosen();
void KeepTextChoice(bool formatted);
