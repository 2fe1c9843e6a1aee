// The store as it was before it kept an index: every game of the file
// read through the reader in one pass and held in memory, with the
// converted forms and tag values worked out from the held text as the
// store always has. The index-based store must hand out exactly these.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pgn/pgnreader.h"

struct HeldGame {
    std::string text;
    size_t movetext;
};

// Every game of path as the reader splits it; false when it cannot be read.
inline bool ReadHeldGames(const char* path, std::vector<HeldGame>& games) {
    PgnReader reader;
    if (!reader.Open(path)) return false;
    char* text;
    size_t length, movetext;
    while (reader.NextGame(text, length, movetext)) games.push_back({std::string(text, length), movetext});
    return reader.Error() == 0;
}

inline std::string HeldConvertedHeader(const HeldGame& g) {
    std::string out;
    const char* game = g.text.c_str();
    const char* from = game;
    const char* p = game;
    TagState state = TagState::Before;
    const char* const e = game + g.movetext;
    for (;;) {
        TagStop stop = ScanTags<true>(p, e, state, game);
        out.append(from, p);
        if (stop != TagStop::Bracket) break;
        from = ++p;
    }
    return out;
}

inline std::string HeldConvertedGame(const HeldGame& g) {
    std::string out;
    for (size_t k = g.movetext; k < g.text.size(); ++k) {
        if (g.text[k] == '\n') out += '\r';
        out += g.text[k];
    }
    return out;
}

// The tag values as the store's AnyTagValue walks them.
inline std::vector<std::string> HeldTagValues(const HeldGame& g) {
    std::vector<std::string> values;
    const char* game = g.text.c_str();
    const char* p = game;
    const char* const e = game + g.movetext;
    TagState state = TagState::Before;
    while (const char* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(e - p)))) {
        if (ScanTags<false>(p, quote + 1, state, game) != TagStop::End) return values;
        if (state != TagState::Quote) continue;
        const char* const value = p;
        for (;;) {
            const char* end = p;
            while (end < e && *end != '"' && *end != '\n') ++end;
            if (end == e) {
                values.emplace_back(value, e);
                return values;
            }
            if (ScanTags<false>(p, end + 1, state, game) != TagStop::End) return values;
            if (state != TagState::Tag) continue;
            values.emplace_back(value, end);
            break;
        }
    }
    return values;
}
