// A scan of a store's games on worker threads, one judge each (an engine
// of its own), with what the judges find handed back in scan order, as one
// thread going game by game would find it: the window's Find Errors, its
// faulty-game and tag searches, and the game list's filter and sort keys.
//
// The games are cut into pieces that start where the store's cursors do
// (pgnDataMan::CursorStarts); workers take the pieces in scan order, each
// reading its piece forward through a cursor of its own. The thread that
// owns the scan takes the hits piece by piece, in order, with Take, as
// often as it likes: workers call the scan's wake-up when there is
// something new, at most once between two Takes. No Qt.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pgn/dataman.h"

// What a judge says of one game. It comes cleared to the judge.
struct ScanVerdict {
    // The game is one the scan looks for: handed on, with halfMove and line.
    bool hit = false;
    // Memory ran out for the game: nothing said of it stands, and the scan
    // ends before it with ScanEnd::TooLarge.
    bool tooLarge = false;
    int halfMove = 0;
    std::string line;
};

// Judges games one at a time, on one thread at a time; each worker has its
// own, so it may keep an engine without locks.
class ScanJudge {
public:
    virtual ~ScanJudge() = default;
    // The text is game text.game's, the judge's to write to until it returns.
    virtual void Judge(GameText& text, ScanVerdict& verdict) = 0;
};

// Called on the thread that makes the scan, once for each worker.
using ScanJudgeMaker = std::function<std::unique_ptr<ScanJudge>()>;

// Games first to last in that order, or last down to first.
struct ScanRange {
    int first;
    int last;
    bool backward = false;
};

struct ScanHit {
    int game;
    int halfMove;
    std::string_view line;  // valid while the sink runs
};

enum class ScanEnd {
    Running,
    Done,        // every game judged, or with stopAtFirstHit the first hit handed on
    Stopped,     // by Stop
    TooLarge,    // memory ran out for EndGame(); the hits before it were handed on
    ReadFailed,  // EndGame() could not be read (ReadFailure() says why); likewise
};

struct ScanOptions {
    int threads = 1;
    // End at the first hit in scan order.
    bool stopAtFirstHit = false;
    // Called from a worker when a Take would find something new or the
    // end (from the constructor when there is no game to judge); must be
    // safe on any thread. Null for none.
    std::function<void()> wake;
    // The games a piece holds at the most, where the store lets cursors
    // start anywhere; small ones let a test's few games cross pieces.
    int gamesPerPiece = kGamesPerPiece;

    static constexpr int kGamesPerPiece = 256;
};

class StoreScan {
public:
    // Starts the workers on ranges, in the order given. The store must not
    // load another file until the scan has been destroyed.
    StoreScan(const pgnDataMan& store, const std::vector<ScanRange>& ranges, const ScanJudgeMaker& maker,
              ScanOptions options);
    // Stops the workers and waits for them.
    ~StoreScan();
    StoreScan(const StoreScan&) = delete;
    StoreScan& operator=(const StoreScan&) = delete;

    // Any thread: the workers end soon, and Take says Stopped.
    void Stop();
    // The owner's thread: hands sink every hit found since the last Take,
    // in scan order, up to the first piece not yet judged; returns Running
    // until the scan has ended, then how.
    ScanEnd Take(const std::function<void(const ScanHit&)>& sink);
    // For TooLarge and ReadFailed: the game the scan ended at.
    int EndGame() const { return endGame; }
    ReadStatus ReadFailure() const { return readFailure; }
    // Any thread: games judged so far, of how many in all; a game count,
    // not a place, since pieces are judged side by side.
    long long Judged() const { return judged.load(std::memory_order_relaxed); }
    long long Total() const { return total; }
    // Any thread: whether a worker is still at work. When the last one
    // leaves it calls the wake-up, whatever Take has taken: from then on
    // the destructor waits for nothing.
    bool Working() const { return working.load() > 0; }

private:
    struct Item;
    struct Piece;
    void Work(ScanJudge& judge);
    void JudgePiece(size_t k, ScanJudge& judge, GameText& text, ScanVerdict& verdict);
    // Piece k ends the scan: no piece after it needs judging.
    void EndAt(size_t k);
    void Wake();

    const pgnDataMan& store;
    ScanOptions options;
    std::vector<std::unique_ptr<ScanJudge>> judges;
    std::unique_ptr<Piece[]> pieces;
    size_t pieceCount = 0;
    long long total = 0;
    std::atomic<size_t> nextPiece{0};
    std::atomic<size_t> limit;
    std::atomic<bool> stop{false};
    std::atomic<bool> wakePending{false};
    std::atomic<long long> judged{0};
    std::atomic<int> working{0};
    // The owner's: the first piece not yet handed on, and the end once met.
    size_t taken = 0;
    ScanEnd end = ScanEnd::Running;
    int endGame = 0;
    ReadStatus readFailure = ReadStatus::Done;
    std::vector<std::thread> workers;
};

// Scans that have ended or been stopped, kept until their workers have
// left, so that letting one go never waits for a worker in the middle of a
// long game. The owner's thread only.
class ScanYard {
public:
    // Stops scan and keeps it.
    void Retire(std::unique_ptr<StoreScan> scan);
    // Lets go of those whose workers have left: at each wake-up.
    void Sweep();
    // Waits for every worker: before the store loads another file.
    void Clear() { scans.clear(); }

private:
    std::vector<std::unique_ptr<StoreScan>> scans;
};

// The judge of Find Errors: a hit is a faulty game, with its diagnosis line
// ("White's move 5 illegal") and the half-move where its replay stops. Its
// engine may take at most memoryLimit bytes for a work buffer.
std::unique_ptr<ScanJudge> MakeFaultJudge(size_t memoryLimit);

// The online cores, at least 1: the workers of a scan on every core.
int OnlineCores();
