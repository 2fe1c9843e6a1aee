// kavrin-check: the window's error scan for scripts. Reads PGN files one
// game at a time, so memory stays flat however large the file, and prints
// one line per faulty game (or, with --positions, where each replay stops).
#include "engine/engine.h"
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
    "Exit status: 0 all games sound, 1 some game faulty, 2 a file could not be read.\n";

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

// Castling availability as the engine would judge it: king unmoved on its
// square, and the rook on its corner with no move from or capture on it.
void AppendCastling(char*& p) {
    struct Wing {
        char letter;
        short colour;
        short kingSquare;
        short corner;
        short rookSquare;
    };
    static const Wing kWings[] = {
        {'K', WHITE, 4, 1, 7},
        {'Q', WHITE, 4, 0, 0},
        {'k', BLACK, 60, 3, 63},
        {'q', BLACK, 60, 2, 56},
    };
    char* start = p;
    for (const Wing& w : kWings) {
        if (kingMoves[w.colour] == 0 && cornerMoves[w.corner] == 0 && board[w.kingSquare] == KING &&
            color[w.kingSquare] == w.colour && board[w.rookSquare] == ROOK && color[w.rookSquare] == w.colour)
            *p++ = w.letter;
    }
    if (p == start) *p++ = '-';
}

// The engine's position as FEN; the engine keeps no move counters, so the
// caller supplies them.
void FormatFen(char* out, size_t size, short ep, unsigned clock, unsigned fullmove) {
    static const char kLetters[3][8] = {" PNBRQK", " PNBRQK", " pnbrqk"};
    char* p = out;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            int s = 8 * rank + file;
            if (board[s] == EMPTY || board[s] > KING || color[s] < WHITE || color[s] > BLACK) {
                ++empty;
                continue;
            }
            if (empty) *p++ = static_cast<char>('0' + empty);
            empty = 0;
            *p++ = kLetters[color[s]][board[s]];
        }
        if (empty) *p++ = static_cast<char>('0' + empty);
        if (rank) *p++ = '/';
    }
    *p++ = ' ';
    *p++ = sideToMove == BLACK ? 'b' : 'w';
    *p++ = ' ';
    AppendCastling(p);
    *p++ = ' ';
    if (ep >= 0 && ep < 64) {
        *p++ = static_cast<char>('a' + ep % 8);
        *p++ = static_cast<char>('1' + ep / 8);
    } else {
        *p++ = '-';
    }
    std::snprintf(p, size - static_cast<size_t>(p - out), " %u %u", clock, fullmove);
}

// Replays as far as the movetext's own count goes, one half-move at a time so
// that the halfmove clock can be kept, and formats the position reached.
void ReplayToStop(ParseAndPlayEngine& engine, char* fen, size_t size) {
    short err = 0;
    engine.Reset();
    int target = engine.CountMoves(&err);
    // For these codes the count includes the result token.
    if (err == 0 || err == 3) --target;
    engine.Reset();
    unsigned played = 0;
    unsigned clock = 0;
    short ep = epSquare;
    for (int i = 1; i <= target; ++i) {
        short boardBefore[64];
        short colorBefore[64];
        std::memcpy(boardBefore, board, sizeof board);
        std::memcpy(colorBefore, color, sizeof color);
        short mover = sideToMove;
        // A refused move may clear epSquare while testing candidates; the
        // position the replay stops at still has the square kept in ep.
        if (engine.SetPositionToMove(i) != 0) break;
        ep = epSquare;
        ++played;
        int occupiedBefore = 0;
        int occupiedAfter = 0;
        bool pawnMoved = false;
        for (int s = 0; s < 64; ++s) {
            occupiedBefore += boardBefore[s] != EMPTY;
            occupiedAfter += board[s] != EMPTY;
            if (boardBefore[s] == PAWN && colorBefore[s] == mover && (board[s] != PAWN || color[s] != mover))
                pawnMoved = true;
        }
        clock = (pawnMoved || occupiedAfter < occupiedBefore) ? 0 : clock + 1;
    }
    FormatFen(fen, size, ep, clock, played / 2 + 1);
}

void PrintLine(Progress& progress, const char* prefix, unsigned long long game, const char* text) {
    if (progress.Shown() && isatty(STDOUT_FILENO)) progress.Erase();
    char head[64];
    int n = std::snprintf(head, sizeof head, "Game %llu ", game);
    if (prefix) {
        std::fputs(prefix, stdout);
        std::fwrite(": ", 1, 2, stdout);
    }
    std::fwrite(head, 1, static_cast<size_t>(n), stdout);
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
}

// Says why a file could not be read; false, for the caller to return.
bool FileFailed(const char* name, int error) {
    std::fflush(stdout);
    std::fprintf(stderr, "kavrin-check: %s: %s\n", name, std::strerror(error));
    return false;
}

// Checks one file; false when it could not be read (to its end).
bool CheckFile(const char* name, const char* prefix, bool positions, ParseAndPlayEngine& engine, Totals& totals) {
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
    char fen[128];
    unsigned long long game = 0;
    char* text = nullptr;
    size_t length = 0;
    size_t movetext = 0;
    while (reader.NextGame(text, length, movetext)) {
        ++game;
        engine.Reset(text + movetext);
        const char* found = DiagnoseGame(engine, diagnosis, sizeof diagnosis);
        if (found) ++totals.faulty;
        if (positions) {
            ReplayToStop(engine, fen, sizeof fen);
            PrintLine(progress, prefix, game, fen);
        } else if (found) {
            PrintLine(progress, prefix, game, found);
        }
        if ((game & 63) == 0) progress.Update(reader.BytesRead(), game, Now());
    }
    totals.games += game;
    progress.Erase();
    int error = reader.Error();
    reader.Close();
    if (error != 0) return FileFailed(name, error);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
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
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::fputs("kavrin-check 1.51\n", stdout);
            return 0;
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
        if (!CheckFile(name, several ? name : nullptr, positions, engine, totals)) totals.readError = true;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "kavrin-check: %llu %s, %llu faulty, %.2f s\n", totals.games,
                 totals.games == 1 ? "game" : "games", totals.faulty, Now() - started);
    if (totals.readError) return 2;
    return totals.faulty ? 1 : 0;
}
