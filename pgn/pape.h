// Replays the movetext of one game: cuts it into tokens, lifts comments,
// variations and NAGs into a display text, checks the game's shape and
// plays its moves on a position of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/position.h"
#include "pgn/diagnose.h"

namespace PAPE {
// What atol gives for s (leading whitespace, sign, decimal digits; 0 when
// there are none), kept to 32 bits like the half-move counters.
int atoi(const char* s);
}  // namespace PAPE

class ParseAndPlayEngine {
public:
    // Comments, variations and NAGs between the current token and the next,
    // with CR LF line ends; NUL-terminated, empty when there are none.
    char* comment;
    char* pGame;               // not owned: the store's movetext
    char* curtok;              // into tokbuf; null once the tokens are used up
    int movenum;               // the half-move the next GetNextMove delivers
    std::vector<char> tokbuf;  // work copy, cut in place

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
    void Reset(char* game, const char* header, size_t headerLength);
    // Back to the first token and the game's start position.
    void Reset();
    // "Unsupported variant" or "Bad set-up position" when the game's start
    // cannot be played from, which is judged before its movetext; null
    // when it can. Such a game shows the initial position and plays no move.
    const char* StartFault() const { return FaultText(startFault); }
    // The numbering of the half-moves from the start: half-move h (from 1)
    // is Black's when h + s is even, and its full move is
    // (h + 1 + s) / 2 + F - 1, with F the set-up's fullmove number and s 1
    // when Black moves first.
    bool IsBlacksHalfMove(int h) const { return (h + blackFirst) % 2 == 0; }
    long long FullMoveOf(int h) const { return (h + 1LL + blackFirst) / 2 + firstMove - 1; }
    bool BlackMovesFirst() const { return blackFirst != 0; }
    // The half-move of Black's first move: 2, or 1 when Black moves first.
    int BlacksFirstHalfMove() const { return 2 - blackFirst; }
    void GetNextToken();
    int PTermToken(char* token);
    void FillComment();
    // "Start" before the first move, else the current token ("" when none).
    const char* GetCurtok();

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
    // The position the replay has reached, which only the engine plays on.
    const Position& GetPosition() const { return pos; }

private:
    char* Cut(const bool* delimiters);
    char* LiftComments(char* text, char* out);
    static char* ScanComments(char* text, char* out);
    // FitBuffer and ReserveBuffer under the memory limit.
    bool Fit(std::vector<char>& buffer, size_t size);
    bool Room(std::vector<std::uint16_t>& table, size_t size);

    std::vector<char> commentbuf;  // storage behind comment
    char* scanpos;                 // where the next token search resumes
    size_t textLength;             // of the movetext copied by the last reset
    // CheckGame's table: for each token cut, its kind, its length and how
    // far on the next one starts. Two bytes each, so never bigger than the
    // tokens and their delimiters.
    std::vector<std::uint16_t> checkmarks;
    bool outOfMemory;
    size_t memoryLimit;

    // What one walk over the tokens found: CountMoves's count and error
    // code, and the token the code is about; whether the moves were played
    // as they came, as the replay would play them; and then the half-move
    // at which it stopped, or 0, and its token.
    struct Walk {
        int count;
        short err;
        size_t errAt;  // TextOffset of the token, or kNoToken
        bool together;
        int failed;
        size_t failedAt;
    };
    template <bool kMarks>
    Walk WalkTokens(bool play);
    // CheckGame's replay when it cannot play as it cuts, on the table: the
    // half-move at which SetPositionToMove(target) from the start stops, or
    // 0, and the TextOffset of the token it stopped on (kNoToken when the
    // tokens ran out).
    int ReplayMarks(int target, size_t& stoppedAt);
    // The diagnosis of what CheckGame's walk found.
    Diagnosis Verdict(const Walk& walk) const;
    // Where token lies in the game's text, header included.
    size_t TextOffset(const char* token) const;
    void JudgeStart(const char* header, size_t headerLength);
    // Reset() in two: the token stream back to its start, and the board.
    void RestartTokens();
    void SetUpStart();
    std::string startFen;  // empty: the initial position
    bool startChess960;
    FaultKind startFault;  // Sound when the start can be played from
    size_t startFaultAt;   // the tag value that refuses it, from the header's start
    size_t headerBytes;    // of the header the last Reset(char*, ...) was given
    int firstMove;         // F of the numbering
    int blackFirst;        // s of the numbering
    Position pos;
    char findErrorText[80];
};
