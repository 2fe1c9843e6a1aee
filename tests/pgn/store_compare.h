// Compares what the store hands out for a file with the games held as the
// store once held them (reference_store.h): the window's getters in file
// order, reads by number in a scattered order from a second thread's kind
// of call, and cursors from every start CursorStarts proposes.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pgn/dataman.h"
#include "tests/pgn/reference_store.h"

// What differs first, or "" when the store hands out the held games; at
// most reads games are read by number.
inline std::string StoreDifference(pgnDataMan& store, const std::vector<HeldGame>& held, unsigned seed = 1,
                                   size_t reads = 300) {
    const int n = static_cast<int>(held.size());
    if (store.GetGameCount() != n)
        return "count " + std::to_string(store.GetGameCount()) + ", held " + std::to_string(n);
    auto at = [](int i) { return "game " + std::to_string(i) + ": "; };
    for (int i = 1; i <= n; ++i) {
        const HeldGame& g = held[static_cast<size_t>(i) - 1];
        const char* header = store.GetpHeader(i);
        if (!header || g.text != header) return at(i) + "text";
        const char* movetext = store.GetpGame(i);
        if (!movetext || static_cast<size_t>(movetext - store.GetpHeader(i)) != g.movetext) return at(i) + "movetext";
        const char* converted = store.GetpConvertedHeader(i);
        if (!converted || HeldConvertedHeader(g) != converted) return at(i) + "converted header";
        const char* game = store.GetpConvertedGame(i);
        if (!game || HeldConvertedGame(g) != game) return at(i) + "converted game";
        std::vector<std::string> values;
        store.AnyTagValue(i, [&](const char* v, size_t length) {
            values.emplace_back(v, length);
            return false;
        });
        if (values != HeldTagValues(g)) return at(i) + "tag values";
    }
    GameText text;
    std::vector<int> order;
    for (int i = 1; i <= n; ++i) order.push_back(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    if (order.size() > reads) order.resize(reads);
    for (int i : order) {
        const HeldGame& g = held[static_cast<size_t>(i) - 1];
        if (store.ReadGame(i, text) != ReadStatus::Done || text.game != i || g.text != text.Text() ||
            text.movetext != g.movetext || text.length != g.text.size())
            return at(i) + "read by number";
    }
    const std::vector<int> starts = store.CursorStarts(1, n, 5);
    if (n > 0 && (starts.empty() || starts.front() != 1)) return "cursor starts";
    for (size_t k = 0; k < starts.size(); ++k) {
        const int to = k + 1 < starts.size() ? starts[k + 1] - 1 : n;
        std::unique_ptr<GameCursor> cursor = store.OpenCursor(starts[k], to);
        for (int i = starts[k]; i <= to; ++i)
            if (cursor->Next(text) != ReadStatus::Done || held[static_cast<size_t>(i) - 1].text != text.Text())
                return at(i) + "cursor";
        if (cursor->Next(text) != ReadStatus::NoSuchGame) return "cursor past its last game";
    }
    return "";
}
