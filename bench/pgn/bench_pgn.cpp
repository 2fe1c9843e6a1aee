// Loading and diagnosing the real games, against reading the same file raw.
// The input is every file of real-games/ concatenated in sorted name order,
// each followed by a line feed (41,507,290 bytes, 61,364 games).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "dataman.h"
#include "diagnose.h"
#include "pape.h"
#include "pgnreader.h"

namespace fs = std::filesystem;

namespace {

// The concatenation, built once per run and removed at exit; the path is
// empty when the corpus is missing.
struct Input {
    std::string path;
    Input() {
        const char* env = std::getenv("KAVRIN_CORPUS");
        fs::path dir = fs::path(env && *env ? env : KAVRIN_CORPUS_DEFAULT) / "real-games";
        if (!fs::is_directory(dir)) return;
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() == ".pgn")
                names.push_back(fs::relative(e.path(), dir).string());
        std::sort(names.begin(), names.end());
        path = (fs::temp_directory_path() / ("kavrin-bench-" + std::to_string(getpid()) + ".pgn")).string();
        std::ofstream file(path, std::ios::binary);
        for (const auto& name : names) {
            std::ifstream in(dir / name, std::ios::binary);
            file << in.rdbuf() << '\n';
        }
    }
    ~Input() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

const std::string& RealGamesFile() {
    static Input input;
    return input.path;
}

bool HaveInput(benchmark::State& state) {
    if (!RealGamesFile().empty()) return true;
    state.SkipWithError("corpus not found (set KAVRIN_CORPUS)");
    return false;
}

void BM_RawRead(benchmark::State& state) {
    if (!HaveInput(state)) return;
    std::vector<char> buf(1 << 20);
    long long bytes = 0;
    for (auto _ : state) {
        int fd = open(RealGamesFile().c_str(), O_RDONLY);
        ssize_t n;
        while ((n = read(fd, buf.data(), buf.size())) > 0) bytes += n;
        close(fd);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

void BM_ReaderSplit(benchmark::State& state) {
    if (!HaveInput(state)) return;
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

void BM_LoadGames(benchmark::State& state) {
    if (!HaveInput(state)) return;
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
BENCHMARK(BM_LoadGames)->Unit(benchmark::kMillisecond);

// The whole-file error scan: count, replay and diagnose every game.
void BM_DiagnoseAll(benchmark::State& state) {
    if (!HaveInput(state)) return;
    pgnDataMan store;
    store.LoadGames(RealGamesFile().c_str());
    ParseAndPlayEngine engine;
    char text[80];
    long long games = 0;
    int faulty = 0;
    for (auto _ : state) {
        faulty = 0;
        for (int i = 1; i <= store.GetGameCount(); ++i) {
            engine.Reset(store.GetpGame(i));
            faulty += DiagnoseGame(engine, text, sizeof text) != nullptr;
        }
        games += store.GetGameCount();
    }
    state.counters["games"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
    state.counters["faulty"] = faulty;
}
BENCHMARK(BM_DiagnoseAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
