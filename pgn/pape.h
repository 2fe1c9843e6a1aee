// Replays the movetext of one game, as the window steps through it: cuts
// it into tokens, lifts comments, variations and NAGs into a display text,
// checks the game's shape and plays its moves on a position of its own;
// and diagnoses the whole game in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/position.h"
#include "pgn/diagnose.h"
#include "pgn/gamecheck.h"
#include "pgn/gamestart.h"
#include "pgn/tokenizer.h"

class ParseAndPlayEngine {
public:
    // Comments, variations and NAGs between the current token and the next,
    // with CR LF line ends; NUL-terminated, empty when there are none.
    char* comment;
    char* pGame;   // not owned: the store's movetext
    char* curtok;  // into the work copy; null once the tokens are used up
    int movenum;   // the half-move the next GetNextMove delivers

    ParseAndPlayEngine();
    ParseAndPlayEngine(const ParseAndPlayEngine&) = delete;
    ParseAndPlayEngine& operator=(const ParseAndPlayEngine&) = delete;

    // Takes a game's movetext, which must stay unchanged until the next
    // Reset(char*): every Reset() copies it again. Null counts as empty.
    // A game too large for memory is held as an empty one, and
    // OutOfMemory() says so until the next Reset(char*). The game starts
    // from the initial position.
    void Reset(char* game);
    // The same for a game whose header, headerLength bytes at header, says
    // where it starts: from its FEN tag, by the rules its Variant tag names.
    // Offsets of a diagnosis count the header's bytes before the movetext.
    void Reset(char* game, const char* header, size_t headerLength);
    // Back to the first token and the game's start position.
    void Reset();
    // "Unsupported variant" or "Bad set-up position" when the game's start
    // cannot be played from, which is judged before its movetext; null
    // when it can. Such a game shows the initial position and plays no move.
    const char* StartFault() const { return FaultText(start.fault); }
    // The numbering of the half-moves from the start (GameStart's).
    bool IsBlacksHalfMove(int h) const { return start.IsBlacksHalfMove(h); }
    long long FullMoveOf(int h) const { return start.FullMoveOf(h); }
    bool BlackMovesFirst() const { return start.blackFirst != 0; }
    // The half-move of Black's first move: 2, or 1 when Black moves first.
    int BlacksFirstHalfMove() const { return 2 - start.blackFirst; }
    void GetNextToken();
    int PTermToken(char* token);
    void FillComment();
    // "Start" before the first move, else the current token ("" when none).
    const char* GetCurtok();
    // Where a token of the current game, as cut here, stands in its
    // movetext: the work copy is the movetext byte for byte.
    size_t TokenOffset(const char* token) const;
    // The work copy of the movetext as cut and blanked so far, with its
    // terminator.
    std::string_view WorkCopy() const { return {tokbuf.data(), textLength + 1}; }

    // Runs the tokens to the end and checks the shape of the game, move
    // numbers counting from the start's (when Black moves first, its first
    // group is the number and Black's move); stores an error code 0..3
    // through err. The board is not touched.
    int CountMoves(short* err);
    // The next move token, move numbers skipped; the current result token; or null.
    char* GetNextMove();
    int MakeMove(char* move);
    // Replays so the board shows position n; 0, or the first half-move not played.
    int SetPositionToMove(int n);
    const char* ExplainError(short code);
    // One-line diagnosis of the whole movetext on a freshly reset engine; null when sound.
    const char* FindError();
    // The last half-move a count of CountMoves covers, given its error code:
    // the result token counts for codes 0 and 3.
    static int LastCounted(int count, short err) { return err == 0 || err == 3 ? count - 1 : count; }
    // On a freshly reset engine, the diagnosis that CountMoves and then,
    // when the shape is sound, Reset() and SetPositionToMove(count - 1)
    // give, cutting the tokens once. Leaves the engine reset again, board
    // included; or, with stay, replays a faulty shape too, up to
    // LastCounted, and leaves the board where Reset() and
    // SetPositionToMove(LastCounted(...)) would, the tokens restarted: as
    // after CountMoves, callers call Reset() before replaying again. With
    // stay and not restart the tokens are left as the check cut them, and
    // only a reset may follow.
    Diagnosis CheckGame(bool stay = false, bool restart = true);
    // True once memory ran out for the game: it is then held cut where the
    // memory ran out (as empty when the copy itself did not fit), and
    // nothing said of it stands.
    bool OutOfMemory() const { return outOfMemory; }
    // Test seam: pretends memory runs out for any work buffer of more than
    // this many bytes.
    void SetMemoryLimit(size_t bytes) { memoryLimit = bytes; }
    size_t MemoryLimit() const { return memoryLimit; }
    // The position the replay has reached, which only the engine plays on.
    const Position& GetPosition() const { return pos; }

private:
    // ScanComments at s into out, which lies in commentbuf, with room made
    // first.
    char* LiftComments(char* s, char* out);
    // FitBuffer and ReserveBuffer under the memory limit.
    bool Fit(std::vector<char>& buffer, size_t size);
    bool Room(std::vector<std::uint16_t>& table, size_t size);
    // Reset() in two: the token stream back to its start, and the board.
    void RestartTokens();
    // The tokens from the current one on, for the one-pass check.
    TokenRun Tokens();
    // The diagnosis of what CheckGame's walk found.
    Diagnosis Verdict(const TokenWalk& walk) const;

    std::vector<char> tokbuf;      // the work copy, cut in place
    std::vector<char> commentbuf;  // storage behind comment
    char* scanpos;                 // where the next token search resumes
    size_t textLength;             // of the movetext copied by the last reset
    // CheckGame's table: for each token cut, its kind, its length and how
    // far on the next one starts. Two bytes each, so never bigger than the
    // tokens and their delimiters.
    std::vector<std::uint16_t> checkmarks;
    bool outOfMemory;
    size_t memoryLimit;
    GameStart start;
    size_t headerBytes;  // of the header the last Reset(char*, ...) was given
    Position pos;
    char findErrorText[80];
};
