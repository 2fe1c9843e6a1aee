// A text looked for in the tag values of games, as Go to Game and the game
// list's filter look for it: in any case of its letters, in files of
// either encoding.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "pgn/storescan.h"

// text without the blanks around it, which are no part of what was typed.
std::string TrimmedText(const std::string& text);

class TextMatch {
public:
    explicit TextMatch(const std::string& text);
    // Whether the length bytes at value hold the text. Safe on any thread.
    bool operator()(const char* value, size_t length) const;

private:
    bool ascii = true;
    std::string folded;
};

// A scan's judge whose hits are the games with a tag value that holds text.
std::unique_ptr<ScanJudge> MakeTagTextJudge(const std::string& text);
