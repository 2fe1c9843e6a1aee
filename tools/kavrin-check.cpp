// kavrin-check: the window's error scan for scripts. Reads PGN files one
// game at a time, so memory stays flat however large the file, and prints
// one line per faulty game (or, with --positions, where each replay stops).
#include "engine/engine.h"
#include "pgn/descriptors.h"
#include "pgn/diagnose.h"
#include "pgn/pape.h"
#include "pgn/pgnreader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

const char kUsage[] = "usage: kavrin-check [--positions] [--] FILE...\n";

const char kHelp[] =
    "Replays every game of each PGN FILE (- for standard input) and prints one\n"
    "line per faulty game: \"Game N\" and what is wrong with it.\n"
    "\n"
    "  --positions  print every game's position where its replay stops, as FEN\n"
    "  --help       print this text\n"
    "  --version    print the version\n"
    "\n"
    "Exit status: 0 all games sound, 1 some game faulty, 2 a file could not be read\n"
    "or checked to its end, or the output could not be written.\n";

// Below this size a file is read too fast for progress to be worth drawing.
constexpr long long kProgressMinSize = 4LL * 1024 * 1024;

struct Totals {
    unsigned long long games = 0;
    unsigned long long faulty = 0;
    bool readError = false;
};

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The progress line on a terminal's standard error, redrawn in place.
class Progress {
public:
    void Start(long long fileSize, double now) {
        active = fileSize > kProgressMinSize && isatty(STDERR_FILENO);
        size = fileSize;
        started = now;
        nextDraw = now + 0.1;
    }
    void Update(unsigned long long bytesRead, unsigned long long games, double now) {
        if (!active || now < nextDraw) return;
        nextDraw = now + 0.1;
        double percent = 100.0 * static_cast<double>(bytesRead) / static_cast<double>(size);
        if (percent > 100.0) percent = 100.0;
        double rate = static_cast<double>(games) / (now - started);
        shown = std::fprintf(stderr, "\rkavrin-check: %3.0f%%, %.0f games/s", percent, rate) - 1;
    }
    // Takes the line off the screen so that nothing else lands on it.
    void Erase() {
        if (shown <= 0) return;
        std::fprintf(stderr, "\r%*s\r", shown, "");
        shown = 0;
    }
    bool Shown() const { return shown > 0; }

private:
    bool active = false;
    long long size = 0;
    double started = 0;
    double nextDraw = 0;
    int shown = 0;
};

// Standard output with every write checked: a list or a FEN dump cut short
// by a full disk must not pass for a whole one. The first failure is kept.
class Output {
public:
    bool Put(const char* p, size_t n) {
        if (error == 0 && std::fwrite(p, 1, n, stdout) != n) error = errno ? errno : EIO;
        return error == 0;
    }
    bool Put(const char* s) { return Put(s, std::strlen(s)); }
    // Flushes and closes standard output, where a full disk may show first.
    bool Close() {
        if (std::fflush(stdout) != 0 && error == 0) error = errno ? errno : EIO;
        if (std::fclose(stdout) != 0 && error == 0) error = errno ? errno : EIO;
        return error == 0;
    }
    // Says why output failed; the exit status for it.
    int Report() const {
        std::fprintf(stderr, "kavrin-check: write error: %s\n", std::strerror(error));
        return 2;
    }

private:
    int error = 0;
};

Output out;

bool PrintLine(Progress& progress, const char* prefix, unsigned long long game, const char* text) {
    if (progress.Shown() && isatty(STDOUT_FILENO)) progress.Erase();
    char head[64];
    int n = std::snprintf(head, sizeof head, "Game %llu ", game);
    if (prefix && !(out.Put(prefix) && out.Put(": ", 2))) return false;
    return out.Put(head, static_cast<size_t>(n)) && out.Put(text) && out.Put("\n", 1);
}

enum class Checked { Whole, Unreadable, OutputFailed };

// Says why a file could not be checked to its end.
Checked FileFailed(const char* name, const char* why) {
    std::fflush(stdout);
    std::fprintf(stderr, "kavrin-check: %s: %s\n", name, why);
    return Checked::Unreadable;
}

Checked FileFailed(const char* name, int error) { return FileFailed(name, std::strerror(error)); }

Checked TooLarge(const char* name, unsigned long long game) {
    std::fflush(stdout);
    std::fprintf(stderr, "kavrin-check: %s: game %llu is too large for memory\n", name, game);
    return Checked::Unreadable;
}

Checked CheckFile(const char* name, const char* prefix, bool positions, ParseAndPlayEngine& engine, Totals& totals) {
    bool isStdin = std::strcmp(name, "-") == 0;
    struct stat st;
    int statResult = isStdin ? fstat(STDIN_FILENO, &st) : stat(name, &st);
    if (statResult != 0) return FileFailed(name, errno);
    if (S_ISDIR(st.st_mode)) return FileFailed(name, EISDIR);

    PgnReader reader;
    if (!(isStdin ? reader.OpenFd(STDIN_FILENO) : reader.Open(name))) return FileFailed(name, errno ? errno : EIO);

    Progress progress;
    progress.Start(S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : 0, Now());
    char diagnosis[128];
    char fen[kFenSize];
    unsigned long long game = 0;
    char* text = nullptr;
    size_t length = 0;
    size_t movetext = 0;
    while (reader.NextGame(text, length, movetext)) {
        engine.Reset(text + movetext, text, movetext);
        const char* line = nullptr;
        bool faulty = false;
        if (positions) {
            // The one diagnosis decides, and leaves the board where the replay stops.
            faulty = DiagnoseGame(engine, diagnosis, sizeof diagnosis, AfterDiagnosis::StayWhereStopped) != nullptr;
            WriteFen(fen, sizeof fen);
            line = fen;
        } else {
            line = DiagnoseGame(engine, diagnosis, sizeof diagnosis);
            faulty = line != nullptr;
        }
        // What the engine says of a game it could not hold whole is not said.
        if (engine.OutOfMemory()) {
            totals.games += game;
            progress.Erase();
            return TooLarge(name, game + 1);
        }
        ++game;
        if (faulty) ++totals.faulty;
        if (line && !PrintLine(progress, prefix, game, line)) {
            totals.games += game;
            progress.Erase();
            return Checked::OutputFailed;
        }
        if ((game & 63) == 0) progress.Update(reader.BytesRead(), game, Now());
    }
    totals.games += game;
    progress.Erase();
    // Text mode ends the input at a Ctrl-Z, as the window reads it too; a
    // second file joined behind one would go unread without a word.
    unsigned long long ctrlZ = 0;
    unsigned long long unread = 0;
    if (reader.CutAtCtrlZ(ctrlZ, unread)) {
        std::fflush(stdout);
        std::fprintf(
            stderr, "kavrin-check: %s: input ends at a Ctrl-Z byte at offset %llu; %llu bytes after it were not read\n",
            name, ctrlZ, unread);
    }
    int error = reader.Error();
    // The reader runs out of memory only on a game it cannot hold.
    if (error == ENOMEM) return TooLarge(name, game + 1);
    if (error != 0) return FileFailed(name, reader.ErrorText());
    return Checked::Whole;
}

}  // namespace

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    bool positions = false;
    std::vector<const char*> files;
    int i = 1;
    for (; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) {
            ++i;
            break;
        }
        if (arg[0] != '-' || arg[1] == '\0') break;
        if (std::strcmp(arg, "--positions") == 0) {
            positions = true;
        } else if (std::strcmp(arg, "--help") == 0) {
            return out.Put(kUsage) && out.Put(kHelp) && out.Close() ? 0 : out.Report();
        } else if (std::strcmp(arg, "--version") == 0) {
            return out.Put("kavrin-check 1.51\n") && out.Close() ? 0 : out.Report();
        } else {
            std::fprintf(stderr, "kavrin-check: unknown option '%s'\n", arg);
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    for (; i < argc; ++i) files.push_back(argv[i]);
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // Lines go out in large blocks; a terminal still sees each line at once.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, sizeof outBuffer);

    double started = Now();
    static ParseAndPlayEngine engine;
    Totals totals;
    bool several = files.size() > 1;
    for (const char* name : files) {
        Checked checked = CheckFile(name, several ? name : nullptr, positions, engine, totals);
        if (checked == Checked::OutputFailed) break;
        if (checked == Checked::Unreadable) totals.readError = true;
    }
    if (!out.Close()) return out.Report();
    std::fprintf(stderr, "kavrin-check: %llu %s, %llu faulty, %.2f s\n", totals.games,
                 totals.games == 1 ? "game" : "games", totals.faulty, Now() - started);
    if (totals.readError) return 2;
    return totals.faulty ? 1 : 0;
}
