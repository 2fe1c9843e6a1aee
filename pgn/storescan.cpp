/*
 * Judges ranges of stored games on several threads and gives the results to one owner in scan
 * order. The constructor cuts the ranges into ordered pieces and starts workers, which claim
 * pieces by index, judge their games and mark them done. Take walks the pieces from the front and
 * halts at the first one not done, so the order doesn't depend on thread timing. The lowest piece
 * known to end the scan is a shared limit, past which workers take up nothing. Stopped scans can
 * wait in a yard for their workers to finish.
 */
#include "pgn/storescan.h"

#include <unistd.h>

#include <algorithm>

#include "pgn/diagnose.h"
#include "pgn/pape.h"

// A hit, or what ended the scan at a game, in the order the worker met them.
struct StoreScan::Item {
    enum class Kind : unsigned char { Hit, TooLarge, ReadFailed };
    int game;
    int halfMove;
    // Offset into the piece's lines, not a pointer, because that string may move as it grows.
    size_t lineAt;
    size_t lineLength;
    Kind kind;
    // Tells the cause for ReadFailed; the other kinds carry Done.
    ReadStatus status;
};

// Games first to last, read forward by one worker; what it found is the
// owner's to read once done is set.
struct StoreScan::Piece {
    int first = 0;
    int last = 0;
    bool backward = false;
    std::vector<Item> items;
    std::string lines;
    std::atomic<bool> done{false};
};

StoreScan::StoreScan(const pgnDataMan& s, const std::vector<ScanRange>& ranges, const ScanJudgeMaker& maker,
                     ScanOptions o)
    : store(s), options(std::move(o)), limit(static_cast<size_t>(-1)) {
    // Both ends are inclusive.
    struct Span {
        int first, last;
        bool backward;
    };
    std::vector<Span> spans;
    const int count = store.GetGameCount();
    const int perPiece = std::max(options.gamesPerPiece, 1);
    for (const ScanRange& r : ranges) {
        // Clipped to the games the store has, numbered from 1; a range left empty adds no piece.
        // Ranges aren't merged, so a game in two of them is judged twice.
        const int first = std::max(r.first, 1), last = std::min(r.last, count);
        if (first > last) continue;
        const long long span = static_cast<long long>(last) - first + 1;
        total += span;
        // Rounded up: 10 games at 4 per piece ask for 3 pieces.
        const auto wanted = static_cast<int>(std::min<long long>((span + perPiece - 1) / perPiece, span));
        const std::vector<int> starts = store.CursorStarts(first, last, wanted);
        std::vector<Span> cut;
        // A piece ends one game before the next start: starts 1, 40 and 90 with last 120 give
        // 1-39, 40-89 and 90-120.
        for (size_t i = 0; i < starts.size(); ++i)
            cut.push_back({starts[i], i + 1 < starts.size() ? starts[i + 1] - 1 : last, r.backward});
        // Only the pieces' order turns here; within a piece games are still read forward, and Take
        // walks its items from the back.
        if (r.backward) std::reverse(cut.begin(), cut.end());
        spans.insert(spans.end(), cut.begin(), cut.end());
    }
    pieceCount = spans.size();
    pieces = std::make_unique<Piece[]>(pieceCount);
    for (size_t k = 0; k < pieceCount; ++k) {
        pieces[k].first = spans[k].first;
        pieces[k].last = spans[k].last;
        pieces[k].backward = spans[k].backward;
    }
    const auto threads = std::min<size_t>(static_cast<size_t>(std::max(options.threads, 1)), pieceCount);
    // One judge per thread, so a judge may keep state between games without locking.
    for (size_t t = 0; t < threads; ++t) judges.push_back(maker());
    // Set before any thread starts, since each worker counts itself out and the one that finds 1
    // gives the last wake.
    working.store(static_cast<int>(threads));
    // With no game to judge the end is there at once, and said as any other.
    if (threads == 0 && options.wake) options.wake();
    for (auto& judge : judges) workers.emplace_back([this, j = judge.get()] { Work(*j); });
}

StoreScan::~StoreScan() {
    Stop();
    for (std::thread& t : workers) t.join();
}

void StoreScan::Stop() { stop.store(true); }

void StoreScan::Wake() {
    // Pieces finished before the owner's next Take share a single wake.
    if (options.wake && !wakePending.exchange(true)) options.wake();
}

// Lowers limit to k and never raises it: with limit at 4, a later call with 6 changes nothing. A
// failed exchange reloads now, so the loop also ends when another worker has set a lower piece.
void StoreScan::EndAt(size_t k) {
    size_t now = limit.load();
    while (k < now && !limit.compare_exchange_weak(now, k)) {
    }
}

void StoreScan::Work(ScanJudge& judge) {
    GameText text;
    ScanVerdict verdict;
    for (;;) {
        const size_t k = nextPiece.fetch_add(1);
        // Indexes are handed out ascending, so once one is past the limit all later ones are too.
        if (k >= pieceCount || k > limit.load() || stop.load()) break;
        JudgePiece(k, judge, text, verdict);
        // Set only after the items and lines are complete, as the owner reads them without a lock.
        pieces[k].done.store(true);
        Wake();
    }
    // The last worker out wakes the owner even if a wake is pending.
    if (working.fetch_sub(1) == 1 && options.wake) options.wake();
}

void StoreScan::JudgePiece(size_t k, ScanJudge& judge, GameText& text, ScanVerdict& verdict) {
    Piece& p = pieces[k];
    std::unique_ptr<GameCursor> cursor = store.OpenCursor(p.first, p.last);
    // The shared count is touched now and then, not at every game.
    long long counted = 0;
    for (int g = p.first; g <= p.last; ++g) {
        // Strictly greater, so the piece that set the limit can itself go on.
        if (stop.load(std::memory_order_relaxed) || k > limit.load(std::memory_order_relaxed)) break;
        const ReadStatus status = cursor->Next(text);
        if (status == ReadStatus::NoSuchGame) break;
        if (status != ReadStatus::Done) {
            p.items.push_back({g, 0, 0, 0, Item::Kind::ReadFailed, status});
            // Ends a backward piece as well: the failure is then its last item, hence the first
            // Take meets.
            EndAt(k);
            break;
        }
        verdict.hit = false;
        verdict.tooLarge = false;
        verdict.halfMove = 0;
        verdict.line.clear();
        judge.Judge(text, verdict);
        if (++counted == 256) {
            judged.fetch_add(counted, std::memory_order_relaxed);
            counted = 0;
        }
        // Read backward, a piece's games that end the scan come last, so
        // it goes on to its end; what stands after them is passed over
        // in Take.
        if (verdict.tooLarge) {
            p.items.push_back({g, 0, 0, 0, Item::Kind::TooLarge, ReadStatus::Done});
            EndAt(k);
            if (!p.backward) break;
            continue;
        }
        if (!verdict.hit) continue;
        p.items.push_back(
            {g, verdict.halfMove, p.lines.size(), verdict.line.size(), Item::Kind::Hit, ReadStatus::Done});
        p.lines += verdict.line;
        if (options.stopAtFirstHit) {
            EndAt(k);
            if (!p.backward) break;
        }
    }
    // Adds the rest below a full batch: 600 games count as 256, 256 and 88.
    judged.fetch_add(counted, std::memory_order_relaxed);
}

// Once the scan has ended, further calls return the same end and hand on nothing. The line given
// to sink is a view into the piece's text, valid only during that call.
ScanEnd StoreScan::Take(const std::function<void(const ScanHit&)>& sink) {
    if (end != ScanEnd::Running) return end;
    if (stop.load()) return end = ScanEnd::Stopped;
    // Cleared before the pieces are looked at: a piece done after that
    // wakes the owner again.
    wakePending.store(false);
    // True when item ends the scan.
    auto handOn = [&](const Piece& p, const Item& item) {
        switch (item.kind) {
        case Item::Kind::Hit:
            sink({item.game, item.halfMove, std::string_view(p.lines).substr(item.lineAt, item.lineLength)});
            if (!options.stopAtFirstHit) return false;
            end = ScanEnd::Done;
            return true;
        case Item::Kind::TooLarge:
            end = ScanEnd::TooLarge;
            endGame = item.game;
            return true;
        case Item::Kind::ReadFailed:
            end = ScanEnd::ReadFailed;
            endGame = item.game;
            readFailure = item.status;
            return true;
        }
        return false;
    };
    while (taken < pieceCount) {
        Piece& p = pieces[taken];
        // The next call resumes at this piece.
        if (!p.done.load()) return ScanEnd::Running;
        bool ended = false;
        if (p.backward) {
            for (auto it = p.items.rbegin(); it != p.items.rend() && !ended; ++it) ended = handOn(p, *it);
        } else {
            for (auto it = p.items.begin(); it != p.items.end() && !ended; ++it) ended = handOn(p, *it);
        }
        // Handed on: the piece's memory goes back at once.
        std::vector<Item>().swap(p.items);
        std::string().swap(p.lines);
        ++taken;
        if (ended) break;
    }
    if (end == ScanEnd::Running) end = ScanEnd::Done;
    // Nothing after the end is wanted.
    stop.store(true);
    return end;
}

// Keeps the stopped scan instead of destroying it here, where the destructor's join could hold up
// the caller until a game in hand is judged.
void ScanYard::Retire(std::unique_ptr<StoreScan> scan) {
    if (!scan) return;
    scan->Stop();
    scans.push_back(std::move(scan));
    Sweep();
}

void ScanYard::Sweep() {
    std::erase_if(scans, [](const std::unique_ptr<StoreScan>& s) { return !s->Working(); });
}

namespace {

class FaultJudge : public ScanJudge {
public:
    explicit FaultJudge(size_t memoryLimit) { engine.SetMemoryLimit(memoryLimit); }

    void Judge(GameText& text, ScanVerdict& verdict) override {
        const Diagnosis d = DiagnoseNextGame(engine, text.Movetext(), text.Text(), text.movetext);
        // Checked before the diagnosis is used, so a game that ran out of memory is never reported
        // as a hit.
        if (engine.OutOfMemory()) {
            verdict.tooLarge = true;
            return;
        }
        if (!FormatDiagnosis(d, line, sizeof line)) return;
        verdict.hit = true;
        verdict.halfMove = d.halfMove;
        verdict.line = line;
    }

private:
    ParseAndPlayEngine engine;
    char line[80];
};

}  // namespace

std::unique_ptr<ScanJudge> MakeFaultJudge(size_t memoryLimit) { return std::make_unique<FaultJudge>(memoryLimit); }

int OnlineCores() {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure, which becomes one core.
    return online > 0 ? static_cast<int>(online) : 1;
}
