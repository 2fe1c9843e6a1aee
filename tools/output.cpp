/*
 * Writes to standard output and remembers the first error, after which Put writes nothing more.
 * Close comes last, and Report is for use after a failure, when error is set.
 */
#include "tools/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool Output::Put(const char* p, size_t n) {
    if (error == 0 && std::fwrite(p, 1, n, stdout) != n) error = errno ? errno : EIO;
    return error == 0;
}

bool Output::Put(const char* s) { return Put(s, std::strlen(s)); }

bool Output::Close() {
    if (std::fflush(stdout) != 0 && error == 0) error = errno ? errno : EIO;
    if (std::fclose(stdout) != 0 && error == 0) error = errno ? errno : EIO;
    return error == 0;
}

int Output::Report() const {
    std::fprintf(stderr, "kavrin-check: write error: %s\n", std::strerror(error));
    return 2;
}
