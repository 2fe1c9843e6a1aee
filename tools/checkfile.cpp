/*
 * Turns one scan of an input into lines on standard output, messages on standard error and a
 * Checked value. CheckFile opens and vets the input, then hands the scanner two callbacks: print
 * writes a game's line and returns false when a write fails, and update feeds the progress
 * display. Both share one Progress, which is erased before anything else is written over it.
 */
#include "tools/checkfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pgn/descriptors.h"
#include "tools/options.h"
#include "tools/output.h"
#include "tools/progress.h"

namespace {

// Says why a file could not be checked to its end, after its lines.
Checked FileFailed(const char* name, const char* why) {
    std::fflush(stdout);
    std::fprintf(stderr, "kavrin-check: %s: %s\n", name, why);
    return Checked::Unreadable;
}

}  // namespace

Checked CheckFile(const char* name, const char* prefix, GameScanner& scanner, const Options& options, Output& out,
                  Totals& totals) {
    const bool isStdin = std::strcmp(name, "-") == 0;
    // Standard input stays out of the Descriptor, which gets -1 instead. errno is read below only
    // after a failed open, since STDIN_FILENO passes the check.
    Descriptor opened(isStdin ? -1 : ::open(name, O_RDONLY | O_CLOEXEC));
    const int fd = isStdin ? STDIN_FILENO : opened.Get();
    if (fd < 0) return FileFailed(name, std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0) return FileFailed(name, std::strerror(errno));
    // Opening a directory read-only succeeds, so it is caught here, with the error code supplied
    // by hand because no call has failed.
    if (S_ISDIR(st.st_mode)) return FileFailed(name, std::strerror(EISDIR));

    Progress progress;
    progress.Start(S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : 0, Now());
    const bool toTerminal = isatty(STDOUT_FILENO);
    bool written = true;
    auto print = [&](const ScannedGame& g) {
        if (!g.line) return true;
        if (progress.Shown() && toTerminal) progress.Erase();
        char head[64];
        int n = std::snprintf(head, sizeof head, "Game %llu ", g.number);
        if (options.lines) {
            char at[32];
            // lineFeeds counts the line ends before the spot, so 41 of them give ":42: ".
            int k = std::snprintf(at, sizeof at, ":%llu: ", g.lineFeeds + 1);
            written = out.Put(name) && out.Put(at, static_cast<size_t>(k));
        } else if (prefix) {
            written = out.Put(prefix) && out.Put(": ", 2);
        }
        // A failed prefix skips the rest of the line.
        written = written && out.Put(head, static_cast<size_t>(n)) && out.Put(g.line, g.lineLength) && out.Put("\n", 1);
        return written;
    };
    auto update = [&](const GameScanProgress& p) { progress.Update(p.bytesRead, p.games, Now()); };

    GameScanInput input;
    input.fd = fd;
    GameScanOptions scan;
    scan.countLines = options.lines;
    scan.pieceBytes = options.batchBytes;
    scan.gameLimit = options.maxGameSize;
    const GameScanResult r = scanner.Scan(input, scan, print, update);
    progress.Erase();
    // Counted before the outcome is looked at, so a file cut short still adds its games to the
    // caller's totals.
    totals.games += r.games;
    totals.faulty += r.hits;
    if (r.end == GameScanEnd::Refused) return Checked::OutputFailed;
    // Text mode ends the input at a Ctrl-Z, as the window reads it too; a
    // second file joined behind one would go unread without a word.
    if (r.textAfterCtrlZ) {
        std::fflush(stdout);
        std::fprintf(
            stderr, "kavrin-check: %s: input ends at a Ctrl-Z byte at offset %llu; %llu bytes after it were not read\n",
            name, r.ctrlZOffset, r.bytesAfterCtrlZ);
    }
    switch (r.end) {
    case GameScanEnd::Whole:
    case GameScanEnd::Hit:
    case GameScanEnd::Stopped:
    case GameScanEnd::Refused: return Checked::Whole;
    case GameScanEnd::ReadError: return FileFailed(name, r.errorText.c_str());
    case GameScanEnd::TooLarge: {
        char why[64];
        // With r.games at 11, the message names game 12.
        std::snprintf(why, sizeof why, "game %llu is too large for memory", r.games + 1);
        return FileFailed(name, why);
    }
    }
    return Checked::Whole;
}
