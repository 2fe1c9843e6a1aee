// kavrin-check's standard output, with every write checked: a list or a
// FEN dump cut short by a full disk must not pass for a whole one.
#pragma once

#include <cstddef>

class Output {
public:
    // False once a write has failed; the first failure is kept.
    bool Put(const char* p, size_t n);
    bool Put(const char* s);
    // Flushes and closes standard output, where a full disk may show first.
    bool Close();
    // Says on standard error why output failed; the exit status for it.
    int Report() const;

private:
    int error = 0;
};
