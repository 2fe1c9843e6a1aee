// The bytes of a file as the reader takes them: plain, or decompressed
// from gzip, zstd, bzip2 or xz, told apart by the file's first bytes and
// never by its name. No Qt.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "pgn/descriptors.h"

enum class Compression { None, Gzip, Zstd, Bzip2, Xz };

// What the first bytes of a file say it holds; n is how many there are
// (ten are enough to tell).
Compression CompressionOf(const unsigned char* p, size_t n);
// The format's name in messages: "gzip", "zstd", ...; "plain" for None.
const char* NameOf(Compression c);

// The machine's memory in bytes; the largest size_t when it cannot be told.
size_t PhysicalMemory();

// The window a zstd frame header at p declares (RFC 8878), 0 for a
// skippable frame; false while the n bytes there are too few to tell.
bool ZstdWindowOf(const unsigned char* p, size_t n, unsigned long long& window);
// The largest zstd window decoded: frames made with --long ask for up to
// 2 GB, allowed up to a quarter of the machine's memory.
size_t ZstdWindowLimit();

// Reads one descriptor. A compressed stream is decompressed on a thread of
// its own, a few chunks ahead of the caller, so the checking does not wait
// for it; a plain file is read straight into the caller's buffer. Streams
// joined one after the other (cat a.gz b.gz) read as one text, and zero
// bytes padding a stream's end are skipped.
class DecompressingInput {
public:
    DecompressingInput();
    ~DecompressingInput();
    DecompressingInput(const DecompressingInput&) = delete;
    DecompressingInput& operator=(const DecompressingInput&) = delete;

    // Starts on fd, which stays open: reads its first bytes to tell what
    // it holds. False, errno set, when memory or threads run out; a read
    // error is met by the first Read.
    bool Start(int fd);
    // Up to n bytes of the text; 0 at its end; -1 with errno set at a read
    // error, or with EBADMSG for damaged or cut compressed data, other data
    // behind a stream, or a zstd window past the limit, which Message()
    // describes.
    ssize_t Read(char* p, size_t n);
    // Stops the thread, if any; Start may follow.
    void Stop();
    // Of a plain file that can be sought: passes over up to n bytes without
    // reading them, those read to tell the format first, and returns how
    // many. 0 for any other input, which is read to pass over it.
    unsigned long long SeekPlain(unsigned long long n);

    Compression Format() const { return format; }
    // The file's bytes taken so far, compressed or not: for progress.
    unsigned long long BytesTaken() const { return taken.load(std::memory_order_relaxed); }
    // What is wrong with damaged compressed data ("corrupt zstd data: ...").
    const char* Message() const { return message.c_str(); }
    // After a failed Read: whether the failure is in bytes behind a complete
    // stream that start no stream of the format (gzip then zstd data, or
    // garbage), so that the text handed over ends whole.
    bool WholeBeforeFailure() const { return wholeBeforeFailure; }

    // Bytes of decompressed text handed over at a time.
    static constexpr size_t kChunkSize = size_t{1} << 20;

private:
    struct Chunk;
    void Produce();
    bool Hand(Chunk* chunk);
    ssize_t ReadRaw(char* p, size_t n);

    int fd;
    Compression format;
    // The first bytes, read to tell the format, come back first when plain.
    unsigned char head[16];
    size_t headLength;
    size_t headUsed;
    std::atomic<unsigned long long> taken;

    // Chunks go round between the thread (which fills them) and Read (which
    // empties them); a bounded number, so memory stays flat.
    std::mutex lock;
    std::condition_variable changed;
    std::unique_ptr<Chunk[]> chunks;
    size_t filled;    // chunks the thread has handed over and Read not yet emptied
    size_t fillAt;    // the next chunk the thread fills
    size_t readAt;    // the chunk Read empties
    size_t readFrom;  // how far into it
    bool stopping;
    bool finished;  // the thread has handed over its last chunk
    int failure;    // errno of a read error, EBADMSG for damaged data, 0 if none
    std::string message;
    bool wholeBeforeFailure;
    Descriptor wake[2];  // a pipe written to by Stop, so a thread waiting on a pipe sees it
    std::thread producer;
};
