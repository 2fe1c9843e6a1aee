// The games of one PGN file, held in memory in file order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class PgnReader;

// What LoadGames and GetGame return.
enum class StoreStatus {
    Loaded,       // at least one game stored
    CannotOpen,   // the file cannot be opened
    OutOfMemory,  // the games before kept
    ReadError,    // the games before kept
    NoGames,      // the file opened, but no game was stored
};
// The status in words, each text beginning with its number: "0: file
// loaded", "1: cannot open file", "3: panic! no games loaded", ...
const char* StoreStatusText(StoreStatus status);

class pgnDataMan {
public:
    pgnDataMan();
    ~pgnDataMan();
    pgnDataMan(const pgnDataMan&) = delete;
    pgnDataMan& operator=(const pgnDataMan&) = delete;

    // Drops the games held, then reads every game of the file.
    StoreStatus LoadGames(const char* name);
    // Reads the file named by the last load, storing games from file position first on.
    StoreStatus GetGame(int first);
    // Reads the next game into readbuf; length counts the terminator.
    // Returns 1 when a game was read, 0 when none is left or it does not
    // fit in memory.
    int LoadOneGame(PgnReader& in, int& length);

    int GetGameCount();
    // Whether game i is held; the getters below give null for any other number.
    bool IsGameStored(int i);
    // Game numbers run from 1 to GetGameCount(); any other gives null.
    char* GetpHeader(int i);
    char* GetpGame(int i);
    // The header without the brackets that open and close its tags; empty
    // for a bad number, null when memory runs out.
    char* GetpConvertedHeader(int i);
    // The movetext with CR LF line ends, for the edit control; null for a
    // bad number or when memory runs out.
    char* GetpConvertedGame(int i);
    // Hands test each tag value of game i's header in turn, as stored
    // between its quotes (or up to the line end that cuts it), until test
    // returns true; then returns true. False when none passes, and for a
    // bad number.
    bool AnyTagValue(int i, const std::function<bool(const char* value, size_t length)>& test);

    // Test seam: pretends the heap runs out once this many bytes are stored.
    void SetStoreLimit(size_t bytes);
    // The first buffer size of the reader used by the next loads.
    void SetReadBufferSize(size_t bytes);
    // Test seam: the next loads fail to read past this many bytes.
    void SetReadFailure(unsigned long long bytes, int error);

private:
    void ReleaseGames();
    char* Game(int i);

    int nGames;
    int firstGame;
    int nStored;
    char** pGames;       // nStored entries used, tableSize allocated
    size_t* movetextAt;  // where each stored game's movetext starts
    size_t tableSize;
    std::vector<char> readbuf;
    std::vector<char> headerbuf;
    std::string filename;
    size_t storeLimit;
    size_t bytesStored;
    size_t readBufferSize;
    unsigned long long failAfter;
    int failError;
};
