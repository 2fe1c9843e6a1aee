// Any bytes as a PGN input to the threaded scan: cut into pieces of a size
// the input's first byte picks, on three threads, the games and verdicts
// are those of one thread reading it game by game, and so is the first hit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pgn/decompress.h"
#include "pgn/gamescan.h"

namespace {

// Says of every game its length, where its movetext starts and a hash of
// its text; a game holding "!" is a hit.
class ShapeJudge : public GameJudge {
public:
    void Judge(char* text, size_t length, size_t movetext, GameVerdict& v) override {
        unsigned long long hash = 1469598103934665603ULL;
        for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(text[i])) * 1099511628211ULL;
        std::snprintf(v.line, sizeof v.line, "%zu %zu %llx", movetext, length, hash);
        v.hasLine = true;
        v.hit = std::memchr(text, '!', length) != nullptr;
        v.lineFeeds = CountLineFeeds(text, movetext);
    }
};

std::unique_ptr<GameJudge> MakeJudge() { return std::make_unique<ShapeJudge>(); }

// Every game handed on, one line each, and how the scan ended.
std::string Scan(GameScanner& scanner, const char* data, size_t size, size_t piece, bool firstHit) {
    std::string seen;
    GameScanInput in;
    in.data = data;
    in.size = size;
    GameScanOptions options;
    options.countLines = true;
    options.pieceBytes = piece;
    options.stopAtFirstHit = firstHit;
    GameScanResult r = scanner.Scan(in, options, [&](const ScannedGame& g) {
        seen += std::to_string(g.number) + " " + std::to_string(g.lineFeeds) + (g.hit ? " hit " : " ") +
                std::string(g.line, g.lineLength) + "\n";
        return true;
    });
    seen += "end " + std::to_string(static_cast<int>(r.end)) + " " + std::to_string(r.games) + " " +
            std::to_string(r.hits) + " " + std::to_string(r.ctrlZOffset) + " " + std::to_string(r.bytesAfterCtrlZ);
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    // Compressed streams are fuzz_decompress's.
    if (size < 1 || CompressionOf(bytes + 1, size - 1) != Compression::None) return 0;
    static GameScanner one(1, MakeJudge);
    static GameScanner three(3, MakeJudge);
    const size_t piece = 8 + bytes[0];
    const char* data = reinterpret_cast<const char*>(bytes + 1);
    for (bool firstHit : {false, true})
        if (Scan(one, data, size - 1, piece, firstHit) != Scan(three, data, size - 1, piece, firstHit)) std::abort();
    return 0;
}
