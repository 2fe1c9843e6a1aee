// Files for the store, reader and scan tests, written to a fresh temp dir,
// and PGN-like noise to fill them with.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kavrin-pgn-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Write(const std::string& name, const std::string& bytes) const {
        std::string file = path + "/" + name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    std::string path;
};

// PGN-like noise made of the bytes the splitter cares about, with one
// game of more than a megabyte so the buffer has to grow.
inline std::string RandomPgn(unsigned seed, size_t size) {
    static const std::string pieces[] = {
        "[Event \"x\"]\n",
        "[Site \"a]b\"]\r\n",
        "[A \"q\\\"]\"]\n",
        "[B \"open\n",
        "[C \"1\"\n",
        "\n",
        "\r\n",
        "\r",
        "1. e4 e5 ",
        "{note}",
        "{[%clk 0:01:00]}",
        "{\n[not a tag]}\n",
        "{open ",
        "}",
        "[",
        "]",
        "\"",
        "\\",
        " ",
        "*\n\n",
        "\t;x\n",
        "%esc [e] {f\n",
        "\xEF\xBB\xBF",
        std::string(1, '\0'),
    };
    std::mt19937 rng(seed);
    std::string out;
    while (out.size() < size) {
        size_t k = rng() % (sizeof pieces / sizeof pieces[0]);
        out += pieces[k];
        if (rng() % 20000 == 0) out += "{" + std::string(1 << 20, 'y') + "}";
    }
    return out;
}
