// Where tests and benchmarks find the shared corpus of real games and
// perft suites: $KAVRIN_CORPUS when set, else the folder beside the
// repository that the build names in KAVRIN_CORPUS_DEFAULT (link the
// kavrin_corpus target).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

inline std::filesystem::path CorpusDir() {
    const char* env = std::getenv("KAVRIN_CORPUS");
    return env && *env ? std::filesystem::path(env) : std::filesystem::path(KAVRIN_CORPUS_DEFAULT);
}

// Every .pgn file below dir, in sorted order, so that any checkout reads
// them alike; none when dir is missing.
inline std::vector<std::filesystem::path> PgnFilesUnder(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".pgn") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}
