#include "pgn/decompress.h"
#include "pgn/descriptors.h"

#include <bzlib.h>
#include <fcntl.h>
#include <lzma.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

const char* NameOf(Compression c) {
    switch (c) {
    case Compression::None: return "plain";
    case Compression::Gzip: return "gzip";
    case Compression::Zstd: return "zstd";
    case Compression::Bzip2: return "bzip2";
    case Compression::Xz: return "xz";
    }
    return "plain";
}

namespace {

bool Starts(const unsigned char* p, size_t n, const char* magic, size_t m) {
    return n >= m && std::memcmp(p, magic, m) == 0;
}

// Compressed input is taken from the file this much at a time.
constexpr size_t kInputSize = size_t{256} << 10;
// Chunks of text decompressed ahead of the reader.
constexpr size_t kChunkCount = 4;

enum class Step {
    Going,
    NeedMore,   // more bytes at once than [in, inEnd) holds are needed to go on
    StreamEnd,  // from Decode: the stream is whole, in just behind it
    Done,
    Failed,
};

// The most bytes CompressionOf needs to tell a format.
constexpr size_t kMagicBytes = 10;

// One format's decoder: takes input from [in, inEnd) and writes text to
// [out, outEnd), moving both on. Streams joined one after the other read
// as one text, and zero bytes behind a stream are padding, as gzip has
// it. Done only once the input has ended (ended) behind a whole stream;
// NeedMore, never once it has ended, for the bytes behind in to be read
// in behind it; Failed with message set.
class Decoder {
public:
    explicit Decoder(Compression c) : format(c) {}
    virtual ~Decoder() = default;
    Step Run(const char*& in, const char* inEnd, char*& out, char* outEnd, bool ended);
    std::string message;
    // Set when the failure is in bytes behind a whole stream that start no
    // stream of the format, so the text handed over is whole.
    bool wholeBeforeFailure = false;

protected:
    // Within one stream; StreamEnd once it is whole.
    virtual Step Decode(const char*& in, const char* inEnd, char*& out, char* outEnd, bool ended) = 0;
    // Makes ready for the next stream; false when memory runs out.
    virtual bool Restart() = 0;
    Step Fail(const char* what) {
        message = std::string("corrupt ") + NameOf(format) + " data";
        if (what && *what) message += std::string(": ") + what;
        return Step::Failed;
    }
    Step NoMemory() {
        message = std::string("not enough memory to decompress ") + NameOf(format) + " data";
        return Step::Failed;
    }
    const Compression format;

private:
    bool between = false;
    unsigned long long taken = 0;  // input bytes, for where other data starts
};

Step Decoder::Run(const char*& in, const char* inEnd, char*& out, char* outEnd, bool ended) {
    const char* const from = in;
    Step step = Step::Going;
    if (between) {
        while (in < inEnd && *in == 0) ++in;
        size_t left = static_cast<size_t>(inEnd - in);
        if (left == 0) {
            step = ended ? Step::Done : Step::Going;
        } else if (left < kMagicBytes && !ended) {
            step = Step::NeedMore;
        } else if (CompressionOf(reinterpret_cast<const unsigned char*>(in), std::min(left, kMagicBytes)) != format) {
            wholeBeforeFailure = true;
            message = std::string("not ") + NameOf(format) + " data at offset " +
                      std::to_string(taken + static_cast<unsigned long long>(in - from)) + ", after a complete " +
                      NameOf(format) + " stream";
            step = Step::Failed;
        } else if (!Restart()) {
            step = NoMemory();
        } else {
            between = false;
        }
    }
    if (step == Step::Going && !between) {
        step = Decode(in, inEnd, out, outEnd, ended);
        if (step == Step::StreamEnd) {
            between = true;
            step = Step::Going;
        }
    }
    taken += static_cast<unsigned long long>(in - from);
    return step;
}

class GzipDecoder : public Decoder {
public:
    GzipDecoder() : Decoder(Compression::Gzip) { ready = inflateInit2(&z, 15 + 16) == Z_OK; }
    ~GzipDecoder() override {
        if (ready) inflateEnd(&z);
    }

private:
    Step Decode(const char*& in, const char* inEnd, char*& out, char* outEnd, bool) override {
        if (!ready) return NoMemory();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        z.avail_in = static_cast<uInt>(inEnd - in);
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = static_cast<uInt>(outEnd - out);
        int r = inflate(&z, Z_NO_FLUSH);
        in = reinterpret_cast<const char*>(z.next_in);
        out = reinterpret_cast<char*>(z.next_out);
        switch (r) {
        case Z_STREAM_END: return Step::StreamEnd;
        case Z_OK:
        case Z_BUF_ERROR: return Step::Going;  // no progress now: the caller sees a cut stream
        case Z_MEM_ERROR: return NoMemory();
        default: return Fail(z.msg);
        }
    }
    bool Restart() override { return inflateReset(&z) == Z_OK; }

    z_stream z{};
    bool ready = false;
};

}  // namespace

bool ZstdWindowOf(const unsigned char* p, size_t n, unsigned long long& window) {
    window = 0;
    if ((p[0] & 0xF0) == 0x50) return true;
    if (n < 6) return false;
    const unsigned descriptor = p[4];
    if ((descriptor & 0x20) == 0) {
        // Exponent and mantissa: a power of two and eighths of it.
        window = 1ULL << (10 + (p[5] >> 3));
        window += window / 8 * (p[5] & 7);
        return true;
    }
    // A single segment's window is the whole content, whose size follows
    // the dictionary number.
    static const size_t kDictionaryBytes[4] = {0, 1, 2, 4};
    static const size_t kSizeBytes[4] = {1, 2, 4, 8};
    const size_t at = 5 + kDictionaryBytes[descriptor & 3];
    const size_t bytes = kSizeBytes[descriptor >> 6];
    if (n < at + bytes) return false;
    for (size_t k = bytes; k-- > 0;) window = window << 8 | p[at + k];
    if (bytes == 2) window += 256;
    return true;
}

size_t ZstdWindowLimit() { return std::min(PhysicalMemory() / 4, size_t{1} << 31); }

namespace {

class ZstdDecoder : public Decoder {
public:
    // The library stops at 128 MB by default; frames made with --long ask
    // for up to 2 GB, which are allowed up to a quarter of the machine's
    // memory, checked here against each frame's header.
    ZstdDecoder() : Decoder(Compression::Zstd), d(ZSTD_createDCtx()) {
        limit = ZstdWindowLimit();
        ZSTD_bounds most = ZSTD_dParam_getBounds(ZSTD_d_windowLogMax);
        if (d && ZSTD_isError(ZSTD_DCtx_setParameter(d, ZSTD_d_windowLogMax, most.upperBound))) {
            ZSTD_freeDCtx(d);
            d = nullptr;
        }
    }
    ~ZstdDecoder() override { ZSTD_freeDCtx(d); }

private:
    Step Decode(const char*& in, const char* inEnd, char*& out, char* outEnd, bool ended) override {
        if (!d) return NoMemory();
        if (atFrameStart && in < inEnd) {
            unsigned long long window = 0;
            if (!ZstdWindowOf(reinterpret_cast<const unsigned char*>(in), static_cast<size_t>(inEnd - in), window)) {
                if (!ended) return Step::NeedMore;
            } else if (window > limit) {
                constexpr unsigned long long kMB = 1ULL << 20;
                message = "zstd window of " + std::to_string((window + kMB - 1) / kMB) + " MB is over the limit of " +
                          std::to_string(limit / kMB) + " MB";
                return Step::Failed;
            }
            atFrameStart = false;
        }
        ZSTD_inBuffer ib{in, static_cast<size_t>(inEnd - in), 0};
        ZSTD_outBuffer ob{out, static_cast<size_t>(outEnd - out), 0};
        size_t r = ZSTD_decompressStream(d, &ob, &ib);
        if (ZSTD_isError(r)) {
            if (ZSTD_getErrorCode(r) == ZSTD_error_memory_allocation) return NoMemory();
            return Fail(ZSTD_getErrorName(r));
        }
        in += ib.pos;
        out += ob.pos;
        // Zero once a frame, skippable ones too, is whole and all of it
        // written out; the library stops there.
        if (r != 0) return Step::Going;
        atFrameStart = true;
        return Step::StreamEnd;
    }
    bool Restart() override { return true; }

    ZSTD_DCtx* d;
    size_t limit;
    bool atFrameStart = true;
};

class Bzip2Decoder : public Decoder {
public:
    Bzip2Decoder() : Decoder(Compression::Bzip2) { ready = BZ2_bzDecompressInit(&s, 0, 0) == BZ_OK; }
    ~Bzip2Decoder() override {
        if (ready) BZ2_bzDecompressEnd(&s);
    }

private:
    Step Decode(const char*& in, const char* inEnd, char*& out, char* outEnd, bool) override {
        if (!ready) return NoMemory();
        s.next_in = const_cast<char*>(in);
        s.avail_in = static_cast<unsigned>(inEnd - in);
        s.next_out = out;
        s.avail_out = static_cast<unsigned>(outEnd - out);
        int r = BZ2_bzDecompress(&s);
        in = s.next_in;
        out = s.next_out;
        switch (r) {
        case BZ_STREAM_END: return Step::StreamEnd;
        case BZ_OK: return Step::Going;
        case BZ_MEM_ERROR: return NoMemory();
        case BZ_DATA_ERROR_MAGIC: return Fail("not a bzip2 stream");
        default: return Fail(nullptr);
        }
    }
    // Parallel compressors write one stream after another.
    bool Restart() override {
        if (ready) BZ2_bzDecompressEnd(&s);
        s = bz_stream{};
        ready = BZ2_bzDecompressInit(&s, 0, 0) == BZ_OK;
        return ready;
    }

    bz_stream s{};
    bool ready = false;
};

class XzDecoder : public Decoder {
public:
    XzDecoder() : Decoder(Compression::Xz) { ready = Restart(); }
    ~XzDecoder() override { lzma_end(&s); }

private:
    Step Decode(const char*& in, const char* inEnd, char*& out, char* outEnd, bool ended) override {
        if (!ready) return NoMemory();
        s.next_in = reinterpret_cast<const uint8_t*>(in);
        s.avail_in = static_cast<size_t>(inEnd - in);
        s.next_out = reinterpret_cast<uint8_t*>(out);
        s.avail_out = static_cast<size_t>(outEnd - out);
        lzma_ret r = lzma_code(&s, ended ? LZMA_FINISH : LZMA_RUN);
        in = reinterpret_cast<const char*>(s.next_in);
        out = reinterpret_cast<char*>(s.next_out);
        switch (r) {
        case LZMA_STREAM_END: return Step::StreamEnd;
        case LZMA_OK:
        case LZMA_BUF_ERROR: return Step::Going;
        case LZMA_MEM_ERROR:
        case LZMA_MEMLIMIT_ERROR: return NoMemory();
        case LZMA_FORMAT_ERROR: return Fail("not an xz stream");
        case LZMA_OPTIONS_ERROR: return Fail("unsupported options");
        default: return Fail(nullptr);
        }
    }
    // One stream at a time: the padding between streams, and behind the
    // last, is skipped as for every format. xz -9 needs 65 MB; a header
    // cannot ask for more than this.
    bool Restart() override {
        ready = lzma_stream_decoder(&s, uint64_t{1} << 30, 0) == LZMA_OK;
        return ready;
    }

    lzma_stream s = LZMA_STREAM_INIT;
    bool ready = false;
};

Decoder* MakeDecoder(Compression c) {
    switch (c) {
    case Compression::None: return nullptr;
    case Compression::Gzip: return new (std::nothrow) GzipDecoder;
    case Compression::Zstd: return new (std::nothrow) ZstdDecoder;
    case Compression::Bzip2: return new (std::nothrow) Bzip2Decoder;
    case Compression::Xz: return new (std::nothrow) XzDecoder;
    }
    return nullptr;
}

}  // namespace

size_t PhysicalMemory() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return static_cast<size_t>(-1);
    unsigned long long bytes = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
    return bytes < static_cast<size_t>(-1) ? static_cast<size_t>(bytes) : static_cast<size_t>(-1);
}

Compression CompressionOf(const unsigned char* p, size_t n) {
    // A method byte of 8 (deflate) is all gzip has ever written.
    if (Starts(p, n, "\x1F\x8B\x08", 3)) return Compression::Gzip;
    if (Starts(p, n, "\x28\xB5\x2F\xFD", 4)) return Compression::Zstd;
    // A skippable frame (magic 0x184D2A50 to 0x184D2A5F), as pzstd opens
    // its files with, is zstd too: the library skips it.
    if (n >= 4 && (p[0] & 0xF0) == 0x50 && Starts(p + 1, n - 1, "\x2A\x4D\x18", 3)) return Compression::Zstd;
    if (Starts(p, n,
               "\xFD"
               "7zXZ\0",
               6))
        return Compression::Xz;
    // "BZh" and a block size could open a text; the magic of the first
    // block, or of the end of an empty stream, behind them could not.
    if (n >= 10 && Starts(p, n, "BZh", 3) && p[3] >= '1' && p[3] <= '9' &&
        (std::memcmp(p + 4, "\x31\x41\x59\x26\x53\x59", 6) == 0 ||
         std::memcmp(p + 4, "\x17\x72\x45\x38\x50\x90", 6) == 0))
        return Compression::Bzip2;
    return Compression::None;
}

struct DecompressingInput::Chunk {
    std::unique_ptr<char[]> data;
    size_t size = 0;
};

DecompressingInput::DecompressingInput()
    : fd(-1),
      format(Compression::None),
      head{},
      headLength(0),
      headUsed(0),
      taken(0),
      filled(0),
      fillAt(0),
      readAt(0),
      readFrom(0),
      stopping(false),
      finished(false),
      failure(0),
      wholeBeforeFailure(false) {}

DecompressingInput::~DecompressingInput() { Stop(); }

bool DecompressingInput::Start(int f) {
    Stop();
    fd = f;
    format = Compression::None;
    headLength = headUsed = 0;
    taken.store(0, std::memory_order_relaxed);
    failure = 0;
    message.clear();
    wholeBeforeFailure = false;
    // Ten bytes tell every format apart; a shorter file is plain text. A
    // read error here is met by the first Read, as any later one would be.
    headLength = ReadFull(fd, head, 10, failure);
    taken.store(headLength, std::memory_order_relaxed);
    format = CompressionOf(head, headLength);
    if (format == Compression::None) return true;

    if (!chunks) {
        chunks.reset(new (std::nothrow) Chunk[kChunkCount]);
        for (size_t k = 0; chunks && k < kChunkCount; ++k) {
            chunks[k].data.reset(new (std::nothrow) char[kChunkSize]);
            if (!chunks[k].data) chunks.reset();
        }
        if (!chunks) {
            errno = ENOMEM;
            return false;
        }
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    wake[0].Reset(ends[0]);
    wake[1].Reset(ends[1]);
    filled = fillAt = readAt = readFrom = 0;
    stopping = finished = false;
    try {
        producer = std::thread(&DecompressingInput::Produce, this);
    } catch (const std::exception&) {
        wake[0].Close();
        wake[1].Close();
        errno = EAGAIN;
        return false;
    }
    return true;
}

void DecompressingInput::Stop() {
    if (producer.joinable()) {
        {
            std::lock_guard<std::mutex> l(lock);
            stopping = true;
        }
        changed.notify_all();
        char c = 0;
        // The pipe has room: nothing else is ever written to it.
        [[maybe_unused]] ssize_t w = ::write(wake[1].Get(), &c, 1);
        producer.join();
    }
    for (Descriptor& w : wake) w.Close();
    fd = -1;
}

// Waits for the file or for Stop, whichever comes first, so that a pipe
// that stays quiet cannot hold the thread.
ssize_t DecompressingInput::ReadRaw(char* p, size_t n) {
    for (;;) {
        pollfd f[2] = {{fd, POLLIN, 0}, {wake[0].Get(), POLLIN, 0}};
        if (::poll(f, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (f[1].revents) {
            errno = ECANCELED;
            return -1;
        }
        ssize_t r = ::read(fd, p, n);
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r > 0) taken.fetch_add(static_cast<unsigned long long>(r), std::memory_order_relaxed);
        return r;
    }
}

// Hands a filled chunk to Read; false once Stop has been asked for.
bool DecompressingInput::Hand(Chunk* chunk) {
    std::unique_lock<std::mutex> l(lock);
    if (chunk->size > 0) {
        ++filled;
        fillAt = (fillAt + 1) % kChunkCount;
        changed.notify_all();
    }
    return !stopping;
}

void DecompressingInput::Produce() {
    std::unique_ptr<Decoder> decoder(MakeDecoder(format));
    std::vector<char> input;
    int error = 0;
    std::string words;
    bool whole = false;
    try {
        input.resize(kInputSize);
    } catch (const std::exception&) {
        decoder.reset();
    }
    const char* in = nullptr;
    const char* inEnd = nullptr;
    if (decoder) {
        // The bytes read to tell the format are the first of the stream.
        std::memcpy(input.data(), head, headLength);
        in = input.data();
        inEnd = in + headLength;
    } else {
        error = EBADMSG;
        words = std::string("not enough memory to decompress ") + NameOf(format) + " data";
    }
    bool ended = false;
    bool done = false;
    int stalls = 0;
    while (error == 0 && !done) {
        Chunk* chunk = nullptr;
        {
            std::unique_lock<std::mutex> l(lock);
            changed.wait(l, [&] { return stopping || filled < kChunkCount; });
            if (stopping) return;
            chunk = &chunks[fillAt];
        }
        char* out = chunk->data.get();
        char* const outEnd = out + kChunkSize;
        Step step = Step::Going;
        while (out < outEnd && error == 0 && !done) {
            if ((in == inEnd || step == Step::NeedMore) && !ended) {
                // The bytes not yet taken move to the front, the new ones behind them.
                size_t kept = static_cast<size_t>(inEnd - in);
                std::memmove(input.data(), in, kept);
                ssize_t n = ReadRaw(input.data() + kept, input.size() - kept);
                if (n < 0) {
                    if (errno == ECANCELED) return;
                    error = errno;
                    words = std::strerror(error);
                    break;
                }
                in = input.data();
                inEnd = in + kept + n;
                ended = n == 0;
            }
            const char* inWas = in;
            char* outWas = out;
            step = decoder->Run(in, inEnd, out, outEnd, ended);
            if (step == Step::Failed) {
                error = EBADMSG;
                words = decoder->message;
                whole = decoder->wholeBeforeFailure;
            } else if (step == Step::Done) {
                done = true;
            } else if (ended && in == inWas && out == outWas && ++stalls > 2) {
                // The file has ended inside a stream.
                error = EBADMSG;
                words = std::string("truncated ") + NameOf(format) + " data";
            } else if (in != inWas || out != outWas) {
                stalls = 0;
            }
        }
        chunk->size = static_cast<size_t>(out - chunk->data.get());
        if (!Hand(chunk)) return;
    }
    std::lock_guard<std::mutex> l(lock);
    failure = error;
    message = words;
    wholeBeforeFailure = whole;
    finished = true;
    changed.notify_all();
}

ssize_t DecompressingInput::Read(char* p, size_t n) {
    if (n == 0) return 0;
    if (format == Compression::None) {
        if (headUsed < headLength) {
            size_t k = std::min(n, headLength - headUsed);
            std::memcpy(p, head + headUsed, k);
            headUsed += k;
            return static_cast<ssize_t>(k);
        }
        if (failure != 0) {
            errno = failure;
            return -1;
        }
        for (;;) {
            ssize_t r = ::read(fd, p, n);
            if (r < 0 && errno == EINTR) continue;
            if (r > 0) taken.fetch_add(static_cast<unsigned long long>(r), std::memory_order_relaxed);
            return r;
        }
    }
    std::unique_lock<std::mutex> l(lock);
    changed.wait(l, [&] { return filled > 0 || finished; });
    if (filled == 0) {
        if (failure == 0) return 0;
        errno = failure;
        return -1;
    }
    Chunk& c = chunks[readAt];
    // The chunk is Read's alone until it is given back.
    l.unlock();
    size_t k = std::min(n, c.size - readFrom);
    std::memcpy(p, c.data.get() + readFrom, k);
    readFrom += k;
    if (readFrom == c.size) {
        l.lock();
        readFrom = 0;
        readAt = (readAt + 1) % kChunkCount;
        --filled;
        changed.notify_all();
    }
    return static_cast<ssize_t>(k);
}

unsigned long long DecompressingInput::SeekPlain(unsigned long long n) {
    struct stat st;
    if (format != Compression::None || failure != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    const size_t fromHead = static_cast<size_t>(std::min<unsigned long long>(n, headLength - headUsed));
    headUsed += fromHead;
    // Past the end is no error: the reads there find the end.
    const unsigned long long rest = n - fromHead;
    if (rest > 0 &&
        (rest > static_cast<unsigned long long>(INT64_MAX) || ::lseek(fd, static_cast<off_t>(rest), SEEK_CUR) < 0))
        return fromHead;
    taken.fetch_add(rest, std::memory_order_relaxed);
    return n;
}
