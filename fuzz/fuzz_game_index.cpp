// Any bytes as a file, plain or made into a compressed one: the games the
// store reads from where its index says they start, by number, in any
// order and through cursors, are the games the reader gives read through
// in one pass.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pgn/dataman.h"
#include "pgn/decompress.h"
#include "tests/pgn/compressors.h"
#include "tests/pgn/store_compare.h"

namespace {

int MemoryFile(const char* name) {
    int fd = memfd_create(name, 0);
    if (fd < 0) std::abort();
    return fd;
}

std::string PathOf(int fd, const std::string& bytes) {
    if (ftruncate(fd, 0) != 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

// The first byte says what the rest becomes: the file as it is, or its
// text compressed in one of the shapes that give restart points.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static pgnDataMan store;
    static const int plainFd = MemoryFile("plain.pgn");
    static const int shapedFd = MemoryFile("shaped.pgn");
    store.SetReadBufferSize(256);
    store.SetRestartSpacing(64);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string shaped;
    switch (data[0] % 6) {
    case 0: shaped = text; break;
    case 1: shaped = compressors::Gzip(text, 1 + data[0] / 6 * 40); break;
    case 2: shaped = compressors::Zstd(text, 1 + data[0] / 6 * 40); break;
    case 3: shaped = compressors::Bzip2(text, 1, 1 + data[0] / 6 * 400); break;
    case 4: shaped = compressors::Xz(text, 1 + data[0] / 6 * 40); break;
    case 5: shaped = text; break;
    }
    const std::string plain = PathOf(plainFd, text);
    const std::string path = PathOf(shapedFd, shaped);

    std::vector<HeldGame> held;
    const bool raw = data[0] % 6 == 5;
    const bool whole = ReadHeldGames(raw ? path.c_str() : plain.c_str(), held);
    const StoreStatus status = store.LoadGames(path.c_str());
    // The bytes as they are may open a damaged stream. The reader then
    // stops at an error, or before it at a Ctrl-Z, and the store has the
    // games read before the error, each the reader's own; how much text
    // comes out of a damaged part before its error is the decoder's.
    const bool damaged = raw && CompressionOf(data + 1, size - 1) != Compression::None &&
                         status != StoreStatus::Loaded;
    if (whole && !damaged) {
        if (status != StoreStatus::Loaded) std::abort();
        // A few reads by number: each starts a decoder afresh.
        if (!StoreDifference(store, held, static_cast<unsigned>(size), 20).empty()) std::abort();
        return 0;
    }
    const int n = store.GetGameCount();
    GameText game;
    for (int i = 1; i <= n; i += 1 + n / 20) {
        if (store.ReadGame(i, game) != ReadStatus::Done) std::abort();
        if (static_cast<size_t>(i) <= held.size() && held[static_cast<size_t>(i) - 1].text != game.Text()) std::abort();
    }
    return 0;
}
