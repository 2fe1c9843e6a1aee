// Any bytes as a game, header before the first blank line when there is
// one: its move list lists exactly the moves the replay plays, its runs
// lie in order within its text, and every position describes its notes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pgn/clocks.h"
#include "pgn/movelist.h"
#include "pgn/pape.h"
#include "tests/pgn/replayed_tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The store never holds a NUL in a game.
    if (bytes.find('\0') != std::string_view::npos) return 0;
    const size_t cut = bytes.find("\n\n");
    std::string header(cut == std::string_view::npos ? std::string_view() : bytes.substr(0, cut + 1));
    std::string movetext(cut == std::string_view::npos ? bytes : bytes.substr(cut + 2));
    static ParseAndPlayEngine engine;
    engine.Reset(movetext.data(), header.data(), header.size());
    const MoveList list = FormatMoveList(engine);
    if (list.outOfMemory) std::abort();
    if (ListedMoves(list) != ReplayedTokens(engine)) std::abort();
    size_t end = 0;
    for (const TextRun& r : list.runs) {
        if (r.begin < end || r.end <= r.begin || r.end > list.text.size() || r.depth < 0) std::abort();
        end = r.end;
    }
    for (int h = 1; h <= list.HalfMoveCount(); ++h) {
        if (list.HalfMoveAt(list.MoveBegin(h)) != h) std::abort();
        const size_t shown = list.halfMoves[static_cast<size_t>(h) - 1].shownEnd;
        if (shown < list.MoveEnd(h) || shown > list.text.size()) std::abort();
    }
    for (int p = 0; p <= list.HalfMoveCount() + 1; ++p) list.DescribeNotes(p);
    MoveNote note;
    ReadMoveNote(bytes.data(), bytes.size(), note);
    FormatClock(note.clock);
    FormatEvaluation(note.eval);
    EngineNoteLength(bytes.data(), bytes.size());
    return 0;
}
