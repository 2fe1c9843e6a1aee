// The text a file holds, plain or decompressed from gzip, zstd, bzip2 or
// xz (told by its first bytes, as the reader tells them), read from any
// offset. A compressed file is decompressed from the nearest restart point
// before that offset: a place where a decoder can start afresh, which the
// first read through the file notes as it goes. No Qt.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pgn/decompress.h"
#include "pgn/pgnreader.h"

// Where decoding can start afresh. text is the offset in the text; the
// rest says where and how in the file, by format:
// - gzip: at file byte in, with bits (0 to 7) of the byte before it still
//   to come, and the 32 KB of text before as the dictionary; or, with
//   member set, at the header of a gzip member.
// - zstd: the frame that starts at byte in.
// - bzip2: the block whose magic starts at bit in of the file; it ends
//   at bit end, where the next block's magic or its stream's end stands;
//   level is its stream's block size digit.
// - xz: the block whose header starts at byte in, of check type bits.
struct RestartPoint {
    unsigned long long text = 0;
    unsigned long long in = 0;
    unsigned long long end = 0;
    unsigned char bits = 0;
    unsigned char level = 0;
    bool member = false;
    std::shared_ptr<const std::vector<unsigned char>> window;
};

// What is known of a file's text: its format, and the restart points.
// Shared by every cursor on the file; the one cursor that reads the file
// first adds the points as it goes, while others read at once.
class TextMap {
public:
    // Opens path for reading, a regular file or a character device; null,
    // errno set (ENOENT, EISDIR, ENXIO for a FIFO, ...), when it cannot be. Reads the first bytes to tell the format, and for xz
    // the index at the file's end, which lists every block.
    static std::shared_ptr<TextMap> Open(const char* path);
    ~TextMap();
    TextMap(const TextMap&) = delete;
    TextMap& operator=(const TextMap&) = delete;

    Compression Format() const { return format; }
    unsigned long long FileSize() const { return fileSize.load(std::memory_order_relaxed); }
    // Whether a jump into the text costs only the way from a restart point
    // near it: true for a plain file, and for a compressed one once it
    // has a restart point after its start.
    bool HasRestartPoints() const;
    // The text offset of the nearest restart point at or before offset (0
    // when there is none but the start).
    unsigned long long RestartBefore(unsigned long long offset) const;
    // Bytes of the file the text read so far rests on: a file shorter than
    // this has changed under the readers.
    void RelyOn(unsigned long long bytes);
    // Whether the file is no longer the one read: shorter than the bytes
    // relied on, or written to without growing. A file that only grew is
    // the same file with more text.
    bool Changed() const;
    // Takes the file as it is now as the one read, once a caller has seen
    // that it only grew; xz's block list is read again.
    bool Refresh();

    // Test seam: the gzip and zstd restart points are noted at least this
    // many bytes of text apart.
    void SetSpacing(unsigned long long bytes) { spacing = bytes; }
    unsigned long long Spacing() const { return spacing; }
    // The restart points noted so far.
    std::vector<RestartPoint> Points() const;

    // For the cursors' decoders. The last point at or before text, or the
    // start.
    RestartPoint PointBefore(unsigned long long text) const;
    void AddPoint(RestartPoint point);
    // The point after the one whose in is given (the first for 0): the
    // next block, in bzip2 and xz.
    bool NextBlock(unsigned long long in, RestartPoint& next) const;
    int Descriptor() const { return fd; }
    // Whether xz's blocks come from its own index.
    bool XzIndexed() const { return xzIndexed; }

private:
    TextMap() = default;
    bool ReadXzIndex();

    int fd = -1;
    bool regular = true;
    Compression format = Compression::None;
    std::atomic<unsigned long long> fileSize{0};
    std::atomic<long long> mtimeSec{0};
    std::atomic<long> mtimeNsec{0};
    std::atomic<unsigned long long> reliedOn{0};
    unsigned long long spacing = 4ULL << 20;
    mutable std::mutex lock;
    std::vector<RestartPoint> points;  // ascending text; bzip2 and xz: every block
    bool xzIndexed = false;            // the blocks come from xz's own index
};

// Reads the text of a file from an offset on, as a source for the reader.
// One thread at a time; any number of cursors on one map.
class TextCursor : public ReaderSource {
public:
    // With record, the cursor is the map's first reader: it notes restart
    // points as it goes. Only one cursor of a map records.
    explicit TextCursor(std::shared_ptr<TextMap> map, bool record = false);
    ~TextCursor() override;
    TextCursor(const TextCursor&) = delete;
    TextCursor& operator=(const TextCursor&) = delete;

    // The next Read gives the text from offset on, and nothing at or past
    // end. Decodes on from where the cursor stands when that is nearer
    // than the restart point before offset.
    void Seek(unsigned long long offset, unsigned long long end = ~0ULL);
    // How much text a Seek to offset would decode before giving any.
    unsigned long long CostOf(unsigned long long offset) const;
    ssize_t Read(char* p, size_t n) override;

    // The text offset of the next byte Read gives.
    unsigned long long Position() const { return position; }
    // The file's bytes taken so far: for progress.
    unsigned long long FileBytesTaken() const { return taken.load(std::memory_order_relaxed); }
    // While a Seek's decoding goes on: how much of it is done, of how much.
    unsigned long long SkipDone() const { return skipDone.load(std::memory_order_relaxed); }
    unsigned long long SkipTotal() const { return skipTotal.load(std::memory_order_relaxed); }
    // Set to stop: Read then fails with ECANCELED.
    void SetStop(const std::atomic<bool>* flag) { stop = flag; }
    // What a failed Read met: EBADMSG for damaged or cut data (Message
    // says what), ESTALE when the file changed, or the system's errno.
    int Error() const { return error; }
    const char* Message() const { return message.c_str(); }
    // Once Read has given 0: EBADMSG when the text ended at data behind a
    // whole stream that starts no stream of the format (so the text before
    // it is whole, but the file is damaged), with what it is; else 0.
    int TrailingError() const { return trailingError; }
    const char* TrailingMessage() const { return trailingMessage.c_str(); }

    class Decoder;

private:
    ssize_t Produce(char* p, size_t n);
    bool Restart(const RestartPoint& point);
    ssize_t Fail(int e, const std::string& words);

    std::shared_ptr<TextMap> map;
    std::unique_ptr<Decoder> decoder;
    bool record;
    unsigned long long position = 0;  // of the next byte Read gives
    unsigned long long decoded = 0;   // text offset the decoder stands at
    unsigned long long target = 0;    // where Read starts giving text
    unsigned long long limit = ~0ULL;
    bool started = false;
    std::atomic<unsigned long long> taken{0};
    std::atomic<unsigned long long> skipDone{0};
    std::atomic<unsigned long long> skipTotal{0};
    const std::atomic<bool>* stop = nullptr;
    int error = 0;
    std::string message;
    int trailingError = 0;
    std::string trailingMessage;
    std::vector<char> skip;
};
