// Replays the movetext of one game: cuts it into tokens, lifts comments,
// variations and NAGs into a display text, checks the game's shape and
// plays its moves on the rules engine's one board.
#pragma once

#include <cstddef>
#include <vector>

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
    // OutOfMemory() says so until the next Reset(char*).
    void Reset(char* game);
    // Back to the first token and the initial position.
    void Reset();
    void GetNextToken();
    int PTermToken(char* token);
    void FillComment();
    // "Start" before the first move, else the current token ("" when none).
    char* GetCurtok();

    // Runs the tokens to the end and checks the shape of the game; stores
    // an error code 0..3 through err. The board is not touched.
    int CountMoves(short* err);
    // The next move token, move numbers skipped; the current result token; or null.
    char* GetNextMove();
    int MakeMove(char* move);
    // Replays so the board shows position n; 0, or the first half-move not played.
    int SetPositionToMove(int n);
    char* ExplainError(short code);
    // One-line diagnosis of the whole movetext on a freshly reset engine; null when sound.
    char* FindError();
    // On a freshly reset engine, what CountMoves gives and then, when the
    // shape is sound, what Reset() and SetPositionToMove(count - 1) would
    // return (stored through failed; 0 when every move was played or none
    // was tried), cutting the tokens once. Leaves the engine reset again,
    // board included.
    int CheckGame(short* err, int* failed);
    // True once memory ran out for the game: it is then held cut where the
    // memory ran out (as empty when the copy itself did not fit), and
    // nothing said of it stands.
    bool OutOfMemory() const { return outOfMemory; }
    // Test seam: pretends memory runs out for any work buffer of more than
    // this many bytes.
    void SetMemoryLimit(size_t bytes) { memoryLimit = bytes; }

private:
    char* Cut(const bool* delimiters);
    char* LiftComments(char* text, char* out);
    static char* ScanComments(char* text, char* out);
    // FitBuffer and ReserveBuffer under the memory limit.
    bool Fit(std::vector<char>& buffer, size_t size);
    bool Room(std::vector<unsigned char>& table, size_t size);

    std::vector<char> commentbuf;  // storage behind comment
    char* scanpos;                 // where the next token search resumes
    size_t textLength;             // of the movetext copied by the last reset
    // CheckGame's table: for each token cut, how far on the next one
    // starts. One byte each, so never bigger than the tokens.
    std::vector<unsigned char> checkgaps;
    bool outOfMemory;
    size_t memoryLimit;
};
