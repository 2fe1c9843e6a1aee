// Any text as a set-up FEN, then move texts in the position it gives,
// played by the resolver and by the long-way rule alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/generate.h"
#include "tests/engine/position.h"

using namespace enginetest;

// First byte: odd for a Chess960 game. Then the FEN up to a line feed, then
// move texts separated by blanks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool chess960 = data[0] & 1;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t cut = input.find('\n');
    const std::string fen = input.substr(0, cut);
    Position pos;
    const FenFault fault = ReadFen(pos, fen.c_str(), chess960);
    if (fault < FEN_OK || fault > FEN_CHECK) std::abort();
    char written[kFenSize];
    WriteFen(pos, written, sizeof written);
    if (fault != FEN_OK) {
        if (std::strcmp(written, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1") != 0) std::abort();
        return 0;
    }
    if (!ListsConsistent(pos)) std::abort();
    // What the writer gives reads back as the same position.
    const Position set = pos;
    if (ReadFen(pos, written, chess960) != FEN_OK || !SamePosition(set, pos)) std::abort();
    char again[kFenSize];
    WriteFen(pos, again, sizeof again);
    if (std::strcmp(written, again) != 0) std::abort();

    if (cut == std::string::npos) return 0;
    size_t at = cut + 1;
    for (int moves = 0; moves < 8 && at < input.size(); ++moves) {
        size_t end = input.find(' ', at);
        if (end == std::string::npos) end = input.size();
        std::string fast = input.substr(at, end - at), slow = fast;
        at = end + 1;
        const Position start = pos;
        const short a = MakeStringMove(pos, fast.data());
        const Position afterFast = pos;
        pos = start;
        const short b = MakeStringMoveByRule(pos, slow.data());
        if (a != b || !SamePosition(afterFast, pos) || fast != slow) std::abort();
        if (!ListsConsistent(pos)) std::abort();
    }
    return 0;
}
