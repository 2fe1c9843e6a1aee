// The game boundaries worked out one byte at a time, straight from the
// rules, for checking the reader's fast split against.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> ReferenceSplit(std::string_view file) {
    std::string text;
    for (char c : file) {
        if (c == '\x1a') break;
        if (c != '\r') text += c;
    }
    enum { BEFORE, TAG, QUOTE, MOVES, BRACE } state = BEFORE;
    std::vector<std::string> games(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool space = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f';
        switch (state) {
        case BEFORE:
            if (c == '[')
                state = TAG;
            else if (!space)
                state = c == '{' ? BRACE : MOVES;
            break;
        case TAG:
            if (c == ']') state = BEFORE;
            if (c == '"') state = QUOTE;
            break;
        case QUOTE:
            if (c == '"' || c == '\n') {
                state = TAG;
            } else if (c == '\\' && i + 1 < text.size()) {
                games.back() += c;
                c = text[++i];
                if (c == '\n') state = TAG;
            }
            break;
        case MOVES:
            if (c == '[') {
                games.emplace_back();
                state = TAG;
            } else if (c == '{') {
                state = BRACE;
            }
            break;
        case BRACE:
            if (c == '}') state = MOVES;
            if (c == '[' && text[i - 1] == '\n') {
                games.emplace_back();
                state = TAG;
            }
            break;
        }
        games.back() += c;
    }
    return games;
}
