// kavrin-check's command line.
#pragma once

#include <cstddef>
#include <vector>

class Output;

struct Options {
    bool positions = false;
    bool lines = false;
    int jobs = 1;  // the online cores, unless -j says otherwise
    // The longest game text taken; the reader's default unless
    // --max-game-size says otherwise.
    size_t maxGameSize = 0;
    // Test seam (--batch-bytes): the size of the pieces and batches the
    // workers take, small so that small files cross their edges.
    size_t batchBytes = 0;
    std::vector<const char*> files;
};

// Reads the options and the files named after them. True to go on and
// check them; false when the program is to end with status, having said
// what it had to (--help, --version, or what is wrong with the arguments).
bool ParseOptions(int argc, char** argv, Options& options, Output& out, int& status);
