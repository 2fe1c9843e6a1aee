// Any bytes as a PGN file: loaded, and every game counted, replayed and diagnosed.
#include <sys/mman.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fen.h"
#include "pgn/dataman.h"
#include "pgn/decompress.h"
#include "pgn/diagnose.h"
#include "pgn/pape.h"
#include "pgn/pgnreader.h"
#include "tests/pgn/composed_diagnosis.h"
#include "tests/pgn/reference_splitter.h"

namespace {

int MemoryFile() {
    static int fd = memfd_create("fuzz.pgn", 0);
    if (fd < 0) std::abort();
    return fd;
}

}  // namespace

// Empty games print a warning on standard output; keep the fuzzer's log readable.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

// Inputs are small: a megabyte of reader buffer per read would cost more
// than the work, and small buffers meet more chunk ends.
constexpr size_t kReadBuffer = 256;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bytes that open a compressed stream are read as what they hold, which
    // the reference split does not know: fuzz_decompress takes those.
    if (CompressionOf(data, size) != Compression::None) return 0;
    static pgnDataMan store;
    store.SetReadBufferSize(kReadBuffer);
    static ParseAndPlayEngine engine;
    int fd = MemoryFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);

    if (store.LoadGames(path) != StoreStatus::Loaded) std::abort();
    int games = store.GetGameCount();
    const std::vector<ReferenceGame> reference = ReferenceSplit({reinterpret_cast<const char*>(data), size});
    if (games < 1 || static_cast<size_t>(games) != reference.size()) std::abort();

    char text[80];
    for (int i = 0; i <= games + 1; ++i) {
        char* movetext = store.GetpGame(i);
        store.GetpConvertedHeader(i);
        char* converted = store.GetpConvertedGame(i);
        if ((i < 1 || i > games) != (movetext == nullptr) || (movetext == nullptr) != (converted == nullptr))
            std::abort();
        if (!movetext) continue;
        // The store holds each game as the rules split it.
        const ReferenceGame& game = reference[static_cast<size_t>(i) - 1];
        if (game.text != store.GetpHeader(i) || movetext != store.GetpHeader(i) + game.movetext) std::abort();
        char* header = store.GetpHeader(i);
        engine.Reset(movetext, header, static_cast<size_t>(movetext - header));
        short err = 0;
        int count = engine.CountMoves(&err);
        if (err < 0 || err > 3 || count < 0) std::abort();
        engine.Reset();
        for (int step = 0; step < count && engine.GetNextMove(); ++step) engine.GetCurtok();
        engine.SetPositionToMove(count / 2);
        engine.SetPositionToMove(count + 1);
        engine.Reset();
        engine.FindError();
        // The one-pass diagnosis against counting and then replaying, and
        // the board where each leaves the replay.
        std::string expected = ComposedDiagnosis(engine);
        char stopped[kFenSize], here[kFenSize];
        WriteFen(engine.GetPosition(), stopped, sizeof stopped);
        const size_t expectedOffset = ComposedTokenOffset(engine, header, static_cast<size_t>(movetext - header));
        engine.Reset();
        Diagnosis d = DiagnoseGame(engine, AfterDiagnosis::StayWhereStopped);
        WriteFen(engine.GetPosition(), here, sizeof here);
        const char* line = FormatDiagnosis(d, text, sizeof text);
        if (std::strcmp(line ? line : "", expected.c_str()) != 0 || std::strcmp(stopped, here) != 0) std::abort();
        d = DiagnoseGame(engine);
        line = FormatDiagnosis(d, text, sizeof text);
        if (line && std::strlen(line) >= sizeof text) std::abort();
        if (std::strcmp(line ? line : "", expected.c_str()) != 0 || d.tokenOffset != expectedOffset) std::abort();
        if (std::strcmp(engine.GetCurtok(), "Start") != 0) std::abort();
        // The stop named is where the replay left the board.
        engine.SetPositionToMove(d.halfMove);
        WriteFen(engine.GetPosition(), here, sizeof here);
        if (std::strcmp(stopped, here) != 0) std::abort();
        // Every tag value lies in the header and ends before a line end.
        store.AnyTagValue(i, [&](const char* value, size_t n) {
            if (value < header || value + n > movetext || std::memchr(value, '\n', n)) std::abort();
            return false;
        });
    }
    if (store.AnyTagValue(0, [](const char*, size_t) { return true; }) ||
        store.AnyTagValue(games + 1, [](const char*, size_t) { return true; }))
        std::abort();

    // The reader alone, fed through a descriptor it does not own.
    PgnReader reader(kReadBuffer);
    if (lseek(fd, 0, SEEK_SET) != 0 || !reader.OpenFd(fd)) std::abort();
    char* game;
    size_t length;
    size_t movetext;
    size_t seen = 0;
    while (reader.NextGame(game, length, movetext)) {
        if (game[length] != '\0' || seen >= reference.size()) std::abort();
        if (reference[seen].text != std::string_view(game, length) || reference[seen].movetext != movetext)
            std::abort();
        ++seen;
    }
    if (seen != reference.size()) std::abort();

    // Read in two pieces cut before a "[" that starts a line, wherever the
    // first did not end in a tag header or at a Ctrl-Z, as kavrin-check's
    // workers read a file: the games are the whole file's.
    const char* bytes = reinterpret_cast<const char*>(data);
    int cuts = 0;
    for (size_t c = 1; c < size && cuts < 8; ++c) {
        if (bytes[c] != '[' || bytes[c - 1] != '\n') continue;
        ++cuts;
        std::vector<ReferenceGame> pieces;
        auto readPiece = [&](const char* p, size_t n) {
            if (!reader.OpenMemory(p, n)) std::abort();
            while (reader.NextGame(game, length, movetext)) pieces.push_back({std::string(game, length), movetext});
        };
        readPiece(bytes, c);
        if (reader.EndedInHeader() || reader.EndedAtCtrlZ()) continue;
        readPiece(bytes + c, size - c);
        if (pieces != reference) std::abort();
    }
    return 0;
}
