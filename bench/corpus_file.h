// Every .pgn file of the corpus's real-games/ concatenated in sorted name order,
// each followed by a line feed: one big input that any checkout rebuilds
// the same way.
#pragma once

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The concatenation, built once per run and removed at exit; the path is
// empty when the corpus is missing. KAVRIN_CORPUS overrides where it is.
inline const std::string& RealGamesFile() {
    namespace fs = std::filesystem;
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
    static Input input;
    return input.path;
}
