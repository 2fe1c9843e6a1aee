// kavrin-check: the window's error scan for scripts. Reads PGN files one
// game at a time, so memory stays flat however large the file, and prints
// one line per faulty game (or, with --positions, where each replay stops).
// The games are judged on worker threads (pgn/gamescan.h), and the lines
// come out in file order, exactly as one thread prints them. The parts:
// options.cpp (the command line), output.cpp (checked writes), progress.cpp
// (the progress line), judge.cpp (one game), checkfile.cpp (one file).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pgn/descriptors.h"
#include "pgn/gamescan.h"
#include "tools/checkfile.h"
#include "tools/judge.h"
#include "tools/options.h"
#include "tools/output.h"
#include "tools/progress.h"

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    Output out;
    Options options;
    int status = 0;
    if (!ParseOptions(argc, argv, options, out, status)) return status;

    // Lines go out in large blocks; a terminal still sees each line at once.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, sizeof outBuffer);

    const double started = Now();
    GameScanner scanner(options.jobs, [&] { return std::make_unique<CheckJudge>(options.positions, options.lines); });
    Totals totals;
    const bool several = options.files.size() > 1;
    bool saidWorkers = false;
    for (const char* name : options.files) {
        Checked checked = CheckFile(name, several ? name : nullptr, scanner, options, out, totals);
        // Where the system gives fewer threads than asked for, the check
        // goes on with those it gave, and says so once.
        if (scanner.StartError() != 0 && !saidWorkers) {
            saidWorkers = true;
            std::fflush(stdout);
            std::fprintf(stderr, "kavrin-check: %d of %d workers could start: %s\n", scanner.Workers(), options.jobs,
                         std::strerror(scanner.StartError()));
        }
        if (checked == Checked::OutputFailed) break;
        if (checked == Checked::Unreadable) totals.readError = true;
    }
    if (!out.Close()) return out.Report();
    std::fprintf(stderr, "kavrin-check: %llu %s, %llu faulty, %.2f s\n", totals.games,
                 totals.games == 1 ? "game" : "games", totals.faulty, Now() - started);
    if (totals.readError) return 2;
    return totals.faulty ? 1 : 0;
}
