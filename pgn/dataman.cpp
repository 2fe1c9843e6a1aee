#include "pgn/dataman.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pgn/fit.h"
#include "pgn/pgnreader.h"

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

// The games of one load, shared with the cursors opened on it, so that a
// cursor outlives the load that made it.
struct StoreFile {
    StoreFile() = default;
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;
    ~StoreFile() {
        for (int i = 0; i < stored; ++i) std::free(games[i]);
        std::free(games);
        std::free(movetextAt);
        std::free(lengths);
    }
    // Game i (from 1) into text.
    ReadStatus Read(int i, GameText& text) const {
        if (i < 1 || i > stored) return ReadStatus::NoSuchGame;
        const size_t n = lengths[i - 1];
        if (!FitBuffer(text.buffer, n + 1)) return ReadStatus::OutOfMemory;
        std::memcpy(text.buffer.data(), games[i - 1], n + 1);
        text.length = n;
        text.movetext = movetextAt[i - 1];
        text.game = i;
        return ReadStatus::Done;
    }

    char** games = nullptr;        // stored entries used, tableSize allocated
    size_t* movetextAt = nullptr;  // where each stored game's movetext starts
    size_t* lengths = nullptr;
    size_t tableSize = 0;
    int stored = 0;
};

GameCursor::GameCursor(std::shared_ptr<StoreFile> f, int first, int l) : file(std::move(f)), next(first), last(l) {}

GameCursor::~GameCursor() = default;

ReadStatus GameCursor::Next(GameText& text) {
    if (next > last) return ReadStatus::NoSuchGame;
    ReadStatus status = file->Read(next, text);
    if (status == ReadStatus::Done)
        ++next;
    else
        last = 0;
    return status;
}

pgnDataMan::pgnDataMan()
    : file(std::make_shared<StoreFile>()),
      nGames(0),
      firstGame(0),
      nStored(0),
      readbuf(8000, '\0'),
      headerbuf(1000, '\0'),
      storeLimit(static_cast<size_t>(-1)),
      bytesStored(0),
      readBufferSize(PgnReader::kDefaultBufferSize),
      failAfter(~0ULL),
      failError(0) {}

pgnDataMan::~pgnDataMan() = default;

void pgnDataMan::ReleaseGames() {
    file = std::make_shared<StoreFile>();
    nGames = 0;
    nStored = 0;
    bytesStored = 0;
}

void pgnDataMan::SetStoreLimit(size_t bytes) { storeLimit = bytes; }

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

StoreStatus pgnDataMan::GetGame(int first) {
    ReleaseGames();
    firstGame = first;
    PgnReader in(readBufferSize);
    if (!in.Open(filename.c_str())) return StoreStatus::CannotOpen;
    in.SetReadFailure(failAfter, failError);
    StoreFile& f = *file;
    bool outOfMemory = false;
    char* text;
    size_t length;
    size_t movetext;
    int read = 0;
    // Each game is copied straight from the reader into its own block.
    while (in.NextGame(text, length, movetext)) {
        if (read >= firstGame) {
            size_t size = length + 1;
            char* block = nullptr;
            if (size <= storeLimit - bytesStored) block = static_cast<char*>(std::malloc(size));
            if (!block) {
                outOfMemory = true;
                break;
            }
            // The tables grow by half, so a big file moves them a few dozen times.
            if (static_cast<size_t>(f.stored) == f.tableSize) {
                size_t bigger = f.tableSize < 1024 ? 1024 : f.tableSize + f.tableSize / 2;
                char** grown = static_cast<char**>(std::realloc(f.games, bigger * sizeof *f.games));
                if (grown) f.games = grown;
                size_t* grownAt =
                    grown ? static_cast<size_t*>(std::realloc(f.movetextAt, bigger * sizeof *f.movetextAt)) : nullptr;
                if (grownAt) f.movetextAt = grownAt;
                size_t* grownLengths =
                    grownAt ? static_cast<size_t*>(std::realloc(f.lengths, bigger * sizeof *f.lengths)) : nullptr;
                if (!grownLengths) {
                    std::free(block);
                    outOfMemory = true;
                    break;
                }
                f.lengths = grownLengths;
                f.tableSize = bigger;
            }
            std::memcpy(block, text, size);
            f.games[f.stored] = block;
            // Where the reader's scan entered the movetext: kavrin-check takes the same.
            f.movetextAt[f.stored] = movetext;
            f.lengths[f.stored] = length;
            bytesStored += size;
            ++f.stored;
        }
        ++read;
    }
    nStored = f.stored;
    nGames.store(nStored, std::memory_order_release);
    int error = in.Error();
    in.Close();
    if (outOfMemory || error == ENOMEM) return StoreStatus::OutOfMemory;
    if (error != 0) return StoreStatus::ReadError;
    return nStored > 0 ? StoreStatus::Loaded : StoreStatus::NoGames;
}

int pgnDataMan::GetGameCount() const { return nGames.load(std::memory_order_acquire); }

char* pgnDataMan::Game(int i) {
    if (i < 1 || i > nStored) return nullptr;
    return file->games[i - 1];
}

bool pgnDataMan::IsGameStored(int i) { return Game(i) != nullptr; }

char* pgnDataMan::GetpHeader(int i) { return Game(i); }

char* pgnDataMan::GetpGame(int i) {
    char* game = Game(i);
    if (!game) return nullptr;
    char* movetext = game + file->movetextAt[i - 1];
    if (!*movetext) std::fputs("warning: empty game", stdout);
    return movetext;
}

char* pgnDataMan::GetpConvertedHeader(int i) {
    char* game = Game(i);
    if (!game) {
        headerbuf[0] = '\0';
        return headerbuf.data();
    }
    size_t header = file->movetextAt[i - 1];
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
    char* game = Game(i);
    if (!game) return nullptr;
    const char* in = game + file->movetextAt[i - 1];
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

namespace {

// The tag values of the header at game, up to its movetext at e, as
// AnyTagValueOf hands them out.
bool AnyTagValueIn(const char* game, const char* e, const std::function<bool(const char*, size_t)>& test) {
    const char* p = game;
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

}  // namespace

bool AnyTagValueOf(const GameText& text, const std::function<bool(const char* value, size_t length)>& test) {
    if (text.buffer.empty()) return false;
    return AnyTagValueIn(text.Text(), text.Text() + text.movetext, test);
}

bool pgnDataMan::AnyTagValue(int i, const std::function<bool(const char* value, size_t length)>& test) {
    char* game = Game(i);
    if (!game) return false;
    return AnyTagValueIn(game, game + file->movetextAt[i - 1], test);
}

ReadStatus pgnDataMan::ReadGame(int i, GameText& text) const {
    return file->Read(i, text);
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
    if (first > last || pieces < 1) return starts;
    const long long span = static_cast<long long>(last) - first + 1;
    for (long long k = 0; k < pieces && k < span; ++k) {
        const int g = static_cast<int>(first + span * k / pieces);
        if (starts.empty() || g > starts.back()) starts.push_back(g);
    }
    return starts;
}
