// The game boundaries and where each movetext starts, worked out one byte
// at a time straight from the rules, for checking the reader's fast split
// against.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct ReferenceGame {
    std::string text;
    size_t movetext = 0;  // text.size() when the game has none
    bool operator==(const ReferenceGame&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ReferenceGame& g) {
    return os << '"' << g.text << "\" movetext at " << g.movetext;
}

inline std::vector<ReferenceGame> ReferenceSplit(std::string_view file) {
    // Text mode: a Ctrl-Z ends the input; CR LF and a lone CR are line
    // ends. A NUL reads as a blank, and a UTF-8 byte order mark at the very
    // start is skipped.
    std::string text;
    for (size_t i = file.starts_with("\xEF\xBB\xBF") ? 3 : 0; i < file.size(); ++i) {
        char c = file[i];
        if (c == '\x1a') break;
        if (c == '\r') {
            c = '\n';
            if (i + 1 < file.size() && file[i + 1] == '\n') ++i;
        }
        if (c == '\0') c = ' ';
        text += c;
    }
    enum { BEFORE, TAG, QUOTE, MOVES, BRACE } state = BEFORE;
    std::vector<ReferenceGame> games(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool space = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f';
        // Outside a comment and a quoted value, a line that starts with "%"
        // is no game data up to its line end.
        if (c == '%' && (i == 0 || text[i - 1] == '\n') && state != BRACE && state != QUOTE) {
            size_t lf = text.find('\n', i);
            if (lf == std::string::npos) break;
            i = lf - 1;
            continue;
        }
        switch (state) {
        case BEFORE:
            if (c == '[') {
                state = TAG;
            } else if (!space) {
                games.back().movetext = games.back().text.size();
                state = c == '{' ? BRACE : MOVES;
            }
            break;
        case TAG:
            if (c == ']' || c == '\n') state = BEFORE;
            if (c == '"') state = QUOTE;
            break;
        case QUOTE:
            if (c == '"' || c == '\n') {
                state = TAG;
            } else if (c == '\\' && i + 1 < text.size()) {
                games.back().text += c;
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
        games.back().text += c;
    }
    // A game ends only in its movetext, so only the last may have none.
    if (state == BEFORE || state == TAG || state == QUOTE) games.back().movetext = games.back().text.size();
    return games;
}
