/*
 * Draws a progress line over itself by means of carriage returns. Start must come first, as it
 * sets the size and time that Update reckons from; Erase blanks what Update drew.
 */
#include "tools/progress.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

// Below this size a file is read too fast for progress to be worth drawing.
constexpr long long kProgressMinSize = 4LL * 1024 * 1024;

}  // namespace

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void Progress::Start(long long fileSize, double now) {
    active = fileSize > kProgressMinSize && isatty(STDERR_FILENO);
    size = fileSize;
    started = now;
    nextDraw = now + 0.1;
}

void Progress::Update(unsigned long long bytesRead, unsigned long long games, double now) {
    if (!active || now < nextDraw) return;
    nextDraw = now + 0.1;
    double percent = 100.0 * static_cast<double>(bytesRead) / static_cast<double>(size);
    if (percent > 100.0) percent = 100.0;
    // The wait for nextDraw puts now past started, so this does not divide by zero.
    double rate = static_cast<double>(games) / (now - started);
    // The carriage return fills no column, hence the 1 taken off the width.
    shown = std::fprintf(stderr, "\rkavrin-check: %3.0f%%, %.0f games/s", percent, rate) - 1;
}

void Progress::Erase() {
    if (shown <= 0) return;
    std::fprintf(stderr, "\r%*s\r", shown, "");
    shown = 0;
}
