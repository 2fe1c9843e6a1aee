// kavrin-check's way through one file: the games judged on the scanner's
// threads, their lines printed in file order, and what cut the file short
// said on standard error.
#pragma once

#include "pgn/gamescan.h"

class Output;
struct Options;

struct Totals {
    unsigned long long games = 0;
    unsigned long long faulty = 0;
    bool readError = false;
};

enum class Checked {
    Whole,         // read to its end
    Unreadable,    // cut short, and said why
    OutputFailed,  // a line could not be written
};

// Checks the file name ("-" for standard input); prefix, when not null,
// starts each line.
Checked CheckFile(const char* name, const char* prefix, GameScanner& scanner, const Options& options, Output& out,
                  Totals& totals);
