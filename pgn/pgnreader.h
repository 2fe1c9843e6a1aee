// Splits a PGN file into games: the one place that knows the game boundaries.
// No Qt; POSIX read() in large chunks.
#pragma once

#include <cstddef>
#include <vector>

#include "pgn/decompress.h"
#include "pgn/textmode.h"

// The states of a game's tag header: where a tag opens and closes and where
// the movetext starts. One rule for the reader's game split and the
// store's converted header.
enum class TagState : unsigned char { Before, Tag, Quote, QuoteEscape };

enum class TagStop : unsigned char {
    End,       // every byte was taken; the state says where the scan stands
    Movetext,  // at the first byte of the movetext
    Bracket,   // at a "[" that opens a tag or a "]" that closes one, when asked for
    // At the "%" that starts an escape line, which is no game data: the
    // caller skips it to its line end and goes on in the same state.
    EscapeLine,
};

// Runs the header states from state through [p, e) and stops as TagStop
// says, with p at the byte it stopped at. After a Bracket stop the state
// is the one behind the bracket and the scan goes on from p + 1. text is
// where the text starts, a line start; the bytes from there are readable.
template <bool kStopAtBrackets>
TagStop ScanTags(const char*& p, const char* e, TagState& state, const char* text);

// A tag's value: the bytes between the quote after its name and the last
// quote of its line, escapes as written (empty when it has no closing
// quote); text is null for a tag the header does not have.
struct TagValue {
    const char* text;
    size_t length;
};

// The values of the first tags named names[0] to names[count - 1] (exactly,
// case and all; count at most 32) in the length bytes of a game's header at
// header, found by the header states.
void FindTagValues(const char* header, size_t length, const char* const* names, int count, TagValue* values);

// Where a game likely starts, for a caller that cuts a text into pieces to
// read apart: the first "[" in [from, end) of p that starts a line (after
// an LF) and whose last line with text before it does not start with "[",
// so that it opens a header rather than stands inside one; end when there
// is none. from is at least 1. A guess, which the piece before it settles:
// the cut is a game start exactly when that piece, read on its own, did
// not end inside a tag header (EndedInHeader) and held no Ctrl-Z.
size_t LikelyGameStart(const char* p, size_t from, size_t end);

// The first likely game start in the file fd at or after from and before
// limit, found with pread a window at a time (window's size), each with
// up to 4 KB behind it for the line before. False when there is none, or
// the file ends first.
bool FindCut(int fd, unsigned long long from, unsigned long long limit, std::vector<char>& window,
             unsigned long long& cut);
// The bytes of an input that is neither a descriptor nor one block of
// memory: the store's file read piece by piece, or decompressed from a
// restart point.
class ReaderSource {
public:
    virtual ~ReaderSource() = default;
    // Up to n bytes as read() gives them: 0 at the end, -1 with errno set
    // at an error.
    virtual ssize_t Read(char* p, size_t n) = 0;
};

// Reads PGN games one at a time with the store's game boundaries.
// A gzip, zstd, bzip2 or xz file is read as the text it holds. The input is
// read in text mode (a Ctrl-Z ends it, a carriage return is a
// line end), a NUL byte reads as a blank, and a UTF-8 byte order mark at
// the very start is skipped. A line that starts with "%" outside a brace
// comment is an escape line: it is no game data and is dropped up to its
// line end. A game ends before a "[" met in its movetext, except inside a
// brace comment, where only a "[" at the start of a line ends it. A tag
// ends at its "]" or at the line end; a "]" inside a quoted tag value does
// not end the tag.
class PgnReader {
public:
    // The buffer starts at bufferSize bytes and grows to hold the biggest
    // game, up to the game limit; input is read a quarter of bufferSize to
    // bufferSize at a time. A game longer than the limit, or one that does
    // not fit in memory, ends the input with the error ENOMEM.
    explicit PgnReader(size_t bufferSize = kDefaultBufferSize);
    ~PgnReader();
    PgnReader(const PgnReader&) = delete;
    PgnReader& operator=(const PgnReader&) = delete;

    bool Open(const char* path);  // false on failure, errno kept (ENOENT, EISDIR, ...)
    bool OpenFd(int fd);          // e.g. 0 for standard input; the fd is not closed by Close()
    // Reads the size bytes at data as a whole plain file; they must stay
    // put until Close and are not written to.
    bool OpenMemory(const char* data, size_t size);
    // Reads the length bytes of the plain file fd at offset as a whole
    // file, straight from the file (pread), which stays open.
    bool OpenRange(int fd, unsigned long long offset, unsigned long long length);
    // With OpenRange: whether the file ended before the range did.
    bool RangeCutShort() const { return rangeShort; }
    // Reads the bytes source gives (taken as they come, not decompressed),
    // which are a file's text from offset on: a byte order mark is looked
    // for only at offset 0. The source must outlive the reading.
    bool OpenSource(ReaderSource& source, unsigned long long offset);
    // With OpenSource: where the game NextGame gave last starts in the
    // file's text as it comes (decompressed, before text mode), and where
    // it ends, which is where the next game starts or the text ends (at
    // the Ctrl-Z that ends it). Read from start to end alone, those bytes
    // give this game and no other.
    unsigned long long GameStart() const { return gameStart; }
    unsigned long long GameEnd() const { return gameEnd; }
    // For a caller that cuts the games elsewhere: up to n bytes of the
    // input's text as it comes (decompressed, not yet in text mode), as
    // the reader would take them; 0 at its end, -1 with errno at an error.
    ssize_t ReadRaw(char* p, size_t n);
    // After ReadRaw: goes on reading games from a game start, first the n
    // bytes at p (copied), the input's start when fileStart is set, then
    // the rest of the input; readError, when not 0, is met between.
    // Past the input's start, the text is read from a game start: no byte
    // order mark is looked for, and an empty rest is no game at all.
    bool ResumeAt(const char* p, size_t n, bool fileStart, int readError);
    // Before the first game: passes over the first n bytes of the input's
    // text (decompressed, not yet in text mode), so that games are read from
    // there, a game start, as after ResumeAt past the start. A plain file is
    // sought where it can be. Past the input's end, there is no game; a
    // read error on the way is met by the first NextGame.
    void Skip(unsigned long long n);
    void Close();
    // Reads the next game. The first call yields a game (an empty file yields one empty game) unless
    // the input cannot be read; returns false when no game is left, or at a read error, which drops
    // the game it cut short (an error in bytes behind a complete compressed stream cuts none: Error()
    // is set with the last game). text is NUL-terminated and valid until the next call.
    bool NextGame(char*& text, size_t& length);
    // The same, with where the movetext starts (length when it has none).
    bool NextGame(char*& text, size_t& length, size_t& movetext);
    unsigned long long BytesRead() const;  // bytes consumed from the file so far (for progress)
    int Error() const;                     // errno of a read error, 0 if none
    // What the read error was, in words: the system's, or what is wrong
    // with damaged compressed data ("corrupt zstd data: ...").
    const char* ErrorText() const;
    Compression Format() const { return input.Format(); }
    // Once the last game is read: true when a Ctrl-Z ended the input and
    // bytes other than blanks and Ctrl-Z follow it, as when two DOS files
    // were joined; offset is where it stands and after how many bytes
    // follow. Reads the rest of the input to count them.
    bool CutAtCtrlZ(unsigned long long& offset, unsigned long long& after);
    // Once the last game is read: whether the input ended inside a tag
    // header. When it did not, and its last byte is a line feed, a "[" put
    // behind it would start a new game.
    bool EndedInHeader() const { return phase == HEADER; }
    // Whether a Ctrl-Z ended the input.
    bool EndedAtCtrlZ() const { return textMode.Ended(); }

    // The most bytes a game's text may have; DefaultGameLimit() until set.
    // The buffer grows to little more than that.
    void SetGameLimit(size_t bytes);
    // 1 GiB, or a quarter of the machine's memory when that is less: the
    // replay takes two to three times a game's size, and one process per
    // core must not take the machine down with one huge game each.
    static size_t DefaultGameLimit();
    // Test seam: reads fail with error once this many bytes are read.
    void SetReadFailure(unsigned long long bytes, int error);

    static constexpr size_t kDefaultBufferSize = size_t{1} << 20;

private:
    enum Phase { HEADER, MOVETEXT, IN_BRACE };

    bool Scan();
    bool Fill();
    bool SkipEscapeLine(const char*& p, const char* e);
    bool Allocate();
    void Begin();
    void ClearScan();
    ssize_t ReadInput(char* p, size_t n);
    size_t CloseGame(size_t stop);
    unsigned long long SourceOffsetOf(size_t at);

    int fd;
    bool ownsFd;
    bool eof;
    bool done;
    bool restoreBracket;
    bool escaping;     // inside an escape line that runs past the bytes held
    bool atFileStart;  // no byte read yet, so a byte order mark may come
    bool emptyIsGame;  // an input with no text yields one empty game
    Phase phase;
    TagState tags;  // while in the header
    char* buf;
    size_t cap;
    size_t initialCap;
    size_t minRead;     // never read less at once, so a big game costs few copies
    size_t gameLimit;   // the longest game text handed out
    size_t largest;     // the buffer grows no further
    size_t begin;       // first byte of the game being read
    size_t scan;        // where the boundary search resumes
    size_t end;         // end of the bytes held
    size_t movetextAt;  // from begin, where the scan entered the movetext; kNone before
    // The escape lines met so far are dropped from the game: its text is
    // [begin, begin + gapAt) and then [begin + gapEnd, scan).
    size_t gapAt;
    size_t gapEnd;
    unsigned long long bytesRead;  // of text, after decompression
    int error;
    int lateError;  // met behind whole text: the error once the last game is out
    unsigned long long failAfter;
    int failError;
    TextModeInput textMode;
    DecompressingInput input;
    const char* memory;  // with OpenMemory, the bytes not yet read
    size_t memoryLeft;
    int rangeFd;  // with OpenRange, where the bytes not yet read stand
    unsigned long long rangeAt;
    unsigned long long rangeLeft;
    bool rangeShort;
    // With OpenSource: the source, where it starts in its file, and the
    // bytes text mode dropped that SourceOffsetOf has not passed yet.
    ReaderSource* source;
    unsigned long long sourceOffset;
    std::vector<unsigned long long> drops;
    size_t dropsPassed;
    unsigned long long dropsBefore;
    unsigned long long gameStart;
    unsigned long long gameEnd;
    // With ResumeAt: the bytes to read before the rest of the input, and
    // the error met in between.
    std::vector<char> prefix;
    size_t prefixUsed;
    int pendingError;
};
