// The games of one PGN file, in file order. The store keeps where each
// game starts in the file's text, one 64-bit word a game, not the text:
// a game is read from the file when it is asked for, with one read from a
// plain file, or decompressed from the nearest restart point before it in
// a compressed one (seekable.h). The file is read through once, on a
// thread of the store's, to find the games; the count grows as it goes.
//
// Two ways in. The window's getters (GetpHeader, GetpGame, the converted
// forms, AnyTagValue, and the loading calls) are for the window's thread
// alone: they share the store's buffers. The reading calls marked "any
// thread" (GetGameCount, ReadGame, OpenCursor, ReadTagValues,
// CursorStarts) may run on any number of threads at once, each with its
// own GameText and cursors, beside the window's getters and while the
// file is still being read; none of them may overlap a LoadGames,
// OpenGames, GetGame or ReloadGames, which replace the games (cursors
// already open read on in the file they were opened on).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pgn/pgnreader.h"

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

// One game's text as read for a caller: its header, then its movetext,
// NUL-terminated, as the store hands it out (the reader's text: LF line
// ends, escape lines dropped). The buffer is the caller's and is reused
// from game to game, so it grows to the biggest game read through it.
struct GameText {
    std::vector<char> buffer;
    size_t length = 0;    // of the text, without its terminator
    size_t movetext = 0;  // where the movetext starts; length when it has none
    int game = 0;         // the game number, 0 before a game was read

    char* Text() { return buffer.data(); }
    const char* Text() const { return buffer.data(); }
    char* Movetext() { return buffer.data() + movetext; }
    const char* Movetext() const { return buffer.data() + movetext; }
};

// Why a read gave no game.
enum class ReadStatus {
    Done,         // the text is the game's
    NoSuchGame,   // outside 1 to the count, or past the cursor's last game
    FileChanged,  // the file is no longer what was read: reload it
    ReadError,    // the file could not be read, or its compressed data is damaged
    OutOfMemory,  // the game does not fit in memory
    Stopped,      // the caller's stop flag was set
};

// Hands test each tag value of the header of text in turn, as stored
// between its quotes (or up to the line end that cuts it), until test
// returns true; then returns true. False when none passes.
bool AnyTagValueOf(const GameText& text, const std::function<bool(const char* value, size_t length)>& test);

class pgnDataMan;
struct StoreFile;

// Reads games first to last of a store in file order, from one thread:
// each game costs about its own size, as a sequential read of the file
// does. For a compressed file the text is decompressed once, forward, from
// the nearest restart point before first. Cursors are independent: several
// may run at once on threads of their own, and a cursor stays usable (on
// the file it was opened on) after the store has loaded another file.
class GameCursor {
public:
    GameCursor(const GameCursor&) = delete;
    GameCursor& operator=(const GameCursor&) = delete;
    ~GameCursor();

    // The next game into text; NoSuchGame after the last (or past the
    // count, for a last beyond it: the cursor ends at the games there are
    // when it gets there, so it may follow a file that is still being
    // indexed). After any other failure the cursor gives nothing more.
    ReadStatus Next(GameText& text);
    // The number of the game Next reads next.
    int NextGame() const { return next; }
    // Goes on from game first instead, keeping what it has decoded when
    // that brings it nearer.
    void MoveTo(int first);
    // About how many bytes of text Next would decompress before giving
    // game first after a MoveTo(first): 0 for a plain file or a game near
    // where the cursor stands.
    unsigned long long CostOf(int first) const;
    // Set to stop a long decompression: Next then gives Stopped.
    void SetStop(const std::atomic<bool>* flag);
    // While Next decompresses its way to a game: how much of the way is
    // done, of how much (both 0 when it is not on such a way).
    unsigned long long WayDone() const;
    unsigned long long WayTotal() const;

private:
    friend class pgnDataMan;
    struct Impl;
    GameCursor(std::shared_ptr<StoreFile> file, int first, int last);
    bool ReadsOnTo(unsigned long long start, unsigned long long end) const;

    std::shared_ptr<StoreFile> file;
    std::unique_ptr<Impl> impl;
    int next;
    int last;
    ReadStatus failure;
};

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

    // Any thread: the number of games that can be read.
    int GetGameCount() const;
    // Whether game i is in the index, 1 to GetGameCount(); the getters
    // below give null for any other number, and when the game cannot be
    // read (LastReadStatus says why). What they hand out stays valid while
    // the getters read one other game, so a caller may hold one game while
    // it looks at the next.
    bool IsGameStored(int i);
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

    // Any thread: game i's text into text. For many games in a row a
    // cursor is cheaper: each call here starts afresh, which in a
    // compressed file means decompressing from the restart point before
    // the game.
    ReadStatus ReadGame(int i, GameText& text) const;
    // Any thread: a cursor over games first to last (clamped to 1 and up).
    std::unique_ptr<GameCursor> OpenCursor(int first, int last) const;
    // Any thread: game i read into text, and the values of its first tags
    // named names[0] to names[count - 1] (count at most 32), as
    // FindTagValues finds them; they point into text.
    ReadStatus ReadTagValues(int i, const char* const* names, int count, TagValue* values, GameText& text) const;
    // Any thread: where to start cursors for a scan of games first to last
    // on up to pieces threads: ascending game numbers, the first of them
    // first, each a place a cursor starts at without reading what comes
    // before it. A scan hands the games from one start to the next to one
    // cursor. Fewer than pieces where the file has fewer such places (a
    // compressed file without restart points has only the start).
    std::vector<int> CursorStarts(int first, int last, int pieces) const;

    // Opening a file without waiting for all of it: reads the file's
    // games on a thread of its own and returns once the first is read (or
    // the file is found to hold none, or cannot be opened), with
    // CannotOpen, or Loaded while the reading goes on; GetGameCount grows
    // as it does, and IndexStatus says how it ended. With a first-game
    // wait set, it returns after that long at the latest, when the count
    // may still be 0.
    StoreStatus OpenGames(const char* name);
    // How long OpenGames, and ReloadGames reading a file afresh, wait for
    // the first game, in milliseconds; less than 0 (the default): as long
    // as it takes.
    void SetFirstGameWait(int milliseconds) { firstGameWait = milliseconds; }
    // Whether the reading begun by OpenGames or ReloadGames has ended.
    bool IndexingDone() const;
    // Waits for it to end; then returns what LoadGames would have.
    StoreStatus WaitIndexed();
    // Once it has ended: how.
    StoreStatus IndexStatus() const;
    // Whether it ended at a ReadError because the file changed under it.
    bool IndexMetChange() const;
    // How much of the file has been read, from 0 to 1.
    double IndexedShare() const;
    // Whether going back in the file costs a read from its start: a
    // compressed file with no restart point after its start, once more
    // than a long read's worth of it is read.
    bool ReReadsFromStart() const;
    // What the last of the window's getters met when it gave null for a
    // game number in range.
    ReadStatus LastReadStatus() const { return lastRead; }
    // The window's thread: game i into text, by the cursor the getters
    // read with, which reads on cheaply from the game it read last; what
    // the getters hand out stays as it is. For the window's own scans.
    ReadStatus ReadForWindow(int i, GameText& text);

    // File > Reload. A file that only grew keeps its games and has the
    // rest read (the last game again, as it may have grown); any other
    // file is read afresh, as OpenGames does. Returns what OpenGames
    // would, and sets resumed to whether the games were kept. While the
    // file is still being read, a file that only grew is left to that
    // reading, which takes in what it gains.
    StoreStatus ReloadGames(bool& resumed);

    // The window's long reads: a game that would take more than a moment
    // to reach (decompressing a long way from the file's start) is read
    // on a thread. Whether game i is such a game; StartLongRead(i) begins
    // reading it; LongReadDone() tells when the getters have it; the
    // share of the way done meanwhile; StopLongRead() gives it up. Any
    // getter stops a long read of another game first.
    bool IsLongRead(int i) const;
    void StartLongRead(int i);
    bool LongReadDone() const;
    int LongReadGame() const { return longReadGame; }
    double LongReadShare() const;
    void StopLongRead();

    // Test seam: pretends memory runs out for the index past this many games.
    void SetGameLimit(int games);
    // Test seam: the reading begun by the next loads waits after this many
    // games (0: never; less than 0: before the first) until ReleaseIndexing.
    void HoldIndexingAfter(int games) { holdAfter = games; }
    void ReleaseIndexing();
    // Test seam: a long read is one of at least this many bytes (0: kLongRead).
    void SetLongRead(unsigned long long bytes) { longReadBytes = bytes; }
    // Test seam: the next loads note restart points in compressed files at
    // least this many bytes of text apart (0: the usual spacing).
    void SetRestartSpacing(unsigned long long bytes) { restartSpacing = bytes; }
    // The first buffer size of the reader used by the next loads.
    void SetReadBufferSize(size_t bytes);
    // Test seam: the next loads fail to read past this many bytes.
    void SetReadFailure(unsigned long long bytes, int error);

    // The bytes of text a long read decompresses at the least.
    static constexpr unsigned long long kLongRead = 48ULL << 20;

private:
    void ReleaseGames();
    StoreStatus Open(const char* name, int first);
    // Starts reading the games of file on a thread, after the first
    // resumeAfter of them, and waits for the first game read, or for
    // firstGameWait.
    void StartIndexing(int resumeAfter);
    GameText* Game(int i);
    unsigned long long LongReadBytes() const { return longReadBytes ? longReadBytes : kLongRead; }

    std::shared_ptr<StoreFile> file;
    std::thread indexer;
    std::string filename;
    int gameLimit;
    unsigned long long restartSpacing = 0;
    int holdAfter = 0;
    int firstGameWait = -1;
    unsigned long long longReadBytes = 0;
    size_t readBufferSize;
    unsigned long long failAfter;
    int failError;

    // The window's thread only: the game its getters hand out, the
    // cursor they read it with, and the converted forms.
    GameText shown;
    GameText previous;  // the game shown before, still valid
    std::unique_ptr<GameCursor> windowCursor;
    ReadStatus lastRead;
    std::vector<char> readbuf;
    std::vector<char> headerbuf;
    GameText tagScratch;
    // A long read: its thread, the game it reads, into spare.
    std::thread longRead;
    int longReadGame;
    std::atomic<bool> longReadStop;
    std::atomic<bool> longReadEnded;
    GameText spare;
    ReadStatus longReadStatus;
};
