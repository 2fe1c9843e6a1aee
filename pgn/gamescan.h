// Judges every game of a PGN input on worker threads, one judge each (an
// engine of its own), and hands the verdicts back in file order, exactly
// as one thread reading the input game by game would: kavrin-check's -j,
// and any scan of a file, a pipe or bytes in memory from a game start, to
// its end or its first hit, that can be stopped (the window scans the
// games of its store with pgn/storescan.h). No Qt.
//
// How the work is shared. The input is cut into pieces of about
// GameScanOptions::pieceBytes before a likely game start
// (LikelyGameStart in pgn/pgnreader.h). A plain file that can be sought is cut where it lies:
// the calling thread reads only a window around each cut, and each worker
// reads its pieces from the file itself. Any other input (a pipe, a
// compressed file, bytes in memory) the calling thread reads as it comes
// into blocks of 16 pieces, which it cuts as they fill. A worker reads its
// piece with a reader of its own, exactly as the one reader would read
// from that game start, and judges its games. A cut is a game start
// exactly when the piece before it did not end inside a tag header; where
// one was not, or a piece holds a Ctrl-Z or what the reader reports itself
// (a game too large, a file that changed size), or no cut comes within a
// block, or a read error is met, the calling thread's reader goes on from
// the last game start known, cuts the games itself and hands the workers
// batches of whole games (a game bigger than a batch is judged on the
// calling thread, once every verdict before it is handed on). An input of
// at most two pieces is judged on the calling thread alone. Memory stays
// flat: a few pieces or batches per worker. A descriptor is left where one
// reader reading the input through would leave it.
//
// Use, from the thread that owns the scanner:
//
//   GameScanner scanner(threads, [] { return std::make_unique<MyJudge>(); });
//   GameScanInput in;
//   in.fd = fd;
//   GameScanOptions options;
//   options.stopAtFirstHit = true;  // F4: the first faulty game
//   options.stop = &escPressed;     // set from any thread to end the scan
//   GameScanResult r = scanner.Scan(in, options,
//       [&](const ScannedGame& g) { ...; return true; },
//       [&](const GameScanProgress& p) { ... });
//
// The sink and the progress callback run on the calling thread, in file
// order; judges run on the workers (and on the calling thread), each on one
// thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// The longest line a verdict carries: a FEN, a diagnosis.
constexpr size_t kVerdictLineSize = 256;

// What a judge says of one game. It comes cleared to the judge.
struct GameVerdict {
    // The game is one the scan looks for (faulty, a match): counted in
    // GameScanResult::hits, handed on, and with
    // GameScanOptions::stopAtFirstHit the last game judged.
    bool hit = false;
    // The judge could not hold the game (memory ran out): nothing said of
    // it stands, and the scan ends before it with GameScanEnd::TooLarge.
    bool tooLarge = false;
    // line holds a NUL-terminated text to hand on with the game.
    bool hasLine = false;
    // With GameScanOptions::countLines: the line feeds of the game's text
    // before what the line is about; the scan adds those before the game.
    unsigned long long lineFeeds = 0;
    char line[kVerdictLineSize];
};

// Judges games, one at a time; each worker has one of its own, so it may
// keep any state (an engine) without locks.
class GameJudge {
public:
    virtual ~GameJudge() = default;
    // text is the game's whole text, header first, NUL-terminated, length
    // bytes, with LF line ends as the reader hands it out; its movetext
    // starts at movetext (length when it has none). The text is the
    // judge's to write to until it returns.
    virtual void Judge(char* text, size_t length, size_t movetext, GameVerdict& verdict) = 0;
};

// Makes one judge; called on the scanner's thread only.
using JudgeMaker = std::function<std::unique_ptr<GameJudge>()>;

// Line feeds in [p, p + n): where each game stands, for a line number.
unsigned long long CountLineFeeds(const char* p, size_t n);

// What is scanned: one of a descriptor, a path or bytes in memory, plain
// or compressed (gzip, zstd, bzip2, xz, told by the first bytes), read in
// text mode as PgnReader reads it.
struct GameScanInput {
    int fd = -1;                 // read from where it stands; not closed
    const char* path = nullptr;  // opened, read and closed by the scan
    const char* data = nullptr;  // size bytes, left untouched until Scan returns
    size_t size = 0;
    // Where the scan starts: the first offset bytes of the input's text
    // (decompressed, before text mode) are passed over, and the game that
    // starts there is numbered firstGame. A caller that knows where game N
    // starts (an index) begins there; past the start no byte order mark is
    // looked for and an empty rest is no game, where an empty input at its
    // start is one empty game.
    unsigned long long offset = 0;
    unsigned long long firstGame = 1;
};

struct GameScanOptions {
    // Count line feeds, so that ScannedGame::lineFeeds says where a line
    // is; the cost of a pass over each game.
    bool countLines = false;
    // End the scan after the first game (in file order) that is a hit:
    // F4's next faulty game, the next game that holds a text.
    bool stopAtFirstHit = false;
    // Checked often, by the workers between games too: once it is set the
    // scan ends soon with GameScanEnd::Stopped. Null for none.
    const std::atomic<bool>* stop = nullptr;
    // The longest game text the readers take (PgnReader::SetGameLimit):
    // a longer game ends the scan with GameScanEnd::TooLarge. 0 for the
    // reader's default.
    size_t gameLimit = 0;
    // The size pieces and batches are cut at; smaller ones let a test's
    // small input cross their edges.
    size_t pieceBytes = kPieceBytes;

    static constexpr size_t kPieceBytes = size_t{128} << 10;
};

// A game handed on: one whose verdict is a hit or has a line.
struct ScannedGame {
    unsigned long long number;  // from GameScanInput::firstGame
    // With countLines: the line feeds of the input before the game, plus
    // the verdict's own; the line is lineFeeds + 1.
    unsigned long long lineFeeds;
    bool hit;
    const char* line;  // NUL-terminated, valid during the call; null for none
    size_t lineLength;
};

struct GameScanProgress {
    // Of the input as the file holds it (compressed or not, and the
    // passed-over offset included): a share of the file's size.
    unsigned long long bytesRead;
    unsigned long long games;  // judged and handed on, in file order
};

enum class GameScanEnd {
    Whole,      // every game of the input was judged
    Hit,        // with stopAtFirstHit, after the first hit
    Stopped,    // GameScanOptions::stop was set
    Refused,    // the sink returned false
    ReadError,  // the input could not be opened or read to its end
    TooLarge,   // game firstGame + games could not be held in memory
};

struct GameScanResult {
    GameScanEnd end = GameScanEnd::Whole;
    unsigned long long games = 0;  // judged and handed on, in file order
    unsigned long long hits = 0;   // among them
    // With ReadError: the errno, and what was wrong in words (the
    // system's, or "corrupt zstd data: ..." for damaged data).
    int error = 0;
    std::string errorText;
    // A Ctrl-Z ended the input with text other than blanks and Ctrl-Z bytes
    // behind it (two DOS files joined): where it stands in the input's
    // text and how many bytes follow it. Looked for only once the games
    // are all judged.
    bool textAfterCtrlZ = false;
    unsigned long long ctrlZOffset = 0;
    unsigned long long bytesAfterCtrlZ = 0;
};

class GameScanner {
public:
    // Judges on up to threads worker threads besides the calling thread,
    // started at the first scan with work for them and kept until the
    // scanner goes; 1 or less judges on the calling thread alone. Judges
    // come from makeJudge: one for the calling thread, one per worker.
    GameScanner(int threads, JudgeMaker makeJudge);
    ~GameScanner();
    GameScanner(const GameScanner&) = delete;
    GameScanner& operator=(const GameScanner&) = delete;

    // Judges the games of input, handing each hit or game with a line to
    // sink (false from it ends the scan) and calling progress, if set,
    // every few hundred games. One scan at a time, on the thread that made
    // the scanner.
    GameScanResult Scan(const GameScanInput& input, const GameScanOptions& options,
                        const std::function<bool(const ScannedGame&)>& sink,
                        const std::function<void(const GameScanProgress&)>& progress = {});

    // The workers started so far. Where the system refused more threads
    // (a limit on processes or memory), the scans go on with those it gave,
    // down to none, and StartError() is the errno it gave; else 0.
    int Workers() const;
    int StartError() const;

    struct Shared;

private:
    std::unique_ptr<Shared> shared;
};
