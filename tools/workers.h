// kavrin-check's workers: pieces of a file, or batches of whole games cut
// where the reader cuts them, checked on forked processes, each with an
// engine of its own. Orders go through a socket, batches and pieces of
// input read once through memory shared with the parent, and the verdicts
// come back through a pipe, to be printed in file order.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// What checking one game gave.
struct Verdict {
    bool faulty = false;
    bool outOfMemory = false;  // nothing else said of the game stands
    bool hasLine = false;      // there is a line to print
    // With --lines: the line feeds in the game's text before the token the
    // line is about.
    unsigned long long lineFeeds = 0;
};

// Checks one game as the reader hands it out (movetext is where its
// movetext starts) and writes the line to print, if any, into line.
using JudgeFunction = Verdict (*)(char* text, size_t length, size_t movetext, char* line, size_t size);

// Line feeds in [p, p + n): where each game starts, for --lines.
unsigned long long CountLineFeeds(const char* p, size_t n);

// The parent's word to a worker: judge the games in a slot, read a piece
// of the file, or take a file.
struct WorkOrder {
    int32_t slot;  // or kPiece, kRegionPiece, kFile
    uint32_t endsFile;
    uint64_t games;
    uint64_t id;
    uint64_t offset;  // of a piece, in the file or from the first region's start
    uint64_t length;
};

// One line of a batch's verdicts.
struct BatchLine {
    size_t game;  // from 0, within the batch
    bool faulty;
    unsigned long long lineFeeds;  // before the token, from the batch's start
    const char* text;
    size_t length;
};

class WorkerPool {
public:
    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Forks n workers that judge games with judge. A batch is sent once it
    // holds batchBytes of games; with countLines, the line feeds of each
    // game are counted. A piece with a game longer than gameLimit is read
    // again by the caller, whose reader has the same limit. False, nothing
    // started, when the machine refuses.
    bool Start(int n, JudgeFunction judge, size_t batchBytes, bool countLines, size_t gameLimit);
    bool Started() const { return !workers.empty(); }
    size_t Workers() const { return workers.size(); }
    // Ends the workers, and forgets a failure.
    void Stop();

    // A plain file can go to the workers without passing through a reader
    // here: it is cut into pieces at likely game starts, and each worker
    // reads its piece from the file itself, as the reader reads a whole
    // file. Whether a cut was a game start is known only once the piece
    // before it is back (Batch::readAgain).
    //
    // Hands every worker the file open at fd; -1 lets go of it.
    bool SendFile(int fd);
    // Sends the length bytes of that file at offset as one piece; endsFile
    // says nothing should follow them.
    bool SendPiece(unsigned long long offset, size_t length, bool endsFile);
    // The size a piece is cut at.
    size_t PieceBytes() const { return batchBytes; }

    // Input that cannot be read twice (a pipe, a compressed file) is cut
    // the same way in regions of memory shared with the workers, which
    // read their pieces from there. A region is free again once the lines
    // of all its pieces are printed, so that a piece to read again, and
    // all behind it, is still there.
    static constexpr int kRegions = 8;
    char* Region(int r) const { return regions + static_cast<size_t>(r) * regionBytes; }
    size_t RegionBytes() const { return regionBytes; }
    bool RegionFree(int r) const { return regionBusy[static_cast<size_t>(r)] == 0; }
    // Sends length bytes of region r from offset as one piece; inputOffset
    // is where they stand in the input.
    bool SendPiece(int r, size_t offset, size_t length, unsigned long long inputOffset, bool endsFile);

    // Whether a game of length bytes can go into a batch at all: a bigger
    // one is judged by the caller.
    bool Holds(size_t length) const;
    // Adds a game to the batch being filled, sending the batch first when
    // the game does not fit. False when a worker failed (Failure() says how).
    bool Add(const char* text, size_t length, size_t movetext);
    // Sends the batch being filled, if it holds any game.
    bool Flush();
    // Forgets the batch being filled and every batch out, once their
    // workers are done with them: the rest of a file cut short.
    void Drop();

    // The verdicts of the oldest batch sent: games judged, faulty among
    // them, whether memory ran out for the game after them, their lines.
    struct Batch {
        size_t games = 0;
        unsigned long long faulty = 0;
        bool outOfMemory = false;
        unsigned long long lineFeeds = 0;  // in the games judged
        std::vector<BatchLine> lines;
        // Of a piece: where it starts in the file, and whether the reader
        // here must read it again, with all behind it: the cut after it was
        // not one the reader makes, or the piece holds what the reader
        // reports itself (a Ctrl-Z, a read error, a file that changed size).
        bool piece = false;
        unsigned long long fileOffset = 0;  // in the input, for a piece of a region
        int region = -1;
        bool readAgain = false;
    };
    // Waits for the oldest batch sent, when wait is set; null when there is
    // none, it is not back yet, or a worker failed.
    const Batch* Oldest(bool wait);
    // Done with the oldest batch.
    void Pop();
    size_t Outstanding() const { return sent.size(); }
    // Batches sent so far: a caller looks for verdicts only once one went.
    unsigned long long BatchesSent() const { return batchesSent; }
    // Why a worker failed, or empty.
    const std::string& Failure() const { return failure; }

    static constexpr size_t kBatchBytes = size_t{128} << 10;

private:
    struct Worker {
        pid_t pid = -1;
        int orders = -1;    // the parent writes which slot to judge
        int verdicts = -1;  // the worker writes what it found
        int busy = 0;       // batches sent and not yet back
    };
    struct Sent {
        uint64_t id;
        int worker;
        int slot;  // -1 for a piece
        bool back = false;
        Batch batch;
        std::vector<char> payload;
    };

    bool Send();
    bool Dispatch(const WorkOrder& order, Sent entry);
    bool Collect(bool wait);
    bool Receive(int worker);
    void Failed(int worker, const char* what);
    char* SlotAt(int slot) const;

    std::vector<Worker> workers;
    char* shared = nullptr;
    size_t sharedSize = 0;
    size_t slotCapacity = 0;
    size_t batchBytes = 0;
    std::vector<int> freeSlots;
    std::deque<Sent> sent;
    // The batch being filled goes straight into a free slot.
    int filling = -1;
    size_t filledBytes = 0;
    uint32_t filledGames = 0;
    std::string failure;
    unsigned long long batchesSent = 0;
    char* regions = nullptr;  // kRegions of regionBytes, inside shared
    size_t regionBytes = 0;
    std::vector<int> regionBusy;  // pieces not yet printed, by region
};
