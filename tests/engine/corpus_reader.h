// A small reader of the move tokens of PGN games, enough for replaying
// real game files in tests and benchmarks: tags (but FEN and Variant),
// comments, variations, glyphs, move numbers and results are dropped, and
// so are check and annotation marks at the end of a move.
#pragma once

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace enginetest {

using GameTokens = std::vector<std::string>;

// A game with the two tags that say where it starts.
struct GameRecord {
    std::string fen;      // empty without a FEN tag
    std::string variant;  // empty without a Variant tag
    GameTokens tokens;
};

// The value of a tag line such as [FEN "..."], when the line is that tag's.
inline bool TagValue(const std::string& text, size_t line, const char* name, std::string& value) {
    const std::string head = std::string("[") + name + " \"";
    if (text.compare(line, head.size(), head) != 0) return false;
    const size_t from = line + head.size();
    const size_t to = text.find('"', from);
    if (to == std::string::npos) return false;
    value = text.substr(from, to - from);
    return true;
}

inline std::vector<GameRecord> ReadGameRecords(const std::string& path, size_t maxGames = 0) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();

    std::vector<GameRecord> games;
    GameRecord current;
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
            if (!current.tokens.empty()) {
                games.push_back(current);
                current = GameRecord{};
                if (maxGames != 0 && games.size() >= maxGames) return games;
            }
            if (!TagValue(text, i, "FEN", current.fen)) TagValue(text, i, "Variant", current.variant);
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
        if (!token.empty()) current.tokens.push_back(token);
    }
    if (!current.tokens.empty()) games.push_back(current);
    return games;
}

inline std::vector<GameTokens> ReadGames(const std::string& path, size_t maxGames = 0) {
    std::vector<GameTokens> games;
    for (auto& record : ReadGameRecords(path, maxGames)) games.push_back(std::move(record.tokens));
    return games;
}

}  // namespace enginetest
