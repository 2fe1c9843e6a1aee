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

pgnDataMan::pgnDataMan()
    : nGames(0),
      firstGame(0),
      nStored(0),
      pGames(nullptr),
      movetextAt(nullptr),
      tableSize(0),
      readbuf(8000, '\0'),
      headerbuf(1000, '\0'),
      storeLimit(static_cast<size_t>(-1)),
      bytesStored(0),
      readBufferSize(PgnReader::kDefaultBufferSize),
      failAfter(~0ULL),
      failError(0) {}

pgnDataMan::~pgnDataMan() {
    ReleaseGames();
    std::free(pGames);
    std::free(movetextAt);
}

void pgnDataMan::ReleaseGames() {
    for (int i = 0; i < nStored; ++i) std::free(pGames[i]);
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
    bool outOfMemory = false;
    char* text;
    size_t length;
    size_t movetext;
    // Each game is copied straight from the reader into its own block.
    while (in.NextGame(text, length, movetext)) {
        if (nGames >= firstGame) {
            size_t size = length + 1;
            char* block = nullptr;
            if (size <= storeLimit - bytesStored) block = static_cast<char*>(std::malloc(size));
            if (!block) {
                outOfMemory = true;
                break;
            }
            // The table grows by half, so a big file moves it a few dozen times.
            if (static_cast<size_t>(nStored) == tableSize) {
                size_t bigger = tableSize < 1024 ? 1024 : tableSize + tableSize / 2;
                char** grown = static_cast<char**>(std::realloc(pGames, bigger * sizeof *pGames));
                if (grown) pGames = grown;
                size_t* grownAt =
                    grown ? static_cast<size_t*>(std::realloc(movetextAt, bigger * sizeof *movetextAt)) : nullptr;
                if (!grownAt) {
                    std::free(block);
                    outOfMemory = true;
                    break;
                }
                movetextAt = grownAt;
                tableSize = bigger;
            }
            std::memcpy(block, text, size);
            pGames[nStored] = block;
            // Where the reader's scan entered the movetext: kavrin-check takes the same.
            movetextAt[nStored] = movetext;
            bytesStored += size;
            ++nStored;
        }
        ++nGames;
    }
    int error = in.Error();
    in.Close();
    if (outOfMemory || error == ENOMEM) return StoreStatus::OutOfMemory;
    if (error != 0) return StoreStatus::ReadError;
    return nStored > 0 ? StoreStatus::Loaded : StoreStatus::NoGames;
}

int pgnDataMan::GetGameCount() { return nStored; }

char* pgnDataMan::Game(int i) {
    if (i < 1 || i > nStored) return nullptr;
    return pGames[i - 1];
}

bool pgnDataMan::IsGameStored(int i) { return Game(i) != nullptr; }

char* pgnDataMan::GetpHeader(int i) { return Game(i); }

char* pgnDataMan::GetpGame(int i) {
    char* game = Game(i);
    if (!game) return nullptr;
    char* movetext = game + movetextAt[i - 1];
    if (!*movetext) std::fputs("warning: empty game", stdout);
    return movetext;
}

char* pgnDataMan::GetpConvertedHeader(int i) {
    char* game = Game(i);
    if (!game) {
        headerbuf[0] = '\0';
        return headerbuf.data();
    }
    size_t header = movetextAt[i - 1];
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
    const char* in = game + movetextAt[i - 1];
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

bool pgnDataMan::AnyTagValue(int i, const std::function<bool(const char* value, size_t length)>& test) {
    char* game = Game(i);
    if (!game) return false;
    const char* p = game;
    const char* const e = game + movetextAt[i - 1];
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
