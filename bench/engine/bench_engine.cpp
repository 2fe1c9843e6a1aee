// Half-moves per second of MakeStringMove replaying real games. The corpus
// directory comes from KAVRIN_CORPUS, else the one beside the source tree.
#include "engine/engine.h"
#include "engine/generate.h"
#include "tests/corpus.h"
#include "tests/engine/corpus_reader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Tokens in fixed slots, so the timed loop copies and plays and does nothing else.
constexpr size_t kSlot = 16;

struct Corpus {
    std::vector<char> slots;
    std::vector<size_t> gameEnds;  // slot index after each game's last token
    size_t halfMoves = 0;
};

const Corpus& RealGames() {
    static const Corpus corpus = [] {
        Corpus c;
        for (const auto& f : PgnFilesUnder(CorpusDir() / "real-games")) {
            for (const auto& game : enginetest::ReadGames(f.string())) {
                for (const auto& token : game) {
                    char slot[kSlot] = {};
                    std::strncpy(slot, token.c_str(), kSlot - 1);
                    c.slots.insert(c.slots.end(), slot, slot + kSlot);
                }
                c.gameEnds.push_back(c.slots.size() / kSlot);
            }
        }
        return c;
    }();
    return corpus;
}

template <short (*Resolve)(Position&, char*)>
void Replay(benchmark::State& state) {
    const Corpus& c = RealGames();
    if (c.gameEnds.empty()) {
        state.SkipWithError(("no games under " + (CorpusDir() / "real-games").string()).c_str());
        return;
    }
    size_t played = 0, refused = 0;
    Position pos;
    for (auto _ : state) {
        size_t slot = 0;
        for (size_t end : c.gameEnds) {
            InitProgram(pos);
            for (; slot < end; ++slot) {
                char text[kSlot];
                std::memcpy(text, &c.slots[slot * kSlot], kSlot);
                if (Resolve(pos, text))
                    ++played;
                else
                    ++refused;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(played + refused));
    state.counters["games"] = static_cast<double>(c.gameEnds.size());
    state.counters["refused"] = benchmark::Counter(static_cast<double>(refused), benchmark::Counter::kAvgIterations);
}

}  // namespace

// items_per_second is half-moves per second.
BENCHMARK(Replay<MakeStringMove>)->Name("MakeStringMove/real-games")->Unit(benchmark::kMillisecond);
// The same games through every candidate and every form, as the peer of the run.
BENCHMARK(Replay<MakeStringMoveByRule>)->Name("ReferenceRule/real-games")->Unit(benchmark::kMillisecond);

// The restart the replay engine makes before every replay from the start.
void Restart(benchmark::State& state) {
    Position pos;
    for (auto _ : state) {
        InitProgram(pos);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Restart)->Name("InitProgram");

BENCHMARK_MAIN();
