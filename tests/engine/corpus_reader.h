// A small reader of the move tokens of PGN games, enough for replaying
// real game files in tests and benchmarks: tags, comments, variations,
// glyphs, move numbers and results are dropped, and so are check and
// annotation marks at the end of a move.
#pragma once

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace enginetest {

using GameTokens = std::vector<std::string>;

inline std::vector<GameTokens> ReadGames(const std::string& path, size_t maxGames = 0) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();

    std::vector<GameTokens> games;
    GameTokens current;
    int depth = 0;
    bool inBrace = false;
    bool lineStart = true;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (inBrace) {
            inBrace = c != '}';
            ++i;
            continue;
        }
        if (c == '\n' || c == '\r') {
            lineStart = true;
            ++i;
            continue;
        }
        if (lineStart && c == '[' && depth == 0) {
            if (!current.empty()) {
                games.push_back(current);
                current.clear();
                if (maxGames != 0 && games.size() >= maxGames) return games;
            }
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        lineStart = false;
        if (c == '{') {
            inBrace = true;
            ++i;
            continue;
        }
        if (c == ';') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (c == '(' || c == ')') {
            depth += c == '(' ? 1 : (depth > 0 ? -1 : 0);
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) &&
               std::strchr("{}();", text[j]) == nullptr)
            ++j;
        std::string token = text.substr(i, j - i);
        i = j;
        if (depth > 0) continue;
        size_t k = 0;
        while (k < token.size() && std::isdigit(static_cast<unsigned char>(token[k]))) ++k;
        if (k < token.size() && token[k] == '.') {
            while (k < token.size() && token[k] == '.') ++k;
            token.erase(0, k);
        }
        if (token.empty() || token[0] == '$' || token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*")
            continue;
        while (!token.empty() && std::strchr("+#!?", token.back()) != nullptr) token.pop_back();
        if (!token.empty()) current.push_back(token);
    }
    if (!current.empty()) games.push_back(current);
    return games;
}

}  // namespace enginetest
