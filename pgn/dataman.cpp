#include "dataman.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pgnreader.h"

namespace {

char kFileLoaded[] = "0: file loaded";
char kCannotOpen[] = "1: cannot open file";
char kOutOfMemory[] = "2: out of memory, file partly loaded";
char kNoGames[] = "3: panic! no games loaded";

}  // namespace

pgnDataMan::pgnDataMan()
    : nGames(0), firstGame(0), nStored(0), pGames(nullptr), tableSize(0), readbuf(8000, '\0'),
      headerbuf(1000, '\0'),
      storeLimit(static_cast<size_t>(-1)), bytesStored(0) {}

pgnDataMan::~pgnDataMan() {
    ReleaseGames();
    std::free(pGames);
}

void pgnDataMan::ReleaseGames() {
    for (int i = 0; i < nStored; ++i) std::free(pGames[i]);
    nGames = 0;
    nStored = 0;
    bytesStored = 0;
}

void pgnDataMan::SetStoreLimit(size_t bytes) { storeLimit = bytes; }

const char* pgnDataMan::LoadGames(const char* name) {
    ReleaseGames();
    filename = name ? name : "";
    return GetGame(0);
}

int pgnDataMan::LoadOneGame(PgnReader& in, int& length) {
    char* text;
    size_t n;
    if (!in.NextGame(text, n)) return 0;
    if (readbuf.size() < n + 1) readbuf.resize(n + 1);
    std::memcpy(readbuf.data(), text, n + 1);
    length = static_cast<int>(n + 1);
    return 1;
}

const char* pgnDataMan::GetGame(int first) {
    ReleaseGames();
    firstGame = first;
    PgnReader in;
    if (!in.Open(filename.c_str())) return kCannotOpen;
    bool outOfMemory = false;
    char* text;
    size_t length;
    // Each game is copied straight from the reader into its own block.
    while (in.NextGame(text, length)) {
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
                if (!grown) {
                    std::free(block);
                    outOfMemory = true;
                    break;
                }
                pGames = grown;
                tableSize = bigger;
            }
            std::memcpy(block, text, size);
            pGames[nStored] = block;
            bytesStored += size;
            ++nStored;
        }
        ++nGames;
    }
    in.Close();
    if (outOfMemory) return kOutOfMemory;
    return nStored > 0 ? kFileLoaded : kNoGames;
}

int pgnDataMan::GetGameCount() { return nStored; }

char* pgnDataMan::Game(int i) {
    if (i < 1 || i > nStored) return nullptr;
    return pGames[i - 1];
}

char* pgnDataMan::GetpHeader(int i) { return Game(i); }

char* pgnDataMan::GetpGame(int i) {
    char* game = Game(i);
    if (!game) return nullptr;
    char* movetext = game + MovetextOffset(game, std::strlen(game));
    if (!*movetext) std::fputs("warning: empty game", stdout);
    return movetext;
}

char* pgnDataMan::GetpConvertedHeader(int i) {
    char* game = Game(i);
    if (!game) {
        headerbuf[0] = '\0';
        return headerbuf.data();
    }
    size_t header = MovetextOffset(game, std::strlen(game));
    if (headerbuf.size() < header + 1) headerbuf.resize(header + 1);
    char* out = headerbuf.data();
    // Same states as the split: only the brackets that open and close a tag go.
    enum { BEFORE, TAG, QUOTE } state = BEFORE;
    for (size_t k = 0; k < header; ++k) {
        char c = game[k];
        switch (state) {
        case BEFORE:
            if (c == '[') {
                state = TAG;
                continue;
            }
            break;
        case TAG:
            if (c == ']') {
                state = BEFORE;
                continue;
            }
            if (c == '"') state = QUOTE;
            break;
        case QUOTE:
            if (c == '"' || c == '\n') {
                state = TAG;
            } else if (c == '\\' && k + 1 < header) {
                *out++ = c;
                c = game[++k];
                if (c == '\n') state = TAG;
            }
            break;
        }
        *out++ = c;
    }
    *out = '\0';
    return headerbuf.data();
}

char* pgnDataMan::GetpConvertedGame(int i) {
    char* game = Game(i);
    if (!game) return nullptr;
    size_t length = std::strlen(game);
    const char* in = game + MovetextOffset(game, length);
    size_t size = 2 * (length - (in - game)) + 1;
    if (readbuf.size() < size) readbuf.resize(size);
    char* out = readbuf.data();
    for (; *in; ++in) {
        if (*in == '\n') *out++ = '\r';
        *out++ = *in;
    }
    *out = '\0';
    return readbuf.data();
}
