// kavrin-check: the window's error scan for scripts. Reads PGN files one
// game at a time, so memory stays flat however large the file, and prints
// one line per faulty game (or, with --positions, where each replay stops).
// With several workers the file goes out in pieces (or the games in
// batches) and the lines come back in file order, exactly as one worker
// prints them.
#include "engine/engine.h"
#include "pgn/descriptors.h"
#include "pgn/diagnose.h"
#include "pgn/pape.h"
#include "pgn/pgnreader.h"
#include "tools/workers.h"
#include "version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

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
    "  -j, --jobs N check on N processes (default: the number of online cores);\n"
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

struct Options {
    bool positions = false;
    bool lines = false;
    size_t maxGameSize = PgnReader::DefaultGameLimit();
};
Options options;

// The one engine of this process; each worker has its own copy.
ParseAndPlayEngine& Engine() {
    static ParseAndPlayEngine engine;
    return engine;
}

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

// Where a file's lines stand: the name they carry, how many games and line
// feeds lie behind, and whether the file was cut short.
struct FileRun {
    const char* name;
    const char* prefix;  // null when lines carry no file name
    unsigned long long game = 0;
    unsigned long long lineFeeds = 0;
    // Where the reader here goes on after the workers read pieces, from
    // where the file was opened: a game start.
    unsigned long long resumeAt = 0;
    int resumeRegion = -1;  // the region that holds resumeAt, for input read once
    unsigned long long origin = 0;
};

bool PrintLine(Progress& progress, const FileRun& run, unsigned long long game, unsigned long long lineFeeds,
               const char* text, size_t length) {
    if (progress.Shown() && isatty(STDOUT_FILENO)) progress.Erase();
    char head[64];
    int n = std::snprintf(head, sizeof head, "Game %llu ", game);
    if (options.lines) {
        char at[32];
        int k = std::snprintf(at, sizeof at, ":%llu: ", lineFeeds + 1);
        if (!(out.Put(run.name) && out.Put(at, static_cast<size_t>(k)))) return false;
    } else if (run.prefix && !(out.Put(run.prefix) && out.Put(": ", 2))) {
        return false;
    }
    return out.Put(head, static_cast<size_t>(n)) && out.Put(text, length) && out.Put("\n", 1);
}

// Checks one game in this process: the judge of every worker too.
Verdict JudgeGame(char* text, size_t length, size_t movetext, char* line, size_t size) {
    Verdict v;
    ParseAndPlayEngine& engine = Engine();
    // The one diagnosis decides, and leaves the board where the replay stops.
    const Diagnosis d = DiagnoseNextGame(engine, text + movetext, text, movetext);
    v.faulty = d.Faulty();
    if (options.positions) {
        WriteFen(engine.GetPosition(), line, size);
        v.hasLine = true;
    }
    // What the engine says of a game it could not hold whole is not said.
    if (d.kind == FaultKind::OutOfMemory) {
        v.outOfMemory = true;
        return v;
    }
    if (!v.faulty || options.positions) return v;
    FormatDiagnosis(d, line, size);
    v.hasLine = true;
    if (options.lines) {
        long at = d.tokenOffset == kNoToken ? -1 : static_cast<long>(d.tokenOffset);
        size_t offset = at >= 0 ? static_cast<size_t>(at) : length;
        // With no token to name, the game's last byte that is not blank.
        if (at < 0)
            while (offset > 0 && std::strchr(" \t\n\v\f\r", text[offset - 1])) --offset;
        if (at < 0 && offset > 0) --offset;
        v.lineFeeds = CountLineFeeds(text, offset);
    }
    return v;
}

// Resume: the workers' pieces stop at run.resumeAt, where the reader here goes on.
enum class Checked { Whole, Unreadable, OutputFailed, Resume };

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

// Judges one game here and prints its line; Whole to go on.
Checked CheckHere(char* text, size_t length, size_t movetext, FileRun& run, Progress& progress, Totals& totals) {
    char line[kFenSize > 128 ? kFenSize : 128];
    Verdict v = JudgeGame(text, length, movetext, line, sizeof line);
    if (v.outOfMemory) return TooLarge(run.name, run.game + 1);
    ++run.game;
    ++totals.games;
    if (v.faulty) ++totals.faulty;
    if (v.hasLine && !PrintLine(progress, run, run.game, run.lineFeeds + v.lineFeeds, line, std::strlen(line)))
        return Checked::OutputFailed;
    if (options.lines) run.lineFeeds += CountLineFeeds(text, length);
    return Checked::Whole;
}

// Prints the batches that are back, in the order they went out; with all,
// waits for every one. Whole to go on.
Checked PrintBatches(WorkerPool& pool, FileRun& run, Progress& progress, Totals& totals, bool all) {
    while (const WorkerPool::Batch* b = pool.Oldest(all)) {
        // A piece cut where no game starts, or holding what the reader
        // reports itself: it and everything after it are read again here.
        if (b->piece && b->readAgain) {
            run.resumeAt = b->fileOffset - run.origin;
            run.resumeRegion = b->region;
            return Checked::Resume;
        }
        for (const BatchLine& l : b->lines)
            if (!PrintLine(progress, run, run.game + l.game + 1, run.lineFeeds + l.lineFeeds, l.text, l.length))
                return Checked::OutputFailed;
        run.game += b->games;
        run.lineFeeds += b->lineFeeds;
        totals.games += b->games;
        totals.faulty += b->faulty;
        bool cut = b->outOfMemory;
        pool.Pop();
        if (cut) return TooLarge(run.name, run.game + 1);
    }
    if (!pool.Failure().empty()) return FileFailed(run.name, pool.Failure().c_str());
    return Checked::Whole;
}

bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first likely game start in [from, end) of p: a "[" that starts a
// line whose last line with text before it does not start with "[", so
// that it is the first tag of a header rather than one inside it. end
// when there is none. A guess: the piece before it says whether it held.
size_t LikelyGameStart(const char* p, size_t from, size_t end) {
    for (size_t i = from > 0 ? from : 1; i < end; ++i) {
        const void* open = std::memchr(p + i, '[', end - i);
        if (!open) break;
        i = static_cast<size_t>(static_cast<const char*>(open) - p);
        if (p[i - 1] != '\n') continue;
        size_t j = i - 1;
        while (j > 0 && IsLineBlank(p[j - 1])) --j;
        if (j == 0) continue;
        const void* lf = memrchr(p, '\n', j);
        size_t k = lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) + 1 : 0;
        while (p[k] == ' ' || p[k] == '\t') ++k;
        if (p[k] != '[') return i;
    }
    return end;
}

// The first likely game start in the file at or after from and before
// limit, found by reading the file a window at a time, each with room
// behind it for the line before.
bool FindCut(int fd, unsigned long long from, unsigned long long limit, std::vector<char>& window,
             unsigned long long& cut) {
    constexpr size_t kBehind = 4096;
    while (from < limit) {
        unsigned long long at = from > kBehind ? from - kBehind : 0;
        size_t want = static_cast<size_t>(std::min<unsigned long long>(window.size(), limit - at));
        ssize_t n;
        while ((n = ::pread(fd, window.data(), want, static_cast<off_t>(at))) < 0 && errno == EINTR) {
        }
        if (n <= static_cast<ssize_t>(from - at)) return false;
        size_t i = LikelyGameStart(window.data(), static_cast<size_t>(from - at), static_cast<size_t>(n));
        if (i < static_cast<size_t>(n)) {
            cut = at + i;
            return true;
        }
        from = at + static_cast<unsigned long long>(n);
    }
    return false;
}

// Has the workers read a plain file in pieces, from origin to origin +
// size. Whole when the pieces took the file to its end; Resume when the
// reader here must go on from run.resumeAt (from origin): behind a cut
// that proved to be none, at a piece with what the reader reports itself
// (a Ctrl-Z, a read error), or where no cut comes for long.
Checked CheckPieces(int fd, unsigned long long origin, unsigned long long size, WorkerPool& pool, FileRun& run,
                    Progress& progress, Totals& totals) {
    const size_t pieceBytes = pool.PieceBytes();
    // A piece grows no further in search of a cut: a game that long is
    // read here, in the memory this process may take.
    const unsigned long long longest = std::max<size_t>(16 * pieceBytes, 4096);
    // Enough pieces out to keep every worker busy while this process looks
    // for the next cut, and few enough that their lines take little memory.
    const size_t inFlight = 4 * pool.Workers();
    std::vector<char> window(64 * 1024);
    Checked checked = pool.SendFile(fd) ? Checked::Whole : PrintBatches(pool, run, progress, totals, true);
    const unsigned long long end = origin + size;
    unsigned long long start = origin;
    bool resume = false;
    while (checked == Checked::Whole) {
        if (pool.Outstanding() >= inFlight) {
            pool.Oldest(true);
            checked = PrintBatches(pool, run, progress, totals, false);
            continue;
        }
        unsigned long long cut = 0;
        if (end - start <= pieceBytes ||
            !FindCut(fd, start + pieceBytes, std::min(end, start + longest), window, cut)) {
            // The last game, or one too long for a piece.
            if (end - start <= longest)
                pool.SendPiece(start, static_cast<size_t>(end - start), true);
            else
                resume = true;
            break;
        }
        if (!pool.SendPiece(start, static_cast<size_t>(cut - start), false)) break;
        start = cut;
        progress.Update(start - origin, run.game, Now());
    }
    if (checked == Checked::Whole) checked = PrintBatches(pool, run, progress, totals, true);
    pool.SendFile(-1);
    if (checked != Checked::Whole || !resume) return checked;
    run.resumeAt = start - origin;
    return Checked::Resume;
}

// Prints the batches back, waiting for them in turn, until every piece of
// region r is printed. Whole to go on.
Checked FreeRegion(WorkerPool& pool, int r, FileRun& run, Progress& progress, Totals& totals) {
    while (!pool.RegionFree(r)) {
        pool.Oldest(true);
        Checked checked = PrintBatches(pool, run, progress, totals, false);
        if (checked != Checked::Whole) return checked;
    }
    return Checked::Whole;
}

// Has the workers read input that cannot be read twice, from reader's
// input through the regions. Whole when the pieces took it to its end;
// Resume when the reader must go on at run.resumeAt, and has been handed
// the bytes from there that the regions hold.
Checked CheckRegions(PgnReader& reader, WorkerPool& pool, FileRun& run, Progress& progress, Totals& totals) {
    const size_t regionBytes = pool.RegionBytes();
    const size_t pieceBytes = pool.PieceBytes();
    // Where each region's bytes start in the input, and how many of them
    // are its own: the rest went on to the next region.
    unsigned long long at[WorkerPool::kRegions] = {};
    size_t used[WorkerPool::kRegions] = {};
    int newest = -1;
    unsigned long long nextAt = 0;  // where the next region starts: the last cut
    int readError = 0;
    bool eof = false;
    // Hands the reader the input from offset on, region by region from r.
    auto resume = [&](unsigned long long offset, int r) {
        std::vector<char> bytes;
        for (int k = r;; k = (k + 1) % WorkerPool::kRegions) {
            const char* p = pool.Region(k);
            bytes.insert(bytes.end(), p + (k == r ? offset - at[k] : 0), p + used[k]);
            if (k == newest) break;
        }
        run.resumeAt = offset;
        if (!reader.ResumeAt(bytes.data(), bytes.size(), offset == 0, readError))
            return FileFailed(run.name, errno ? errno : ENOMEM);
        return Checked::Resume;
    };
    for (int r = 0;; r = (r + 1) % WorkerPool::kRegions) {
        Checked checked = FreeRegion(pool, r, run, progress, totals);
        if (checked == Checked::Resume) return resume(run.resumeAt, run.resumeRegion);
        if (checked != Checked::Whole) return checked;
        char* region = pool.Region(r);
        size_t filled = 0;
        at[r] = nextAt;
        if (newest >= 0) {
            // The bytes behind the last cut of the region before come first.
            size_t held = used[newest];
            used[newest] = static_cast<size_t>(nextAt - at[newest]);
            filled = held - used[newest];
            std::memcpy(region, pool.Region(newest) + used[newest], filled);
        }
        while (filled < regionBytes && !eof && readError == 0) {
            ssize_t n = reader.ReadRaw(region + filled, regionBytes - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) readError = errno ? errno : EIO;
            if (n == 0) eof = true;
            if (n > 0) filled += static_cast<size_t>(n);
        }
        newest = r;
        used[r] = filled;
        size_t start = 0;
        for (;;) {
            size_t cut = LikelyGameStart(region, start + pieceBytes, filled);
            if (cut == filled || !pool.SendPiece(r, start, cut - start, at[r] + start, false)) break;
            start = cut;
        }
        if (eof && readError == 0 && pool.Failure().empty())
            pool.SendPiece(r, start, filled - start, at[r] + start, true);
        if (!pool.Failure().empty() || (eof && readError == 0)) {
            checked = PrintBatches(pool, run, progress, totals, true);
            return checked == Checked::Resume ? resume(run.resumeAt, run.resumeRegion) : checked;
        }
        // At a read error, or in a region no cut divides, the reader here
        // goes on from the last cut, once the pieces before it are out.
        if (readError != 0 || start == 0) {
            checked = PrintBatches(pool, run, progress, totals, true);
            if (checked == Checked::Resume) return resume(run.resumeAt, run.resumeRegion);
            if (checked != Checked::Whole) return checked;
            return resume(at[r] + start, r);
        }
        nextAt = at[r] + start;
        progress.Update(reader.BytesRead(), run.game, Now());
    }
}

Checked CheckFile(const char* name, const char* prefix, WorkerPool& pool, Totals& totals) {
    bool isStdin = std::strcmp(name, "-") == 0;
    int fd = isStdin ? STDIN_FILENO : ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileFailed(name, errno);
    // Closes the file on every way out.
    struct Closer {
        int fd;
        ~Closer() {
            if (fd != STDIN_FILENO) ::close(fd);
        }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0) return FileFailed(name, errno);
    if (S_ISDIR(st.st_mode)) return FileFailed(name, EISDIR);

    // Standard input may stand anywhere in its file.
    off_t origin = S_ISREG(st.st_mode) ? ::lseek(fd, 0, SEEK_CUR) : -1;
    PgnReader reader;
    reader.SetGameLimit(options.maxGameSize);
    if (!reader.OpenFd(fd)) return FileFailed(name, errno ? errno : EIO);

    Progress progress;
    progress.Start(S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : 0, Now());
    FileRun run{name, prefix};
    Checked checked = Checked::Whole;
    // Where the reader here started, from the origin.
    unsigned long long base = 0;
    if (pool.Started() && origin >= 0 && reader.Format() == Compression::None &&
        ::lseek(fd, origin, SEEK_SET) == origin) {
        reader.Close();
        run.origin = static_cast<unsigned long long>(origin);
        unsigned long long size = st.st_size > origin ? static_cast<unsigned long long>(st.st_size - origin) : 0;
        checked = CheckPieces(fd, run.origin, size, pool, run, progress, totals);
        // Pieces still out lie behind a file cut short or the resumption.
        pool.Drop();
        if (checked != Checked::Resume) {
            progress.Erase();
            return checked;
        }
        base = run.resumeAt;
        if (::lseek(fd, origin + static_cast<off_t>(base), SEEK_SET) < 0 || !reader.OpenFd(fd))
            return FileFailed(name, errno ? errno : EIO);
        checked = Checked::Whole;
    } else if (pool.Started()) {
        // A pipe's own buffer of 64 KB would have the writer and this
        // process take turns many times a region; a larger one, where the
        // system allows, lets them run side by side.
        if (S_ISFIFO(st.st_mode)) ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
        checked = CheckRegions(reader, pool, run, progress, totals);
        pool.Drop();
        if (checked != Checked::Resume) {
            progress.Erase();
            return checked;
        }
        base = run.resumeAt;
        checked = Checked::Whole;
    }
    char* text = nullptr;
    size_t length = 0;
    size_t movetext = 0;
    unsigned long long read = 0;
    while (checked == Checked::Whole && reader.NextGame(text, length, movetext)) {
        if (!pool.Started()) {
            checked = CheckHere(text, length, movetext, run, progress, totals);
        } else if (pool.Holds(length)) {
            unsigned long long sent = pool.BatchesSent();
            // Verdicts are looked for once a batch went: asking at every game
            // would cost a system call each.
            if (!pool.Add(text, length, movetext))
                checked = PrintBatches(pool, run, progress, totals, true);
            else if (pool.BatchesSent() != sent)
                checked = PrintBatches(pool, run, progress, totals, false);
        } else {
            // A game bigger than a batch is judged here, once every line
            // before it is out.
            checked = pool.Flush() ? PrintBatches(pool, run, progress, totals, true) : Checked::Unreadable;
            if (checked == Checked::Whole) checked = CheckHere(text, length, movetext, run, progress, totals);
        }
        if ((++read & 63) == 0) progress.Update(base + reader.BytesRead(), read, Now());
    }
    if (checked == Checked::Whole && pool.Started()) {
        pool.Flush();
        checked = PrintBatches(pool, run, progress, totals, true);
    }
    // Batches still out belong to a file cut short; their lines go unsaid.
    pool.Drop();
    progress.Erase();
    if (checked != Checked::Whole) return checked;
    // Text mode ends the input at a Ctrl-Z, as the window reads it too; a
    // second file joined behind one would go unread without a word.
    unsigned long long ctrlZ = 0;
    unsigned long long unread = 0;
    if (reader.CutAtCtrlZ(ctrlZ, unread)) {
        std::fflush(stdout);
        std::fprintf(
            stderr, "kavrin-check: %s: input ends at a Ctrl-Z byte at offset %llu; %llu bytes after it were not read\n",
            name, base + ctrlZ, unread);
    }
    int error = reader.Error();
    // The reader runs out of memory only on a game it cannot hold.
    if (error == ENOMEM) return TooLarge(name, run.game + 1);
    if (error != 0) return FileFailed(name, reader.ErrorText());
    return Checked::Whole;
}

// The number in "--jobs N" or "-jN"; 0 when it is no count of workers.
int JobsOf(const char* s) {
    char* e = nullptr;
    errno = 0;
    long n = std::strtol(s, &e, 10);
    if (errno != 0 || e == s || *e != '\0' || n < 1 || n > 4096) return 0;
    return static_cast<int>(n);
}

// The bytes in "--max-game-size SIZE": digits, then K, M or G for binary
// multiples; 0 when it is no size.
size_t GameSizeOf(const char* s) {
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
    if (errno != 0 || *e != '\0' || n == 0 || n > (static_cast<size_t>(-1) >> shift)) return 0;
    return static_cast<size_t>(n) << shift;
}

// Whether workers are worth their start: not for a few small files.
bool WorthWorkers(const std::vector<const char*>& files, size_t batchBytes) {
    unsigned long long total = 0;
    for (const char* name : files) {
        struct stat st;
        if (std::strcmp(name, "-") == 0 || stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return true;
        total += static_cast<unsigned long long>(st.st_size);
    }
    return total > 2 * batchBytes;
}

}  // namespace

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    int jobs = online > 0 ? static_cast<int>(online) : 1;
    size_t batchBytes = WorkerPool::kBatchBytes;
    bool seam = false;
    std::vector<const char*> files;
    int i = 1;
    for (; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) {
            ++i;
            break;
        }
        if (arg[0] != '-' || arg[1] == '\0') break;
        // The value of an option that takes one: "--jobs N", "--jobs=N", "-j N", "-jN".
        auto value = [&](const char* name) -> const char* {
            size_t n = std::strlen(name);
            if (std::strncmp(arg, name, n) != 0) return nullptr;
            if (arg[n] == '=' && name[1] == '-') return arg + n + 1;
            if (arg[n] != '\0') return name[1] == '-' ? nullptr : arg + n;
            return i + 1 < argc ? argv[++i] : "";
        };
        const char* v = nullptr;
        if (std::strcmp(arg, "--positions") == 0) {
            options.positions = true;
        } else if (std::strcmp(arg, "--lines") == 0) {
            options.lines = true;
        } else if ((v = value("--jobs")) || (v = value("-j"))) {
            if (!(jobs = JobsOf(v))) {
                std::fprintf(stderr, "kavrin-check: '%s' is no number of jobs\n", v);
                std::fputs(kUsage, stderr);
                return 2;
            }
        } else if ((v = value("--max-game-size"))) {
            if (!(options.maxGameSize = GameSizeOf(v))) {
                std::fprintf(stderr, "kavrin-check: '%s' is no game size\n", v);
                std::fputs(kUsage, stderr);
                return 2;
            }
        } else if ((v = value("--batch-bytes"))) {
            // Test seam: small batches, so that small files cross their edges.
            unsigned long long n = std::strtoull(v, nullptr, 10);
            batchBytes = n > 0 ? static_cast<size_t>(n) : 1;
            seam = true;
        } else if (std::strcmp(arg, "--help") == 0) {
            return out.Put(kUsage) && out.Put(kHelp) && out.Close() ? 0 : out.Report();
        } else if (std::strcmp(arg, "--version") == 0) {
            return out.Put("kavrin-check " KAVRIN_VERSION "\n") && out.Close() ? 0 : out.Report();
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
    if (options.positions && options.lines) {
        std::fputs("kavrin-check: --lines is for the list of faulty games, not --positions\n", stderr);
        std::fputs(kUsage, stderr);
        return 2;
    }

    // Lines go out in large blocks; a terminal still sees each line at once.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, sizeof outBuffer);

    double started = Now();
    // The workers start before any file is opened, while this process has
    // one thread: decompression runs on threads of its own.
    WorkerPool pool;
    if (jobs > 1 && (seam || WorthWorkers(files, batchBytes)))
        pool.Start(jobs, JudgeGame, batchBytes, options.lines, options.maxGameSize);
    Totals totals;
    bool several = files.size() > 1;
    for (const char* name : files) {
        Checked checked = CheckFile(name, several ? name : nullptr, pool, totals);
        if (checked == Checked::OutputFailed) break;
        if (checked == Checked::Unreadable) totals.readError = true;
        // After a worker failed, the rest is checked here.
        if (!pool.Failure().empty()) pool.Stop();
    }
    pool.Stop();
    if (!out.Close()) return out.Report();
    std::fprintf(stderr, "kavrin-check: %llu %s, %llu faulty, %.2f s\n", totals.games,
                 totals.games == 1 ? "game" : "games", totals.faulty, Now() - started);
    if (totals.readError) return 2;
    return totals.faulty ? 1 : 0;
}
