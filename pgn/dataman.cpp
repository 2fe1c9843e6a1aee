#include "pgn/dataman.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "pgn/fit.h"
#include "pgn/pgnreader.h"
#include "pgn/seekable.h"

const char* StoreStatusText(StoreStatus status) {
    switch (status) {
    case StoreStatus::Loaded: return "0: file loaded";
    case StoreStatus::CannotOpen: return "1: cannot open file";
    case StoreStatus::OutOfMemory: return "2: out of memory, file partly loaded";
    case StoreStatus::ReadError: return "3: read error, file partly loaded";
    case StoreStatus::NoGames: return "3: panic! no games loaded";
    }
    return "";
}

namespace {

// A game's index entry: where it starts in the file's text in the low 56
// bits, and above them a check of its first bytes, which a later read
// compares to tell a changed file from the one indexed.
constexpr unsigned kCheckShift = 56;
constexpr uint64_t kOffsetMask = (uint64_t{1} << kCheckShift) - 1;

uint64_t CheckOf(const char* text, size_t length) {
    uint32_t h = 2166136261u;
    for (size_t k = 0; k < length && k < 16; ++k) h = (h ^ static_cast<unsigned char>(text[k])) * 16777619u;
    return static_cast<uint64_t>((h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24)) & 0xFF) << kCheckShift;
}

// Cursors read through a small buffer that grows with the biggest game;
// reading a game or two should not cost a megabyte.
constexpr size_t kCursorBuffer = size_t{64} << 10;

}  // namespace

// Where the games start, one 64-bit word each, in segments that never
// move once made, each twice the one before: the indexing thread appends
// while readers on other threads read the words below the count. A
// segment's pages are the system's zero pages until written, so memory
// follows the games indexed.
class GameIndex {
public:
    GameIndex() {
        for (auto& segment : segments) segment.store(nullptr, std::memory_order_relaxed);
    }
    ~GameIndex() {
        for (auto& segment : segments) std::free(segment.load(std::memory_order_relaxed));
    }
    GameIndex(const GameIndex&) = delete;
    GameIndex& operator=(const GameIndex&) = delete;

    // The indexing thread only. False when memory runs out.
    bool Put(size_t k, uint64_t word) {
        unsigned s;
        size_t at;
        Locate(k, s, at);
        if (s >= kSegments) return false;
        uint64_t* segment = segments[s].load(std::memory_order_relaxed);
        if (!segment) {
            segment = static_cast<uint64_t*>(std::calloc(size_t{1} << (s + kFirstBits), sizeof(uint64_t)));
            if (!segment) return false;
            segments[s].store(segment, std::memory_order_release);
        }
        std::atomic_ref<uint64_t>(segment[at]).store(word, std::memory_order_relaxed);
        return true;
    }
    // Any thread, for a word published by the count.
    uint64_t Get(size_t k) const {
        unsigned s;
        size_t at;
        Locate(k, s, at);
        return std::atomic_ref<uint64_t>(segments[s].load(std::memory_order_acquire)[at]).load(std::memory_order_relaxed);
    }

private:
    static constexpr unsigned kFirstBits = 10;
    // Enough for every game number an int holds.
    static constexpr unsigned kSegments = 22;
    static void Locate(size_t k, unsigned& segment, size_t& at) {
        const size_t j = k + (size_t{1} << kFirstBits);
        const unsigned top = 63u - static_cast<unsigned>(__builtin_clzll(j));
        segment = top - kFirstBits;
        at = j - (size_t{1} << top);
    }
    std::atomic<uint64_t*> segments[kSegments];
};

// The games of one load, shared with the cursors opened on it, so that a
// cursor outlives the load that made it.
struct StoreFile {
    std::shared_ptr<TextMap> map;
    // Word k is where game k + 1 starts; word count is where the last
    // game read ends. Every word up to the count is written before the
    // count is.
    GameIndex starts;
    std::atomic<int> count{0};
    int first = 0;  // games of the file before the store's game 1
    std::atomic<bool> stop{false};
    std::atomic<unsigned long long> taken{0};

    std::mutex lock;
    std::condition_variable changed;
    std::atomic<int> holdAfter{0};  // the reading waits after this many games, until released
    bool firstRead = false;  // a first game is read, or the reading has ended
    bool done = false;
    // The reading's own cursor, while it lives: its share moves within a
    // long game too, where taken moves game by game.
    const TextCursor* reading = nullptr;
    bool metChange = false;  // the reading ended at a change to the file
    StoreStatus status = StoreStatus::Loaded;

    int Count() const {
        const int n = count.load(std::memory_order_acquire) - first;
        return n < 0 ? 0 : n;
    }
    // Game i of the store's numbering, from 1.
    unsigned long long Start(int i) const { return starts.Get(static_cast<size_t>(i - 1 + first)) & kOffsetMask; }
    unsigned long long End(int i) const { return starts.Get(static_cast<size_t>(i + first)) & kOffsetMask; }
    uint64_t Check(int i) const { return starts.Get(static_cast<size_t>(i - 1 + first)) & ~kOffsetMask; }
};

struct GameCursor::Impl {
    explicit Impl(const std::shared_ptr<TextMap>& map) : text(map), reader(kCursorBuffer) {}
    TextCursor text;
    PgnReader reader;
    bool open = false;              // the reader reads on from readerNext
    unsigned long long readerNext = 0;
    unsigned long long readerEnd = 0;  // where its source stops
};

GameCursor::GameCursor(std::shared_ptr<StoreFile> f, int first, int l)
    : file(std::move(f)), impl(new Impl(file->map)), next(first), last(l), failure(ReadStatus::Done) {}

GameCursor::~GameCursor() = default;

void GameCursor::MoveTo(int first) {
    next = first < 1 ? 1 : first;
    failure = ReadStatus::Done;
}

void GameCursor::SetStop(const std::atomic<bool>* flag) { impl->text.SetStop(flag); }

unsigned long long GameCursor::WayDone() const { return impl->text.SkipDone(); }

unsigned long long GameCursor::WayTotal() const { return impl->text.SkipTotal(); }

// Whether the open reader reads on to the game at [s, e) more cheaply
// than a fresh start from the restart point before it.
bool GameCursor::ReadsOnTo(unsigned long long s, unsigned long long e) const {
    const Impl& c = *impl;
    if (!c.open || c.readerNext > s || e > c.readerEnd) return false;
    if (file->map->Format() == Compression::None) return s == c.readerNext;
    return s - c.readerNext <= s - file->map->RestartBefore(s);
}

unsigned long long GameCursor::CostOf(int first) const {
    if (first < 1 || first > file->Count()) return 0;
    const unsigned long long s = file->Start(first);
    if (ReadsOnTo(s, file->End(first))) return s - impl->readerNext;
    return impl->text.CostOf(s);
}

ReadStatus GameCursor::Next(GameText& out) {
    if (failure != ReadStatus::Done) return failure;
    const int count = file->Count();
    if (next > last || next > count) return ReadStatus::NoSuchGame;
    const unsigned long long s = file->Start(next), e = file->End(next);
    Impl& c = *impl;
    // A plain file is read afresh at a game at the cost of one read, a
    // compressed one is read on while that is nearer than a restart point.
    if (!ReadsOnTo(s, e)) {
        const int to = last < count ? last : count;
        c.readerEnd = file->End(to);
        c.text.Seek(s, c.readerEnd);
        c.open = c.reader.OpenSource(c.text, s);
        c.readerNext = s;
        if (!c.open) return failure = ReadStatus::OutOfMemory;
    }
    char* text;
    size_t length, movetext;
    for (;;) {
        if (!c.reader.NextGame(text, length, movetext)) {
            c.open = false;
            switch (c.reader.Error()) {
            case 0:
            case ESTALE: return failure = ReadStatus::FileChanged;
            case ENOMEM: return failure = ReadStatus::OutOfMemory;
            case ECANCELED: return ReadStatus::Stopped;
            default: return failure = ReadStatus::ReadError;
            }
        }
        c.readerNext = c.reader.GameEnd();
        if (c.reader.GameStart() >= s) break;
    }
    if (c.reader.GameStart() != s || c.reader.GameEnd() != e || CheckOf(text, length) != file->Check(next)) {
        c.open = false;
        return failure = ReadStatus::FileChanged;
    }
    if (!FitBuffer(out.buffer, length + 1)) return failure = ReadStatus::OutOfMemory;
    std::memcpy(out.buffer.data(), text, length + 1);
    out.length = length;
    out.movetext = movetext;
    out.game = next;
    ++next;
    return ReadStatus::Done;
}

pgnDataMan::pgnDataMan()
    : file(std::make_shared<StoreFile>()),
      gameLimit(INT_MAX),
      readBufferSize(PgnReader::kDefaultBufferSize),
      failAfter(~0ULL),
      failError(0),
      lastRead(ReadStatus::Done),
      readbuf(8000, '\0'),
      headerbuf(1000, '\0'),
      longReadGame(0),
      longReadStop(false),
      longReadEnded(false),
      longReadStatus(ReadStatus::Done) {
    file->firstRead = file->done = true;
    file->status = StoreStatus::NoGames;
}

pgnDataMan::~pgnDataMan() { ReleaseGames(); }

void pgnDataMan::ReleaseGames() {
    StopLongRead();
    if (indexer.joinable()) {
        {
            std::lock_guard<std::mutex> l(file->lock);
            file->stop = true;
            file->changed.notify_all();
        }
        indexer.join();
    }
    windowCursor.reset();
    shown.game = previous.game = 0;
    lastRead = ReadStatus::Done;
    file = std::make_shared<StoreFile>();
    file->firstRead = file->done = true;
    file->status = StoreStatus::NoGames;
}

void pgnDataMan::SetGameLimit(int games) { gameLimit = games; }

void pgnDataMan::SetReadBufferSize(size_t bytes) { readBufferSize = bytes; }

void pgnDataMan::SetReadFailure(unsigned long long bytes, int error) {
    failAfter = bytes;
    failError = error;
}

StoreStatus pgnDataMan::LoadGames(const char* name) {
    ReleaseGames();
    filename = name ? name : "";
    return GetGame(0);
}

int pgnDataMan::LoadOneGame(PgnReader& in, int& length) {
    char* text;
    size_t n;
    if (!in.NextGame(text, n) || !FitBuffer(readbuf, n + 1)) return 0;
    std::memcpy(readbuf.data(), text, n + 1);
    length = static_cast<int>(n + 1);
    return 1;
}

namespace {

// Reads the games of f from game resumeAfter + 1 of the file on (the
// last one kept, read again), noting where each starts.
void IndexGames(StoreFile& f, int resumeAfter, int limit, size_t bufferSize, unsigned long long failAfter,
                int failError) {
    TextCursor text(f.map, true);
    text.SetStop(&f.stop);
    {
        std::lock_guard<std::mutex> l(f.lock);
        f.reading = &text;
    }
    const unsigned long long from = resumeAfter > 0 ? f.starts.Get(static_cast<size_t>(resumeAfter - 1)) & kOffsetMask : 0;
    text.Seek(from);
    PgnReader reader(bufferSize);
    StoreStatus status = StoreStatus::Loaded;
    if (!reader.OpenSource(text, from)) {
        status = StoreStatus::OutOfMemory;
    } else {
        reader.SetReadFailure(failAfter, failError);
        size_t k = resumeAfter > 0 ? static_cast<size_t>(resumeAfter - 1) : 0;
        char* game;
        size_t length, movetext;
        bool full = false;
        const auto hold = [&f] {
            std::unique_lock<std::mutex> l(f.lock);
            f.changed.wait(l, [&] { return f.holdAfter == 0 || f.stop.load(std::memory_order_relaxed); });
        };
        if (f.holdAfter < 0) hold();
        while (!f.stop.load(std::memory_order_relaxed) && reader.NextGame(game, length, movetext)) {
            if (k >= static_cast<size_t>(limit) || k >= static_cast<size_t>(INT_MAX) ||
                !f.starts.Put(k, reader.GameStart() | CheckOf(game, length)) || !f.starts.Put(k + 1, reader.GameEnd())) {
                full = true;
                break;
            }
            ++k;
            if (static_cast<int>(k) > f.count.load(std::memory_order_relaxed))
                f.count.store(static_cast<int>(k), std::memory_order_release);
            f.taken.store(text.FileBytesTaken(), std::memory_order_relaxed);
            if (k == static_cast<size_t>(resumeAfter > 0 ? resumeAfter : 1)) {
                std::lock_guard<std::mutex> l(f.lock);
                f.firstRead = true;
                f.changed.notify_all();
            }
            if (static_cast<int>(k) == f.holdAfter) hold();
        }
        const int error = reader.Error();
        if (full || error == ENOMEM)
            status = StoreStatus::OutOfMemory;
        else if ((error != 0 && error != ECANCELED) || (error == 0 && text.TrailingError() != 0))
            status = StoreStatus::ReadError;
    }
    f.taken.store(text.FileBytesTaken(), std::memory_order_relaxed);
    std::lock_guard<std::mutex> l(f.lock);
    f.reading = nullptr;
    f.metChange = status == StoreStatus::ReadError && text.Error() == ESTALE;
    f.firstRead = f.done = true;
    if (status == StoreStatus::Loaded && f.count.load(std::memory_order_relaxed) <= f.first)
        status = StoreStatus::NoGames;
    f.status = status;
    f.changed.notify_all();
}

}  // namespace

void pgnDataMan::ReleaseIndexing() {
    std::lock_guard<std::mutex> l(file->lock);
    file->holdAfter = 0;
    file->changed.notify_all();
}

void pgnDataMan::StartIndexing(int resumeAfter) {
    StoreFile& f = *file;
    {
        std::lock_guard<std::mutex> l(f.lock);
        f.holdAfter = holdAfter;
        f.firstRead = f.done = false;
        f.status = StoreStatus::Loaded;
    }
    f.stop = false;
    try {
        indexer = std::thread(IndexGames, std::ref(f), resumeAfter, gameLimit, readBufferSize, failAfter, failError);
    } catch (const std::exception&) {
        // Without a thread the file is read here, to its end.
        IndexGames(f, resumeAfter, gameLimit, readBufferSize, failAfter, failError);
    }
    std::unique_lock<std::mutex> l(f.lock);
    // A first game of a gigabyte, or none in a big file, takes seconds to
    // read: the window waits a moment, then watches the count. A reload
    // waits whole, as the last game, read again, is about to show.
    if (firstGameWait < 0 || resumeAfter > 0)
        f.changed.wait(l, [&] { return f.firstRead; });
    else if (!f.changed.wait_for(l, std::chrono::milliseconds(firstGameWait), [&] { return f.firstRead; }))
        return;
    // A small plain file is read whole with its first game: what is left
    // is text in memory, so its end is waited for rather than shown at
    // 99% for a tick. Bounded, since a file being written may grow on.
    const unsigned long long size = f.map ? f.map->FileSize() : 0;
    if (f.map && f.map->Format() == Compression::None && f.holdAfter == 0 && size > 0 &&
        f.taken.load(std::memory_order_relaxed) >= size)
        f.changed.wait_for(l, std::chrono::milliseconds(200), [&] { return f.done; });
}

StoreStatus pgnDataMan::OpenGames(const char* name) { return Open(name, 0); }

StoreStatus pgnDataMan::Open(const char* name, int first) {
    ReleaseGames();
    filename = name ? name : "";
    std::shared_ptr<TextMap> map = TextMap::Open(filename.c_str());
    if (!map) {
        file->status = StoreStatus::CannotOpen;
        return StoreStatus::CannotOpen;
    }
    if (restartSpacing) map->SetSpacing(restartSpacing);
    file->map = std::move(map);
    // Every game is counted; the store's numbers start at file position first.
    file->first = first < 0 ? 0 : first;
    StartIndexing(0);
    std::lock_guard<std::mutex> l(file->lock);
    return file->done ? file->status : StoreStatus::Loaded;
}

StoreStatus pgnDataMan::GetGame(int first) {
    const std::string name = filename;
    Open(name.c_str(), first);
    return WaitIndexed();
}

bool pgnDataMan::IndexingDone() const {
    std::lock_guard<std::mutex> l(file->lock);
    return file->done;
}

StoreStatus pgnDataMan::WaitIndexed() {
    if (indexer.joinable()) indexer.join();
    return IndexStatus();
}

StoreStatus pgnDataMan::IndexStatus() const {
    std::lock_guard<std::mutex> l(file->lock);
    return file->status;
}

bool pgnDataMan::IndexMetChange() const {
    std::lock_guard<std::mutex> l(file->lock);
    return file->done && file->metChange;
}

double pgnDataMan::IndexedShare() const {
    if (!file->map) return 1;
    unsigned long long taken;
    {
        std::lock_guard<std::mutex> l(file->lock);
        if (file->done) return 1;
        taken = file->reading ? file->reading->FileBytesTaken() : file->taken.load(std::memory_order_relaxed);
    }
    const unsigned long long size = file->map->FileSize();
    if (size == 0) return 0;
    const double share = static_cast<double>(taken) / static_cast<double>(size);
    return share < 1 ? share : 1;
}

bool pgnDataMan::ReReadsFromStart() const {
    // Only worth saying once the way back is long.
    const int count = file->Count();
    return file->map && count > 0 && file->End(count) > LongReadBytes() && !file->map->HasRestartPoints();
}

StoreStatus pgnDataMan::ReloadGames(bool& resumed) {
    resumed = false;
    const std::string name = filename;
    if (!file->map || name.empty()) return OpenGames(name.c_str());
    // Whether the name still names the file read, not one put in its place.
    struct stat byName, held;
    const bool same = ::stat(name.c_str(), &byName) == 0 && ::fstat(file->map->Descriptor(), &held) == 0 &&
                      byName.st_dev == held.st_dev && byName.st_ino == held.st_ino;
    if (!IndexingDone()) {
        // The reading going on takes in what the file gains; a file
        // replaced or changed under it is read afresh.
        if (!same || file->map->Changed()) return OpenGames(name.c_str());
        resumed = true;
        return StoreStatus::Loaded;
    }
    WaitIndexed();
    StopLongRead();
    // The same file, only grown: the games read stay, and the last one is
    // read again, as text may have come behind it.
    const int count = file->Count();
    GameText last;
    if (!same || count == 0 || file->map->Changed() || ReadGame(count, last) != ReadStatus::Done ||
        !file->map->Refresh())
        return OpenGames(name.c_str());
    windowCursor.reset();
    shown.game = previous.game = 0;
    lastRead = ReadStatus::Done;
    resumed = true;
    StartIndexing(count + file->first);
    std::lock_guard<std::mutex> l(file->lock);
    return file->done ? file->status : StoreStatus::Loaded;
}

int pgnDataMan::GetGameCount() const { return file->Count(); }

GameText* pgnDataMan::Game(int i) {
    if (i < 1 || i > file->Count()) return nullptr;
    if (shown.game == i) return &shown;
    if (longRead.joinable()) {
        if (i == longReadGame && longReadEnded.load(std::memory_order_acquire)) {
            longRead.join();
            lastRead = longReadStatus;
            if (lastRead != ReadStatus::Done) return nullptr;
            std::swap(previous, spare);
            std::swap(shown, previous);
            return &shown;
        }
        StopLongRead();
    }
    std::swap(shown, previous);
    lastRead = ReadForWindow(i, shown);
    if (lastRead != ReadStatus::Done) {
        shown.game = 0;
        return nullptr;
    }
    return &shown;
}

ReadStatus pgnDataMan::ReadForWindow(int i, GameText& text) {
    if (i < 1 || i > file->Count()) return ReadStatus::NoSuchGame;
    StopLongRead();
    if (!windowCursor) windowCursor.reset(new GameCursor(file, i, i));
    // Games read one after the other are read ahead, as a scan reads them;
    // a jump reads its game alone, as reading ahead of it could cost the
    // next block of a compressed file for nothing.
    windowCursor->last = i == windowCursor->NextGame() ? INT_MAX : i;
    windowCursor->MoveTo(i);
    const ReadStatus status = windowCursor->Next(text);
    if (status != ReadStatus::Done) lastRead = status;
    return status;
}

bool pgnDataMan::IsLongRead(int i) const {
    if (i < 1 || i > file->Count() || shown.game == i || !file->map || file->map->Format() == Compression::None)
        return false;
    // A long read of i that has ended holds the game for the getters.
    if (longRead.joinable() && i == longReadGame) return !longReadEnded.load(std::memory_order_acquire);
    // The window's cursor is the long read's while it runs.
    if (!windowCursor || longRead.joinable()) {
        GameCursor probe(file, i, i);
        return probe.CostOf(i) >= LongReadBytes();
    }
    return windowCursor->CostOf(i) >= LongReadBytes();
}

void pgnDataMan::StartLongRead(int i) {
    StopLongRead();
    if (i < 1 || i > file->Count()) return;
    if (!windowCursor) windowCursor.reset(new GameCursor(file, i, i));
    windowCursor->last = i;
    longReadGame = i;
    longReadStop = false;
    longReadEnded = false;
    windowCursor->SetStop(&longReadStop);
    windowCursor->MoveTo(i);
    try {
        longRead = std::thread([this] {
            longReadStatus = windowCursor->Next(spare);
            longReadEnded.store(true, std::memory_order_release);
        });
    } catch (const std::exception&) {
        longReadStatus = windowCursor->Next(spare);
        longReadEnded = true;
    }
}

bool pgnDataMan::LongReadDone() const { return !longRead.joinable() || longReadEnded.load(std::memory_order_acquire); }

double pgnDataMan::LongReadShare() const {
    if (!windowCursor || LongReadDone()) return 1;
    const unsigned long long total = windowCursor->WayTotal();
    return total ? static_cast<double>(windowCursor->WayDone()) / static_cast<double>(total) : 0;
}

void pgnDataMan::StopLongRead() {
    if (!longRead.joinable()) return;
    longReadStop = true;
    longRead.join();
    longReadStop = false;
    if (windowCursor) windowCursor->MoveTo(windowCursor->NextGame());
}

bool pgnDataMan::IsGameStored(int i) { return i >= 1 && i <= file->Count(); }

char* pgnDataMan::GetpHeader(int i) {
    GameText* game = Game(i);
    return game ? game->Text() : nullptr;
}

char* pgnDataMan::GetpGame(int i) {
    GameText* game = Game(i);
    if (!game) return nullptr;
    char* movetext = game->Movetext();
    if (!*movetext) std::fputs("warning: empty game", stdout);
    return movetext;
}

char* pgnDataMan::GetpConvertedHeader(int i) {
    GameText* g = Game(i);
    if (!g) {
        headerbuf[0] = '\0';
        return headerbuf.data();
    }
    const char* game = g->Text();
    size_t header = g->movetext;
    if (!FitBuffer(headerbuf, header + 1)) return nullptr;
    char* out = headerbuf.data();
    // Only the brackets that open and close a tag go, by the split's own states.
    const char* from = game;
    const char* p = game;
    TagState state = TagState::Before;
    const char* const e = game + header;
    for (;;) {
        TagStop stop = ScanTags<true>(p, e, state, game);
        std::memcpy(out, from, static_cast<size_t>(p - from));
        out += p - from;
        // The end of the header: a stored text holds no escape line, since
        // the reader drops them.
        if (stop != TagStop::Bracket) break;
        from = ++p;
    }
    *out = '\0';
    return headerbuf.data();
}

char* pgnDataMan::GetpConvertedGame(int i) {
    GameText* g = Game(i);
    if (!g) return nullptr;
    const char* in = g->Movetext();
    size_t size = 1;
    for (const char* c = in; *c; ++c) size += *c == '\n' ? 2 : 1;
    if (!FitBuffer(readbuf, size)) return nullptr;
    char* out = readbuf.data();
    for (; *in; ++in) {
        if (*in == '\n') *out++ = '\r';
        *out++ = *in;
    }
    *out = '\0';
    return readbuf.data();
}

bool AnyTagValueOf(const GameText& text, const std::function<bool(const char* value, size_t length)>& test) {
    if (text.buffer.empty()) return false;
    const char* const game = text.Text();
    const char* p = game;
    const char* const e = game + text.movetext;
    TagState state = TagState::Before;
    // The header's own states say where a value opens and where it ends;
    // the searches only propose the bytes to stop at. A header holds no
    // movetext and, as stored, no escape line, so every run takes all its
    // bytes.
    while (const char* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(e - p)))) {
        if (ScanTags<false>(p, quote + 1, state, game) != TagStop::End) return false;
        if (state != TagState::Quote) continue;
        const char* const value = p;
        for (;;) {
            const char* end = p;
            while (end < e && *end != '"' && *end != '\n') ++end;
            if (end == e) return test(value, static_cast<size_t>(e - value));
            if (ScanTags<false>(p, end + 1, state, game) != TagStop::End) return false;
            // Still in the value after an escaped quote.
            if (state != TagState::Tag) continue;
            if (test(value, static_cast<size_t>(end - value))) return true;
            break;
        }
    }
    return false;
}

bool pgnDataMan::AnyTagValue(int i, const std::function<bool(const char* value, size_t length)>& test) {
    if (i < 1 || i > file->Count()) return false;
    // The game shown stays where the engine holds it.
    if (shown.game == i) return AnyTagValueOf(shown, test);
    lastRead = ReadForWindow(i, tagScratch);
    return lastRead == ReadStatus::Done && AnyTagValueOf(tagScratch, test);
}

ReadStatus pgnDataMan::ReadGame(int i, GameText& text) const {
    if (i < 1 || i > file->Count()) return ReadStatus::NoSuchGame;
    GameCursor cursor(file, i, i);
    return cursor.Next(text);
}

std::unique_ptr<GameCursor> pgnDataMan::OpenCursor(int first, int last) const {
    return std::unique_ptr<GameCursor>(new GameCursor(file, first < 1 ? 1 : first, last));
}

ReadStatus pgnDataMan::ReadTagValues(int i, const char* const* names, int count, TagValue* values,
                                     GameText& text) const {
    ReadStatus status = ReadGame(i, text);
    if (status != ReadStatus::Done) return status;
    FindTagValues(text.Text(), text.movetext, names, count, values);
    return ReadStatus::Done;
}

std::vector<int> pgnDataMan::CursorStarts(int first, int last, int pieces) const {
    std::vector<int> starts;
    const int count = GetGameCount();
    if (first < 1) first = 1;
    if (last > count) last = count;
    if (first > last || pieces < 1 || !file->map) return starts;
    starts.push_back(first);
    const StoreFile& f = *file;
    // Cut by the text's bytes, so that each piece holds about as much; in
    // a compressed file a piece starts at the first game after a restart
    // point, which a cursor reaches without decoding what comes before.
    const unsigned long long from = f.Start(first), to = f.End(last);
    for (int k = 1; k < pieces; ++k) {
        unsigned long long at = from + (to - from) / static_cast<unsigned long long>(pieces) * static_cast<unsigned long long>(k);
        at = f.map->RestartBefore(at);
        if (f.map->Format() != Compression::None && at <= from) continue;
        // The first game that starts at or after at.
        int lo = starts.back() + 1, hi = last + 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (f.Start(mid) < at)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo <= last && lo > starts.back()) starts.push_back(lo);
    }
    return starts;
}
