// Every .pgn file of the corpus's real-games/ concatenated in sorted name order,
// each followed by a line feed: one big input that any checkout rebuilds
// the same way.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/corpus.h"

// The concatenation, built once per run and removed at exit; the path is
// empty when the corpus is missing.
inline const std::string& RealGamesFile() {
    namespace fs = std::filesystem;
    struct Input {
        std::string path;
        Input() {
            fs::path dir = CorpusDir() / "real-games";
            if (!fs::is_directory(dir)) return;
            path = (fs::temp_directory_path() / ("kavrin-bench-" + std::to_string(getpid()) + ".pgn")).string();
            std::ofstream file(path, std::ios::binary);
            for (const auto& name : PgnFilesUnder(dir)) {
                std::ifstream in(name, std::ios::binary);
                file << in.rdbuf() << '\n';
            }
        }
        ~Input() {
            if (!path.empty()) std::remove(path.c_str());
        }
    };
    static Input input;
    return input.path;
}

// False, with the benchmark skipped, when the corpus is missing.
inline bool HaveRealGames(benchmark::State& state) {
    if (!RealGamesFile().empty()) return true;
    state.SkipWithError("corpus not found (set KAVRIN_CORPUS)");
    return false;
}
