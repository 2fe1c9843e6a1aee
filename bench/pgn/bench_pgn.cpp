// Loading and diagnosing the real games, against reading the same file raw.
// The input is every .pgn file of real-games/ concatenated in sorted name order,
// each followed by a line feed (41,507,290 bytes, 61,364 games).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/corpus_file.h"
#include "pgn/dataman.h"
#include "pgn/descriptors.h"
#include "pgn/diagnose.h"
#include "pgn/movelist.h"
#include "pgn/pape.h"
#include "pgn/pgnreader.h"

namespace fs = std::filesystem;

namespace {

void BM_RawRead(benchmark::State& state) {
    if (!HaveRealGames(state)) return;
    std::vector<char> buf(1 << 20);
    long long bytes = 0;
    for (auto _ : state) {
        const Descriptor fd(open(RealGamesFile().c_str(), O_RDONLY));
        ssize_t n;
        while ((n = read(fd.Get(), buf.data(), buf.size())) > 0) bytes += n;
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

void BM_ReaderSplit(benchmark::State& state) {
    if (!HaveRealGames(state)) return;
    long long bytes = 0, games = 0;
    for (auto _ : state) {
        PgnReader reader;
        reader.Open(RealGamesFile().c_str());
        char* text;
        size_t length;
        while (reader.NextGame(text, length)) ++games;
        bytes += static_cast<long long>(reader.BytesRead());
    }
    state.SetBytesProcessed(bytes);
    state.counters["games"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReaderSplit)->Unit(benchmark::kMillisecond);

// The store's load: the file read on the store's thread to note where each
// game starts; timed by the clock, as the work is not on this thread.
void BM_LoadGames(benchmark::State& state) {
    if (!HaveRealGames(state)) return;
    pgnDataMan store;
    long long bytes = static_cast<long long>(fs::file_size(RealGamesFile()));
    int games = 0;
    for (auto _ : state) {
        store.LoadGames(RealGamesFile().c_str());
        games = store.GetGameCount();
    }
    state.SetBytesProcessed(bytes * state.iterations());
    state.counters["stored"] = games;
}
BENCHMARK(BM_LoadGames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole-file error scan: count, replay and diagnose every game.
void BM_DiagnoseAll(benchmark::State& state) {
    if (!HaveRealGames(state)) return;
    pgnDataMan store;
    store.LoadGames(RealGamesFile().c_str());
    ParseAndPlayEngine engine;
    long long games = 0;
    int faulty = 0;
    for (auto _ : state) {
        faulty = 0;
        for (int i = 1; i <= store.GetGameCount(); ++i) {
            engine.Reset(store.GetpGame(i));
            faulty += DiagnoseGame(engine).Faulty();
        }
        games += store.GetGameCount();
    }
    state.counters["games"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
    state.counters["faulty"] = faulty;
}
BENCHMARK(BM_DiagnoseAll)->Unit(benchmark::kMillisecond);

// A game of 5,000 half-moves, knights out and back, with a chess.com
// clock comment after every one and a comment with words every tenth.
std::string LongCommentedGame() {
    std::string text;
    for (int m = 1; m <= 2500; ++m) {
        text += std::to_string(m) + (m % 2 ? ". Nf3 {[%clk 0:24:55.5]} " : ". Ng1 {[%clk 0:24:53]} ");
        text += std::to_string(m) + (m % 2 ? "... Nf6 {[%clk 0:24:03.5]" : "... Ng8 {[%clk 0:24:01.2]");
        text += m % 5 ? "} " : " A knight goes back, as it did before} ";
    }
    return text + "1/2-1/2";
}

// Opening a game in the formatted view: its move list made once.
void BM_FormatLongGame(benchmark::State& state) {
    std::string game = LongCommentedGame();
    ParseAndPlayEngine engine;
    engine.Reset(game.data());
    int halfMoves = 0;
    for (auto _ : state) {
        MoveList list = FormatMoveList(engine);
        halfMoves = list.HalfMoveCount();
        benchmark::DoNotOptimize(list.text.data());
    }
    state.counters["half-moves"] = halfMoves;
}
BENCHMARK(BM_FormatLongGame)->Unit(benchmark::kMillisecond);

// Its peer: what opening the game costs already, counting its moves for
// the move bar.
void BM_CountLongGame(benchmark::State& state) {
    std::string game = LongCommentedGame();
    ParseAndPlayEngine engine;
    engine.Reset(game.data());
    int count = 0;
    for (auto _ : state) {
        engine.Reset();
        short err = 0;
        count = engine.CountMoves(&err);
        engine.Reset();
    }
    state.counters["half-moves"] = count - 1;
}
BENCHMARK(BM_CountLongGame)->Unit(benchmark::kMillisecond);

// Every real game listed, as the window lists each game it shows.
void BM_FormatRealGames(benchmark::State& state) {
    if (!HaveRealGames(state)) return;
    pgnDataMan store;
    store.LoadGames(RealGamesFile().c_str());
    ParseAndPlayEngine engine;
    long long games = 0;
    for (auto _ : state) {
        for (int i = 1; i <= store.GetGameCount(); ++i) {
            engine.Reset(store.GetpGame(i));
            MoveList list = FormatMoveList(engine);
            benchmark::DoNotOptimize(list.text.data());
        }
        games += store.GetGameCount();
    }
    state.counters["games"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FormatRealGames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
