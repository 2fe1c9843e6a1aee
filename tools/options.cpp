/*
 * Turns the command line into an Options, or into an exit status when the program is to end there.
 * ParseOptions sets defaults from the machine and the reader, lets getopt_long walk the arguments
 * and overwrite them, and takes what is left as files. Wrong arguments go through Usage to
 * standard error with status 2, while help and version text goes through Output, so that a failed
 * write shows in the status.
 */
#include "tools/options.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pgn/gamescan.h"
#include "pgn/pgnreader.h"
#include "tools/output.h"
#include "version.h"

namespace {

const char kUsage[] = "usage: kavrin-check [--positions | --lines] [--jobs N] [--max-game-size SIZE] [--] FILE...\n";

const char kHelp[] =
    "Replays every game of each PGN FILE (- for standard input) and prints one\n"
    "line per faulty game: \"Game N\" and what is wrong with it. A FILE may be\n"
    "compressed with gzip, zstd, bzip2 or xz.\n"
    "\n"
    "  --positions  print every game's position where its replay stops, as FEN\n"
    "  --lines      start each line with \"FILE:LINE: \", the line of the token\n"
    "               the diagnosis is about\n"
    "  -j, --jobs N check on N threads (default: the number of online cores);\n"
    "               the output is the same for every N\n"
    "  --max-game-size SIZE\n"
    "               take a game longer than SIZE bytes as too large for memory;\n"
    "               K, M and G are binary multiples (default: 1G, or a quarter\n"
    "               of the machine's memory when that is less)\n"
    "  --help       print this text\n"
    "  --version    print the version\n"
    "\n"
    "Exit status: 0 all games sound, 1 some game faulty, 2 a file could not be read\n"
    "or checked to its end, or the output could not be written.\n";

// Starting at 256 keeps these values clear of the characters getopt_long can return, such as 'j',
// ':' or '?'.
enum : int { kPositions = 256, kLines, kMaxGameSize, kBatchBytes, kHelpOption, kVersion };

const option kLong[] = {
    {"positions", no_argument, nullptr, kPositions},
    {"lines", no_argument, nullptr, kLines},
    {"jobs", required_argument, nullptr, 'j'},
    {"max-game-size", required_argument, nullptr, kMaxGameSize},
    {"batch-bytes", required_argument, nullptr, kBatchBytes},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The number in "--jobs N" or "-jN"; 0 when it is no count of workers.
int JobsOf(const char* s) {
    char* e = nullptr;
    errno = 0;
    long n = std::strtol(s, &e, 10);
    // An empty string leaves e at s and "4x" leaves it on the x; both give 0, as do "0" and
    // "4097".
    if (errno != 0 || e == s || *e != '\0' || n < 1 || n > 4096) return 0;
    return static_cast<int>(n);
}

// The bytes in "--max-game-size SIZE": digits, then K, M or G for binary
// multiples; 0 when it is no size.
size_t GameSizeOf(const char* s) {
    // strtoull would skip leading spaces and take a minus sign, wrapping "-1" to a huge number, so
    // the first character must be a digit.
    if (*s < '0' || *s > '9') return 0;
    char* e = nullptr;
    errno = 0;
    unsigned long long n = std::strtoull(s, &e, 10);
    int shift = 0;
    switch (*e) {
    case 'K': shift = 10; break;
    case 'M': shift = 20; break;
    case 'G': shift = 30; break;
    }
    if (shift != 0) ++e;
    // The limit is shifted down rather than n up, so the test itself cannot overflow. "64K" passes
    // and gives 65536; "64KB" fails, as e then stands on the B.
    if (errno != 0 || *e != '\0' || n == 0 || n > (static_cast<size_t>(-1) >> shift)) return 0;
    return static_cast<size_t>(n) << shift;
}

// Whether arg, a long option, names one in full: getopt_long would take
// any unambiguous start of a name, which this command never did.
bool NamedInFull(const char* arg) {
    for (const option* o = kLong; o->name; ++o) {
        size_t n = std::strlen(o->name);
        // The name must end where arg ends or at a "=": "--jobs=4" matches, "--job" does not.
        if (std::strncmp(arg + 2, o->name, n) == 0 && (arg[2 + n] == '\0' || arg[2 + n] == '=')) return true;
    }
    return false;
}

// The result is false in every case, so that ParseOptions can print, set status and return in one
// statement.
bool Usage(const char* message, const char* arg, int& status) {
    if (message) std::fprintf(stderr, message, arg);
    std::fputs(kUsage, stderr);
    status = 2;
    return false;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options, Output& out, int& status) {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    options.jobs = online > 0 ? static_cast<int>(online) : 1;
    options.batchBytes = GameScanOptions::kPieceBytes;
    options.maxGameSize = PgnReader::DefaultGameLimit();
    // Options stop at the first file ("+"), as "-" is one; a missing value
    // is told apart (":"); the messages are this command's own.
    opterr = 0;
    for (;;) {
        // getopt_long moves optind on, so the index is taken before the call, for the messages to
        // show the argument as it was typed.
        const int at = optind;
        const int c = getopt_long(argc, argv, "+:j:", kLong, nullptr);
        if (c == -1) break;
        const char* arg = argv[at];
        if (std::strncmp(arg, "--", 2) == 0 && !NamedInFull(arg))
            return Usage("kavrin-check: unknown option '%s'\n", arg, status);
        // "--jobs" or "-j" with nothing after it asks for no number of jobs.
        const char* value = c == ':' ? "" : optarg;
        // For a missing value getopt_long returns ':' and leaves the option itself in optopt. Its
        // own case then reports it, as JobsOf and GameSizeOf both give 0 for the empty value.
        const int which = c == ':' ? optopt : c;
        switch (which) {
        case kPositions: options.positions = true; break;
        case kLines: options.lines = true; break;
        case 'j':
            if (!(options.jobs = JobsOf(value)))
                return Usage("kavrin-check: '%s' is no number of jobs\n", value, status);
            break;
        case kMaxGameSize:
            if (!(options.maxGameSize = GameSizeOf(value)))
                return Usage("kavrin-check: '%s' is no game size\n", value, status);
            break;
        case kBatchBytes: {
            unsigned long long n = std::strtoull(value, nullptr, 10);
            options.batchBytes = n > 0 ? static_cast<size_t>(n) : 1;
            break;
        }
        // Status 0 waits for Close, as buffered text may fail only when it is flushed; otherwise
        // Report gives 2.
        case kHelpOption: status = out.Put(kUsage) && out.Put(kHelp) && out.Close() ? 0 : out.Report(); return false;
        case kVersion:
            status = out.Put("kavrin-check " KAVRIN_VERSION "\n") && out.Close() ? 0 : out.Report();
            return false;
        default: return Usage("kavrin-check: unknown option '%s'\n", arg, status);
        }
    }
    // Only the pointers are kept, so argv must outlive options.
    for (int i = optind; i < argc; ++i) options.files.push_back(argv[i]);
    if (options.files.empty()) return Usage(nullptr, nullptr, status);
    if (options.positions && options.lines)
        return Usage("kavrin-check: --lines is for the list of faulty games, not --positions\n", nullptr, status);
    return true;
}
