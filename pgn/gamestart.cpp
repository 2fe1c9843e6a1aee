/*
 * Turns a game's header into a starting position in two steps. JudgeStart checks the variant, then
 * the set-up, and records the outcome in a GameStart; SetUpStart later rebuilds the position from
 * that record alone. An empty fen is the link between them: it stands for the initial position,
 * also after a refusal.
 */
#include "pgn/gamestart.h"

#include <cstring>
#include <string_view>

#include "engine/fen.h"
#include "pgn/pgnreader.h"

namespace {

const char kInitialFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The Variant tag's values that name the rules this engine plays, in any
// letter case. Engine matches write "normal" for standard chess.
const char kStandardNames[][16] = {"Standard", "From Position", "Normal"};
const char kChess960Names[][16] = {"Chess960", "Chess 960", "Fischerandom", "Fischerrandom", "Fischer Random"};

bool SameIgnoringCase(const char* value, size_t length, const char* name) {
    // The value is not NUL-terminated at length, so the lengths must agree before the loop indexes
    // both.
    if (std::strlen(name) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char a = static_cast<unsigned char>(value[i]), b = static_cast<unsigned char>(name[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

template <size_t N>
bool NamedIn(const char* value, size_t length, const char (&names)[N][16]) {
    for (const char* name : names)
        if (SameIgnoringCase(value, length, name)) return true;
    return false;
}

}  // namespace

void JudgeStart(GameStart& start, Position& pos, const char* header, size_t headerLength) {
    start.fen.clear();
    start.chess960 = false;
    start.fault = FaultKind::Sound;
    start.faultAt = 0;
    start.firstMove = 1;
    start.blackFirst = 0;
    if (!header) return;
    // Most headers hold neither name anywhere, which two scans for a rare
    // letter tell faster than looking behind every bracket.
    const std::string_view text(header, headerLength);
    // Only a filter: a hit may lie inside some other tag's value, so FindTagValues still decides.
    // Returning here leaves pos as the caller had it.
    if (text.find("FEN") == text.npos && text.find("Variant") == text.npos) return;
    const char* const names[] = {"Variant", "FEN"};
    TagValue tags[2];
    FindTagValues(header, headerLength, names, 2, tags);
    if (tags[0].text) {
        start.chess960 = NamedIn(tags[0].text, tags[0].length, kChess960Names);
        if (!start.chess960 && !NamedIn(tags[0].text, tags[0].length, kStandardNames)) {
            start.fault = FaultKind::UnsupportedVariant;
            start.faultAt = static_cast<size_t>(tags[0].text - header);
            return;
        }
    }
    // From here on a fen is kept even for the plain array under Chess960, because SetUpStart
    // passes the chess960 flag on only through ReadFen.
    if (tags[1].text)
        start.fen.assign(tags[1].text, tags[1].length);
    else if (start.chess960)
        start.fen = kInitialFen;  // the standard array, castling by file
    else
        return;
    if (ReadFen(pos, start.fen.c_str(), start.chess960) != FEN_OK) {
        start.fault = FaultKind::BadSetUp;
        start.faultAt = tags[1].text ? static_cast<size_t>(tags[1].text - header) : kNoToken;
        start.fen.clear();
        return;
    }
    // With Black to move at fullmove 12, firstMove is 12 and blackFirst 1: half-move 1 is Black's
    // in move (1 + 1 + 1) / 2 + 12 - 1 = 12, and half-move 2 falls in move 13.
    start.firstMove = static_cast<int>(pos.fullmoveNumber);
    start.blackFirst = pos.sideToMove == BLACK;
}

void SetUpStart(const GameStart& start, Position& pos) {
    if (start.fen.empty())
        InitProgram(pos);
    else
        ReadFen(pos, start.fen.c_str(), start.chess960);
}
