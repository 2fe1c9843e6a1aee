#include "pgn/gamescan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "pgn/descriptors.h"
#include "pgn/pgnreader.h"

namespace {

// Each game of a batch: this, then its text and a terminator.
struct GameHead {
    size_t length;
    size_t movetext;
};

// A verdict kept until it is handed on.
struct Entry {
    size_t game;                   // from 0, within its job
    unsigned long long lineFeeds;  // from the job's start
    bool hit;
    bool hasLine;
    size_t lineAt;  // into Job::lines, where each line is NUL-terminated
    size_t lineLength;
};

// Input bytes as they came, cut into pieces. The bytes behind its last
// cut go on to the next block as well, so each piece lies in one block.
struct Block {
    std::unique_ptr<char[]> bytes;
    size_t filled = 0;          // bytes in it
    size_t used = 0;            // its own, up to the last cut, once a block follows
    unsigned long long at = 0;  // where its bytes stand in the input, from the scan's start
    int pending = 0;            // pieces not yet handed on
};

// A piece of a block or of a plain file, or a batch of whole games, and
// what judging it gave.
struct Job {
    unsigned long long seq = 0;  // in file order
    Block* block = nullptr;      // of a piece of a block
    const char* bytes = nullptr;
    int file = -1;  // of a piece of a file, read from fileAt
    unsigned long long fileAt = 0;
    size_t length = 0;
    unsigned long long inputOffset = 0;  // of a piece, from the scan's start
    bool endsInput = false;
    std::vector<char> batch;  // of a batch: GameHead, text, NUL, ...
    size_t batchGames = 0;

    size_t games = 0;
    unsigned long long hits = 0;
    unsigned long long lineFeeds = 0;
    std::vector<Entry> entries;
    std::string lines;
    bool tooLarge = false;  // for the game after those judged
    // The piece and all behind it are read again by the calling thread's
    // reader: the cut after it was no game start, or it holds what the
    // reader reports itself (a Ctrl-Z, a game too large), or the file
    // changed size under it.
    bool readAgain = false;
    bool done = false;
};

// Judges one game into job; false when the judge could not hold it.
bool JudgeInto(Job& job, GameJudge& judge, GameVerdict& v, char* text, size_t length, size_t movetext, bool countLines,
               unsigned long long& feeds) {
    v.hit = v.tooLarge = v.hasLine = false;
    v.lineFeeds = 0;
    v.line[0] = '\0';
    judge.Judge(text, length, movetext, v);
    if (v.tooLarge) {
        job.tooLarge = true;
        return false;
    }
    if (v.hit || v.hasLine) {
        size_t n = v.hasLine ? strnlen(v.line, sizeof v.line) : 0;
        job.entries.push_back(Entry{job.games, feeds + v.lineFeeds, v.hit, v.hasLine, job.lines.size(), n});
        job.lines.append(v.line, n);
        job.lines.push_back('\0');
    }
    if (v.hit) ++job.hits;
    ++job.games;
    if (countLines) feeds += CountLineFeeds(text, length);
    return true;
}

}  // namespace

unsigned long long CountLineFeeds(const char* p, size_t n) {
    unsigned long long count = 0;
    for (const char* e = p + n; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(e - p)))); ++p)
        ++count;
    return count;
}

struct GameScanner::Shared {
    JudgeMaker makeJudge;
    int wanted = 0;
    std::unique_ptr<GameJudge> here;
    std::vector<std::unique_ptr<GameJudge>> judges;
    std::vector<std::thread> threads;
    bool startTried = false;
    int startError = 0;

    std::mutex lock;
    std::condition_variable work;      // a job is queued, or the workers are to end
    std::condition_variable finished;  // a job is done
    std::deque<Job*> queue;
    bool quitting = false;
    int busy = 0;

    // The scan under way; set while no job is out.
    bool countLines = false;
    bool stopAtFirstHit = false;
    size_t gameLimit = 0;
    const std::atomic<bool>* stop = nullptr;
    // Set to end the jobs out quickly: their verdicts will not be wanted.
    std::atomic<bool> abandon{false};
    // The first job found to hold a hit: later ones need no judging.
    std::atomic<unsigned long long> firstHit{~0ULL};

    void NoteHit(unsigned long long seq) {
        unsigned long long was = firstHit.load();
        while (seq < was && !firstHit.compare_exchange_weak(was, seq)) {
        }
    }
    bool Stopping() const {
        return abandon.load(std::memory_order_relaxed) || (stop && stop->load(std::memory_order_relaxed));
    }
    void StartThreads();
    void Work(GameJudge& judge);
    void RunJob(Job& job, GameJudge& judge, PgnReader& reader, GameVerdict& v);
};

bool IsPiece(const Job& job) { return job.block || job.file >= 0; }

// Whether the file holds a byte at offset: one that grew behind its last piece.
bool HoldsByteAt(int fd, unsigned long long offset) {
    char c;
    ssize_t r;
    while ((r = ::pread(fd, &c, 1, static_cast<off_t>(offset))) < 0 && errno == EINTR) {
    }
    return r != 0;
}

void GameScanner::Shared::StartThreads() {
    if (startTried) return;
    startTried = true;
    for (int i = 0; i < wanted; ++i) {
        try {
            judges.push_back(makeJudge());
            GameJudge* judge = judges.back().get();
            threads.emplace_back([this, judge] { Work(*judge); });
        } catch (const std::system_error& e) {
            startError = e.code().value() ? e.code().value() : EAGAIN;
            break;
        } catch (const std::bad_alloc&) {
            startError = ENOMEM;
            break;
        }
    }
    if (judges.size() > threads.size()) judges.pop_back();
}

void GameScanner::Shared::Work(GameJudge& judge) {
    PgnReader reader;
    GameVerdict v;
    for (;;) {
        Job* job;
        {
            std::unique_lock<std::mutex> l(lock);
            work.wait(l, [&] { return quitting || !queue.empty(); });
            if (quitting) return;
            job = queue.front();
            queue.pop_front();
            ++busy;
            reader.SetGameLimit(gameLimit ? gameLimit : PgnReader::DefaultGameLimit());
        }
        if (!Stopping() && job->seq <= firstHit.load(std::memory_order_relaxed)) {
            try {
                RunJob(*job, judge, reader, v);
            } catch (const std::bad_alloc&) {
                // No room for the verdicts: the game is as good as too large.
                job->tooLarge = true;
            }
        }
        reader.Close();
        {
            std::lock_guard<std::mutex> l(lock);
            job->done = true;
            --busy;
        }
        finished.notify_all();
    }
}

void GameScanner::Shared::RunJob(Job& job, GameJudge& judge, PgnReader& reader, GameVerdict& v) {
    unsigned long long feeds = 0;
    if (!IsPiece(job)) {
        char* p = job.batch.data();
        for (size_t g = 0; g < job.batchGames && !Stopping(); ++g) {
            GameHead head;
            std::memcpy(&head, p, sizeof head);
            char* text = p + sizeof head;
            if (!JudgeInto(job, judge, v, text, head.length, head.movetext, countLines, feeds)) break;
            if (v.hit && stopAtFirstHit) break;
            p = text + head.length + 1;
        }
        job.lineFeeds = feeds;
        if (job.hits && stopAtFirstHit) NoteHit(job.seq);
        return;
    }
    if (job.file >= 0 ? !reader.OpenRange(job.file, job.fileAt, job.length)
                      : !reader.OpenMemory(job.bytes, job.length)) {
        job.readAgain = true;
        return;
    }
    char* text = nullptr;
    size_t length = 0;
    size_t movetext = 0;
    // With stopAtFirstHit the piece ends at its first hit once another game
    // follows it: only the piece's last game may differ from the one the
    // whole input holds, as the cut after it may be none.
    bool hitSeen = false;
    bool whole = true;
    while (reader.NextGame(text, length, movetext)) {
        if (hitSeen || Stopping()) {
            whole = false;
            break;
        }
        if (!JudgeInto(job, judge, v, text, length, movetext, countLines, feeds)) {
            whole = false;
            break;
        }
        if (v.hit && stopAtFirstHit) {
            hitSeen = true;
            NoteHit(job.seq);
        }
    }
    job.lineFeeds = feeds;
    // A piece of a file that changed size as it was read is read again too.
    job.readAgain = whole && (reader.Error() != 0 || reader.EndedAtCtrlZ() ||
                              (!job.endsInput && reader.EndedInHeader()) || reader.RangeCutShort() ||
                              (job.file >= 0 && job.endsInput && HoldsByteAt(job.file, job.fileAt + job.length)));
}

GameScanner::GameScanner(int threads, JudgeMaker makeJudge) : shared(std::make_unique<Shared>()) {
    shared->makeJudge = std::move(makeJudge);
    shared->wanted = threads > 1 ? threads : 0;
    shared->here = shared->makeJudge();
}

GameScanner::~GameScanner() {
    {
        std::lock_guard<std::mutex> l(shared->lock);
        shared->quitting = true;
    }
    shared->work.notify_all();
    for (std::thread& t : shared->threads) t.join();
}

int GameScanner::Workers() const { return static_cast<int>(shared->threads.size()); }

int GameScanner::StartError() const { return shared->startError; }

namespace {

// One scan, on the calling thread: reads the input, hands out the jobs and
// hands the verdicts on in file order.
class ScanRun {
public:
    // file is the input when the workers are to read its pieces themselves
    // (a plain file that can be sought), -1 else; its bytes from origin on
    // are the input's, up to size.
    ScanRun(GameScanner::Shared& s, PgnReader& reader, const GameScanInput& input, const GameScanOptions& options,
            const std::function<bool(const ScannedGame&)>& sink,
            const std::function<void(const GameScanProgress&)>& progress, int file, unsigned long long origin,
            unsigned long long size)
        : s(s),
          reader(reader),
          input(input),
          options(options),
          sink(sink),
          progress(progress),
          pieceBytes(std::max<size_t>(options.pieceBytes, 1)),
          // A block holds many pieces, so that the game a block cuts short,
          // carried to the next, is a small part of it.
          blockBytes(std::max<size_t>(16 * pieceBytes, 4096)),
          fileStart(input.offset == 0),
          base(input.offset),
          number(input.firstGame),
          mayShare(s.wanted > 0),
          file(file),
          origin(origin),
          fileSize(size),
          fileDone(origin + input.offset) {}
    // Verdicts still out are not wanted once the scan is over, however it ends.
    ~ScanRun() { Drop(); }

    GameScanResult Run();

private:
    // What a step leaves to do.
    enum class Next { Go, Resume, End };

    bool StopAsked() const { return options.stop && options.stop->load(std::memory_order_relaxed); }
    Next Stopped() {
        result.end = GameScanEnd::Stopped;
        return Next::End;
    }
    void Progress() {
        if (progress) progress(GameScanProgress{file >= 0 ? fileDone - origin : reader.BytesRead(), result.games});
    }
    Next FilePieces();
    Next ResumeAfterPieces(unsigned long long offset);
    Next ResumeFile(unsigned long long offset);
    Next Pieces();
    Next Resume(unsigned long long offset, Block* from, int readError);
    void Batches();
    void Finish();
    void Queue(std::unique_ptr<Job> job);
    Next Deliver(Job& job);
    Next DeliverDone(bool wait, size_t keep);
    void Drop();
    Block* NewBlock();
    void FreeDelivered();

    GameScanner::Shared& s;
    PgnReader& reader;
    const GameScanInput& input;
    const GameScanOptions& options;
    const std::function<bool(const ScannedGame&)>& sink;
    const std::function<void(const GameScanProgress&)>& progress;
    const size_t pieceBytes;
    const size_t blockBytes;
    const bool fileStart;
    // Where the reader's text mode started, in the input's text: for the
    // offset of a Ctrl-Z.
    unsigned long long base;
    unsigned long long number;     // of the next game to hand on
    unsigned long long feeds = 0;  // line feeds of the games handed on
    // Jobs may go to workers, started when the first job is ready, so that
    // an input with none (one huge game) starts no thread.
    bool mayShare;
    bool Share() {
        if (!mayShare) return false;
        s.StartThreads();
        mayShare = !s.threads.empty();
        return mayShare;
    }
    // Enough jobs out to keep every worker busy while this thread reads
    // on, and few enough that their verdicts take little memory.
    size_t InFlight() const { return 4 * s.threads.size(); }
    // While the workers read the pieces of a plain file themselves; once
    // the reader here goes on, -1.
    int file;
    const unsigned long long origin;
    const unsigned long long fileSize;
    unsigned long long fileDone;  // the end of the last piece handed on
    unsigned long long seq = 0;
    std::deque<std::unique_ptr<Job>> out;       // jobs not yet handed on, in file order
    std::deque<std::unique_ptr<Block>> blocks;  // held, oldest first
    std::vector<std::unique_ptr<Block>> spare;
    // Where the reader goes on after the pieces, and the block holding it.
    unsigned long long resumeAt = 0;
    Block* resumeBlock = nullptr;
    GameScanResult result;
};

GameScanResult ScanRun::Run() {
    s.countLines = options.countLines;
    s.stopAtFirstHit = options.stopAtFirstHit;
    s.gameLimit = options.gameLimit;
    s.stop = options.stop;
    s.firstHit.store(~0ULL);
    if (options.gameLimit) reader.SetGameLimit(options.gameLimit);
    Next next = Next::Go;
    if (file >= 0) {
        next = FilePieces();
        if (next == Next::Resume) next = ResumeFile(resumeAt);
    } else if (mayShare) {
        next = Pieces();
        if (next == Next::Resume) next = Resume(resumeAt, resumeBlock, 0);
    }
    if (next != Next::End) Batches();
    Drop();
    // The reader here read none of the file: it is left after the pieces,
    // where one reader reading it through would leave it.
    if (file >= 0) ::lseek(file, static_cast<off_t>(fileDone), SEEK_SET);
    return result;
}

void ScanRun::Queue(std::unique_ptr<Job> job) {
    job->seq = seq++;
    Job* j = job.get();
    out.push_back(std::move(job));
    {
        std::lock_guard<std::mutex> l(s.lock);
        s.queue.push_back(j);
    }
    s.work.notify_one();
}

// Hands on the verdicts of a job that is back.
ScanRun::Next ScanRun::Deliver(Job& job) {
    if (IsPiece(job) && job.readAgain) {
        resumeAt = job.inputOffset;
        resumeBlock = job.block;
        return Next::Resume;
    }
    for (const Entry& e : job.entries) {
        if (StopAsked()) {
            result.games += e.game;
            return Stopped();
        }
        const ScannedGame g{number + e.game, feeds + e.lineFeeds, e.hit,
                            e.hasLine ? job.lines.data() + e.lineAt : nullptr, e.lineLength};
        if (e.hit) ++result.hits;
        if (!sink(g)) {
            result.games += e.game;
            result.end = GameScanEnd::Refused;
            return Next::End;
        }
        if (e.hit && options.stopAtFirstHit) {
            result.games += e.game + 1;
            result.end = GameScanEnd::Hit;
            return Next::End;
        }
    }
    result.games += job.games;
    number += job.games;
    feeds += job.lineFeeds;
    if (job.tooLarge) {
        result.end = GameScanEnd::TooLarge;
        return Next::End;
    }
    if (job.block) --job.block->pending;
    if (job.file >= 0) fileDone = job.fileAt + job.length;
    return Next::Go;
}

// Hands on the jobs that are back, oldest first, waiting for them (with
// wait) until no more than keep are out.
ScanRun::Next ScanRun::DeliverDone(bool wait, size_t keep) {
    while (!out.empty()) {
        Job& front = *out.front();
        {
            std::unique_lock<std::mutex> l(s.lock);
            if (!front.done && !(wait && out.size() > keep)) break;
            s.finished.wait(l, [&] { return front.done; });
        }
        if (StopAsked()) return Stopped();
        Next next = Deliver(front);
        if (next != Next::Go) return next;
        out.pop_front();
        Progress();
    }
    return Next::Go;
}

// Forgets the jobs out, once no worker holds one.
void ScanRun::Drop() {
    if (out.empty()) return;
    s.abandon.store(true);
    {
        std::unique_lock<std::mutex> l(s.lock);
        s.queue.clear();
        s.finished.wait(l, [&] { return s.busy == 0; });
    }
    s.abandon.store(false);
    out.clear();
}

Block* ScanRun::NewBlock() {
    std::unique_ptr<Block> b;
    if (!spare.empty()) {
        b = std::move(spare.back());
        spare.pop_back();
    } else {
        b = std::make_unique<Block>();
        b->bytes.reset(new char[blockBytes]);
    }
    b->filled = b->used = 0;
    b->pending = 0;
    blocks.push_back(std::move(b));
    return blocks.back().get();
}

// Blocks whose pieces are all handed on are kept for the next ones; the
// newest holds the start of the next block.
void ScanRun::FreeDelivered() {
    while (blocks.size() > 1 && blocks.front()->pending == 0) {
        spare.push_back(std::move(blocks.front()));
        blocks.pop_front();
    }
}

// Cuts a plain file into pieces, which the workers read from the file
// themselves: only a window at each cut is read here. End when the pieces
// took the file to its end or the scan is over; Resume when the reader
// must go on at resumeAt.
ScanRun::Next ScanRun::FilePieces() {
    const unsigned long long first = origin + input.offset;
    // An input of a piece or two is judged here: threads would not pay.
    if (fileSize <= first || fileSize - first <= 2 * pieceBytes) {
        mayShare = false;
        resumeAt = 0;
        return Next::Resume;
    }
    std::vector<char> window(16 * 1024);
    unsigned long long start = first;
    for (;;) {
        Next next = DeliverDone(true, InFlight());
        if (next != Next::Go) return next;
        if (StopAsked()) return Stopped();
        // False when no worker could start: the reader here does it all.
        auto piece = [&](unsigned long long end, bool ends) {
            if (!Share()) return false;
            auto job = std::make_unique<Job>();
            job->file = file;
            job->fileAt = start;
            job->length = static_cast<size_t>(end - start);
            job->inputOffset = start - first;
            job->endsInput = ends;
            Queue(std::move(job));
            return true;
        };
        unsigned long long cut = 0;
        // A piece grows no further than a block in search of a cut.
        if (fileSize - start <= pieceBytes ||
            !FindCut(file, start + pieceBytes, std::min(fileSize, start + blockBytes), window, cut)) {
            // The last piece; or a game too long for one, which the reader
            // here goes on from.
            if (fileSize - start > blockBytes || !piece(fileSize, true)) return ResumeAfterPieces(start - first);
            next = DeliverDone(true, 0);
            return next == Next::Go ? Next::End : next;
        }
        if (!piece(cut, false)) return ResumeAfterPieces(start - first);
        start = cut;
        next = DeliverDone(false, 0);
        if (next != Next::Go) return next;
    }
}

// Resume at offset once the pieces out are handed on, unless one of them
// says where, or the scan ends.
ScanRun::Next ScanRun::ResumeAfterPieces(unsigned long long offset) {
    Next next = DeliverDone(true, 0);
    if (next != Next::Go) return next;
    resumeAt = offset;
    return Next::Resume;
}

// The reader here goes on in the file from offset, a game start, once the
// pieces before it are handed on.
ScanRun::Next ScanRun::ResumeFile(unsigned long long offset) {
    Drop();
    s.firstHit.store(~0ULL);
    file = -1;
    base = input.offset + offset;
    // The reader has read no more than the bytes that told the format.
    if (base > 0) reader.Skip(base);
    return Next::Go;
}

// Reads the input into blocks and hands their pieces to the workers. End
// when the scan is over (the pieces took the input to its end, or it was
// cut short); Resume when the reader must go on at resumeAt; Go when it is
// to read the input from its start.
ScanRun::Next ScanRun::Pieces() {
    unsigned long long nextAt = 0;  // where the next block starts: the last cut
    Block* newest = nullptr;
    int readError = 0;
    bool eof = false;
    for (;;) {
        Next next = DeliverDone(true, InFlight());
        if (next != Next::Go) return next;
        if (StopAsked()) return Stopped();
        FreeDelivered();
        Block* b;
        try {
            b = NewBlock();
        } catch (const std::bad_alloc&) {
            // No memory for more blocks: the reader goes on alone.
            next = DeliverDone(true, 0);
            if (next != Next::Go) return next;
            if (!newest) return Next::Go;
            resumeAt = nextAt;
            resumeBlock = newest;
            return Next::Resume;
        }
        b->at = nextAt;
        size_t filled = 0;
        if (newest) {
            // The bytes behind the last cut of the block before come first.
            newest->used = static_cast<size_t>(nextAt - newest->at);
            filled = newest->filled - newest->used;
            std::memcpy(b->bytes.get(), newest->bytes.get() + newest->used, filled);
        }
        newest = b;
        size_t start = 0;
        // False when no worker could start: the reader here does it all.
        auto piece = [&](size_t end, bool ends) {
            if (!Share()) return false;
            auto job = std::make_unique<Job>();
            job->block = b;
            job->bytes = b->bytes.get() + start;
            job->length = end - start;
            job->inputOffset = b->at + start;
            job->endsInput = ends;
            ++b->pending;
            Queue(std::move(job));
            return true;
        };
        // What has come is cut as it comes, so that the workers start on it
        // while more is read; the bytes below searched hold no cut. The
        // first block is cut once it holds more than two pieces.
        size_t searched = 0;
        const size_t cutAfter = b->at == 0 ? 2 * pieceBytes : 0;
        for (;;) {
            b->filled = filled;
            // An input of a piece or two is judged here: threads would not pay.
            if (!b->at && eof && readError == 0 && filled <= cutAfter) {
                mayShare = false;
                resumeAt = 0;
                resumeBlock = b;
                return Next::Resume;
            }
            if (filled > cutAfter) {
                for (;;) {
                    size_t cut = LikelyGameStart(b->bytes.get(), std::max(start + pieceBytes, searched), filled);
                    if (cut == filled) break;
                    if (!piece(cut, false)) return Resume(b->at + start, b, 0);
                    start = cut;
                }
                searched = filled;
                next = DeliverDone(false, 0);
                if (next != Next::Go) return next;
            }
            if (filled == blockBytes || eof || readError != 0) break;
            ssize_t n = reader.ReadRaw(b->bytes.get() + filled, blockBytes - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) readError = errno ? errno : EIO;
            if (n == 0) eof = true;
            if (n > 0) filled += static_cast<size_t>(n);
        }
        if (eof && readError == 0) {
            if (!piece(filled, true)) return Resume(b->at + start, b, 0);
            // The pieces took the input to its end: nothing is left to read.
            next = DeliverDone(true, 0);
            return next == Next::Go ? Next::End : next;
        }
        // At a read error, or in a block no cut divides, the reader here
        // goes on from the last cut, once the pieces before it are out.
        if (readError != 0 || start == 0) {
            next = DeliverDone(true, 0);
            if (next != Next::Go) return next;
            return Resume(b->at + start, b, readError);
        }
        nextAt = b->at + start;
    }
}

// Hands the reader the input from offset on: the bytes the blocks hold
// from block from on, then readError if one was met, then the rest.
ScanRun::Next ScanRun::Resume(unsigned long long offset, Block* from, int readError) {
    Drop();
    s.firstHit.store(~0ULL);
    std::vector<char> bytes;
    bool found = false;
    try {
        for (const std::unique_ptr<Block>& b : blocks) {
            if (b.get() == from) found = true;
            if (!found) continue;
            const bool last = b == blocks.back();
            const char* p = b->bytes.get();
            bytes.insert(bytes.end(), p + (b.get() == from ? offset - b->at : 0), p + (last ? b->filled : b->used));
        }
    } catch (const std::bad_alloc&) {
        result.end = GameScanEnd::TooLarge;
        return Next::End;
    }
    assert(found);
    blocks.clear();
    spare.clear();
    base += offset;
    if (!reader.ResumeAt(bytes.data(), bytes.size(), fileStart && offset == 0, readError)) {
        result.end = GameScanEnd::ReadError;
        result.error = errno ? errno : ENOMEM;
        result.errorText = std::strerror(result.error);
        return Next::End;
    }
    return Next::Go;
}

// The reader cuts the games: the workers judge them in batches, or this
// thread when there are none.
void ScanRun::Batches() {
    GameJudge& here = *s.here;
    GameVerdict v;
    Job one;
    std::unique_ptr<Job> filling;
    // Judges a game here, once every verdict before it is handed on.
    auto judgeHere = [&](char* text, size_t length, size_t movetext) {
        if (!out.empty() && DeliverDone(true, 0) != Next::Go) return false;
        one.games = 0;
        one.hits = 0;
        one.entries.clear();
        one.lines.clear();
        one.tooLarge = false;
        unsigned long long gameFeeds = 0;
        JudgeInto(one, here, v, text, length, movetext, options.countLines, gameFeeds);
        one.lineFeeds = gameFeeds;
        return Deliver(one) == Next::Go;
    };
    auto send = [&] {
        if (filling) Queue(std::move(filling));
        filling.reset();
    };
    char* text = nullptr;
    size_t length = 0;
    size_t movetext = 0;
    unsigned long long read = 0;
    try {
        while (reader.NextGame(text, length, movetext)) {
            if (StopAsked()) {
                result.end = GameScanEnd::Stopped;
                return;
            }
            if (sizeof(GameHead) + length + 1 > pieceBytes || !Share()) {
                send();
                if (!judgeHere(text, length, movetext)) return;
            } else {
                if (!filling) {
                    filling = std::make_unique<Job>();
                    filling->batch.reserve(pieceBytes + pieceBytes / 2);
                }
                GameHead head{length, movetext};
                std::vector<char>& b = filling->batch;
                const char* h = reinterpret_cast<const char*>(&head);
                b.insert(b.end(), h, h + sizeof head);
                b.insert(b.end(), text, text + length + 1);
                ++filling->batchGames;
                if (b.size() >= pieceBytes) {
                    send();
                    if (DeliverDone(true, InFlight()) != Next::Go) return;
                }
            }
            if ((++read & 63) == 0) Progress();
        }
        send();
        if (DeliverDone(true, 0) != Next::Go) return;
    } catch (const std::bad_alloc&) {
        // No memory for a batch: the game is as good as too large.
        Drop();
        result.end = GameScanEnd::TooLarge;
        return;
    }
    Finish();
}

// Once the reader has handed out its last game: a Ctrl-Z with text behind
// it, and how the input ended.
void ScanRun::Finish() {
    unsigned long long at = 0;
    unsigned long long after = 0;
    if (reader.CutAtCtrlZ(at, after)) {
        result.textAfterCtrlZ = true;
        result.ctrlZOffset = base + at;
        result.bytesAfterCtrlZ = after;
    }
    const int error = reader.Error();
    // The reader runs out of memory only on a game it cannot hold.
    if (error == ENOMEM) {
        result.end = GameScanEnd::TooLarge;
    } else if (error != 0) {
        result.end = GameScanEnd::ReadError;
        result.error = error;
        result.errorText = reader.ErrorText();
    }
}

}  // namespace

GameScanResult GameScanner::Scan(const GameScanInput& input, const GameScanOptions& options,
                                 const std::function<bool(const ScannedGame&)>& sink,
                                 const std::function<void(const GameScanProgress&)>& progress) {
    auto failed = [](int error) {
        GameScanResult r;
        r.end = GameScanEnd::ReadError;
        r.error = error ? error : EIO;
        r.errorText = std::strerror(r.error);
        return r;
    };
    Descriptor opened(input.path ? ::open(input.path, O_RDONLY | O_CLOEXEC) : -1);
    const int fd = input.path ? opened.Get() : input.fd;
    if (input.path && fd < 0) return failed(errno);
    if (fd < 0 && !input.data) return failed(EBADF);
    PgnReader reader;
    bool isFile = false;
    off_t origin = -1;
    off_t size = 0;
    if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) != 0) return failed(errno);
        if (S_ISDIR(st.st_mode)) return failed(EISDIR);
        isFile = S_ISREG(st.st_mode);
        size = st.st_size;
        // Where the file stands: standard input may stand anywhere in it.
        if (isFile) origin = ::lseek(fd, 0, SEEK_CUR);
        // A pipe's own buffer of 64 KB would have the writer and this
        // thread take turns many times a block; a larger one, where the
        // system allows, lets them run side by side.
        if (S_ISFIFO(st.st_mode) && shared->wanted > 0) ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
        if (!reader.OpenFd(fd)) return failed(errno);
    } else if (!reader.OpenMemory(input.data, input.size)) {
        return failed(errno);
    }
    // A plain file that can be sought is cut where it lies: each worker reads
    // its pieces itself, and this thread reads only around the cuts.
    const bool file = shared->wanted > 0 && isFile && origin >= 0 && reader.Format() == Compression::None;
    if (!file && input.offset > 0) reader.Skip(input.offset);
    ScanRun run(*shared, reader, input, options, sink, progress, file ? fd : -1,
                static_cast<unsigned long long>(file ? origin : 0), file ? static_cast<unsigned long long>(size) : 0);
    return run.Run();
}
