#include "pgn/seekable.h"
#include "pgn/descriptors.h"

#include <bzlib.h>
#include <fcntl.h>
#include <lzma.h>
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

namespace {

constexpr size_t kInputSize = size_t{256} << 10;
// A zlib window: the most a deflate match reaches back.
constexpr size_t kWindowSize = size_t{32} << 10;
// What CompressionOf needs to tell a format.
constexpr size_t kMagicBytes = 10;
// bzip2 marks a block's start and its stream's end with these 48 bits.
constexpr uint64_t kBlockMagic = 0x314159265359ULL;
constexpr uint64_t kEndMagic = 0x177245385090ULL;

bool PreadAll(int fd, void* p, size_t n, unsigned long long at) {
    char* q = static_cast<char*>(p);
    while (n > 0) {
        ssize_t r = ::pread(fd, q, n, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (r == 0) errno = 0;
            return false;
        }
        q += r;
        at += static_cast<unsigned long long>(r);
        n -= static_cast<size_t>(r);
    }
    return true;
}

// The file's bytes from an offset on, through a buffer, for a decoder.
class FileInput {
public:
    FileInput(const TextMap& map, std::atomic<unsigned long long>& taken) : map(map), taken(taken) {}
    void Seek(unsigned long long offset) {
        at = offset;
        next = buffer.data();
        avail = 0;
        eof = false;
    }
    // More bytes behind the ones held; false at the end of the file or at
    // an error (error set: errno, or ESTALE for a changed file).
    bool Fill() {
        if (eof) return false;
        if (buffer.empty()) {
            try {
                buffer.resize(kInputSize);
            } catch (const std::bad_alloc&) {
                error = ENOMEM;
                return false;
            }
        }
        if (avail > 0) std::memmove(buffer.data(), next, avail);
        next = buffer.data();
        if (map.Changed()) {
            error = ESTALE;
            return false;
        }
        for (;;) {
            ssize_t r = ::pread(map.Descriptor(), buffer.data() + avail, buffer.size() - avail,
                                static_cast<off_t>(at + avail));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                error = errno;
                return false;
            }
            if (r == 0) {
                eof = true;
                return avail > 0;
            }
            avail += static_cast<size_t>(r);
            return true;
        }
    }
    void Take(size_t n) {
        next += n;
        avail -= n;
        at += n;
        taken.store(at, std::memory_order_relaxed);
    }
    // The file offset of the next byte.
    unsigned long long Offset() const { return at; }

    const unsigned char* Next() const { return reinterpret_cast<const unsigned char*>(next); }
    size_t avail = 0;
    bool eof = false;
    int error = 0;

private:
    const TextMap& map;
    std::atomic<unsigned long long>& taken;
    std::vector<char> buffer;
    char* next = nullptr;
    unsigned long long at = 0;  // file offset of next
};

}  // namespace

// One format's way through the text from a restart point. Run gives up to
// n bytes, 0 at the end of the text, -1 with err and words set.
class TextCursor::Decoder {
public:
    Decoder(TextMap& map, bool record, std::atomic<unsigned long long>& taken)
        : map(map), record(record), in(map, taken), taken(taken) {}
    virtual ~Decoder() = default;
    virtual bool Start(const RestartPoint& point) = 0;
    virtual ssize_t Run(char* p, size_t n) = 0;

    int err = 0;
    std::string words;
    // An error met after some text: that text is given first, the error
    // at the next Run.
    bool pending = false;
    // Set with err and words when Run gave 0 at data behind a whole
    // stream that starts no stream of the format: the text before it is
    // whole, as sequential reading has it, but the file is not.
    bool trailing = false;

protected:
    enum class Gap { End, Stream, Other, Failed };
    // Behind a whole stream, at in: zero bytes are padding, and the text
    // ends at the file's end, goes on with a stream of the same format, or
    // ends before other data.
    Gap BetweenStreams(Compression format) {
        for (;;) {
            while (in.avail > 0 && *in.Next() == 0) in.Take(1);
            if (in.avail > 0) break;
            if (!in.Fill()) return in.error != 0 ? (InputFailed(NameOf(format)), Gap::Failed) : Gap::End;
        }
        while (in.avail < kMagicBytes && !in.eof && in.Fill()) {
        }
        if (in.error != 0) return InputFailed(NameOf(format)), Gap::Failed;
        if (CompressionOf(in.Next(), std::min(in.avail, kMagicBytes)) == format) return Gap::Stream;
        trailing = true;
        err = EBADMSG;
        words = std::string("not ") + NameOf(format) + " data at offset " + std::to_string(in.Offset()) +
                ", after a complete " + NameOf(format) + " stream";
        return Gap::Other;
    }
    ssize_t FailAfter(size_t produced, int e, std::string w) {
        if (produced == 0) return Fail(e, std::move(w));
        err = e;
        words = std::move(w);
        pending = true;
        return static_cast<ssize_t>(produced);
    }
    ssize_t Fail(int e, std::string w) {
        err = e;
        words = std::move(w);
        return -1;
    }
    bool Refuse(int e, std::string w) {
        Fail(e, std::move(w));
        return false;
    }
    // Where the input stopped short: a read error, or the end of the file
    // inside a stream.
    ssize_t InputFailed(const char* name) {
        if (in.error != 0) return Fail(in.error, in.error == ESTALE ? "the file has changed" : std::strerror(in.error));
        return Fail(EBADMSG, std::string("truncated ") + name + " data");
    }
    void Note(RestartPoint point) {
        if (record && point.text >= lastNoted + map.Spacing()) {
            lastNoted = point.text;
            map.AddPoint(std::move(point));
        }
    }

    TextMap& map;
    bool record;
    FileInput in;
    std::atomic<unsigned long long>& taken;
    unsigned long long text = 0;  // offset of the next byte Run gives
    unsigned long long lastNoted = 0;
};

namespace {

class PlainDecoder : public TextCursor::Decoder {
public:
    using Decoder::Decoder;
    bool Start(const RestartPoint& point) override {
        text = point.text;
        return true;
    }
    ssize_t Run(char* p, size_t n) override {
        if (map.Changed()) return Fail(ESTALE, "the file has changed");
        for (;;) {
            ssize_t r = ::pread(map.Descriptor(), p, n, static_cast<off_t>(text));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return Fail(errno, std::strerror(errno));
            text += static_cast<unsigned long long>(r);
            taken.store(text, std::memory_order_relaxed);
            return r;
        }
    }
};

class GzipDecoder : public TextCursor::Decoder {
public:
    using Decoder::Decoder;
    ~GzipDecoder() override {
        if (ready) inflateEnd(&z);
    }
    bool Start(const RestartPoint& point) override {
        if (ready) inflateEnd(&z);
        z = z_stream{};
        // The file's start is a member's header.
        raw = !point.member && point.in != 0;
        ready = inflateInit2(&z, raw ? -15 : 31) == Z_OK;
        if (!ready) return Refuse(ENOMEM, "not enough memory to decompress gzip data");
        phase = Phase::Member;
        if (raw) {
            if (point.bits > 0) {
                unsigned char byte = 0;
                if (!PreadAll(map.Descriptor(), &byte, 1, point.in - 1))
                    return Refuse(errno ? errno : EBADMSG, "truncated gzip data");
                inflatePrime(&z, point.bits, byte >> (8 - point.bits));
            }
            if (point.window && !point.window->empty())
                inflateSetDictionary(&z, point.window->data(), static_cast<uInt>(point.window->size()));
        }
        in.Seek(point.in);
        text = lastNoted = point.text;
        return true;
    }
    ssize_t Run(char* p, size_t n) override {
        if (!ready) return -1;
        for (;;) {
            if (phase == Phase::Trailer) {
                // The raw stream ends before the member's CRC and length.
                while (trailer > 0) {
                    if (in.avail == 0 && !in.Fill()) return InputFailed("gzip");
                    size_t k = std::min<size_t>(trailer, in.avail);
                    in.Take(k);
                    trailer -= k;
                }
                phase = Phase::Between;
            }
            if (phase == Phase::Between) {
                // Members joined one after the other read as one text.
                switch (BetweenStreams(Compression::Gzip)) {
                case Gap::End:
                case Gap::Other: return 0;
                case Gap::Failed: return -1;
                case Gap::Stream: break;
                }
                Note(RestartPoint{text, in.Offset(), 0, 0, 0, true, nullptr});
                inflateReset2(&z, 31);
                raw = false;
                phase = Phase::Member;
            }
            z.next_in = const_cast<Bytef*>(in.Next());
            z.avail_in = static_cast<uInt>(std::min<size_t>(in.avail, 1u << 30));
            z.next_out = reinterpret_cast<Bytef*>(p);
            z.avail_out = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
            const uInt availIn = z.avail_in, availOut = z.avail_out;
            int r = inflate(&z, record ? Z_BLOCK : Z_NO_FLUSH);
            in.Take(availIn - z.avail_in);
            const size_t produced = availOut - z.avail_out;
            text += produced;
            switch (r) {
            case Z_STREAM_END:
                phase = raw ? Phase::Trailer : Phase::Between;
                trailer = 8;
                break;
            case Z_OK: break;
            case Z_BUF_ERROR:
                if (produced == 0 && availIn == z.avail_in && !in.Fill()) return InputFailed("gzip");
                break;
            case Z_MEM_ERROR: return FailAfter(produced, ENOMEM, "not enough memory to decompress gzip data");
            default:
                return FailAfter(produced, EBADMSG,
                                 std::string("corrupt gzip data") + (z.msg ? std::string(": ") + z.msg : ""));
            }
            // Between two deflate blocks, a decoder can start again with
            // the window and the bits of the byte it stopped in.
            if (record && r == Z_OK && (z.data_type & 128) && !(z.data_type & 64) && text >= lastNoted + map.Spacing()) {
                auto window = std::make_shared<std::vector<unsigned char>>(kWindowSize);
                uInt length = static_cast<uInt>(window->size());
                if (inflateGetDictionary(&z, window->data(), &length) == Z_OK) {
                    window->resize(length);
                    Note(RestartPoint{text, in.Offset(), 0, static_cast<unsigned char>(z.data_type & 7), 0, false,
                                      std::move(window)});
                }
            }
            if (produced > 0) return static_cast<ssize_t>(produced);
        }
    }

private:
    enum class Phase { Member, Trailer, Between };
    z_stream z{};
    bool ready = false;
    bool raw = false;
    Phase phase = Phase::Member;
    size_t trailer = 0;
};

class ZstdDecoder : public TextCursor::Decoder {
public:
    using Decoder::Decoder;
    ~ZstdDecoder() override { ZSTD_freeDCtx(d); }
    bool Start(const RestartPoint& point) override {
        if (!d) {
            // Frames made with --long ask for windows past the library's
            // own limit, up to the reader's.
            d = ZSTD_createDCtx();
            if (d && ZSTD_isError(ZSTD_DCtx_setParameter(d, ZSTD_d_windowLogMax,
                                                         ZSTD_dParam_getBounds(ZSTD_d_windowLogMax).upperBound))) {
                ZSTD_freeDCtx(d);
                d = nullptr;
            }
        }
        if (!d) return Refuse(ENOMEM, "not enough memory to decompress zstd data");
        ZSTD_DCtx_reset(d, ZSTD_reset_session_only);
        in.Seek(point.in);
        text = lastNoted = point.text;
        between = true;
        return true;
    }
    ssize_t Run(char* p, size_t n) override {
        if (!d) return -1;
        for (;;) {
            if (between) {
                // Frames, skippable ones too, one after the other.
                switch (BetweenStreams(Compression::Zstd)) {
                case Gap::End:
                case Gap::Other: return 0;
                case Gap::Failed: return -1;
                case Gap::Stream: break;
                }
                Note(RestartPoint{text, in.Offset(), 0, 0, 0, false, nullptr});
                unsigned long long window = 0;
                while (!ZstdWindowOf(in.Next(), in.avail, window) && !in.eof && in.Fill()) {
                }
                const unsigned long long limit = ZstdWindowLimit();
                if (window > limit) {
                    constexpr unsigned long long kMB = 1ULL << 20;
                    return Fail(EBADMSG, "zstd window of " + std::to_string((window + kMB - 1) / kMB) +
                                             " MB is over the limit of " + std::to_string(limit / kMB) + " MB");
                }
                between = false;
            }
            ZSTD_inBuffer ib{in.Next(), in.avail, 0};
            ZSTD_outBuffer ob{p, n, 0};
            size_t r = ZSTD_decompressStream(d, &ob, &ib);
            in.Take(ib.pos);
            text += ob.pos;
            if (ZSTD_isError(r)) {
                if (ZSTD_getErrorCode(r) == ZSTD_error_memory_allocation)
                    return FailAfter(ob.pos, ENOMEM, "not enough memory to decompress zstd data");
                return FailAfter(ob.pos, EBADMSG, std::string("corrupt zstd data: ") + ZSTD_getErrorName(r));
            }
            // Zero once a frame is whole and all of it written out; the
            // library stops there.
            if (r == 0) between = true;
            if (ob.pos > 0) return static_cast<ssize_t>(ob.pos);
            if (!between && ib.pos == 0 && in.avail == 0 && !in.Fill()) return InputFailed("zstd");
        }
    }

private:
    ZSTD_DCtx* d = nullptr;
    bool between = true;
};

// Bits of the file taken from any bit on, as a bzip2 stream holds them.
class BitReader {
public:
    explicit BitReader(int fd) : fd(fd) {}
    // The bits [from, to) of the file, copied so that they start a byte,
    // behind out's bytes; false when the file ends before to.
    bool Copy(unsigned long long from, unsigned long long to, std::vector<unsigned char>& out) {
        const unsigned long long first = from / 8, last = (to + 7) / 8;
        std::vector<unsigned char>& bytes = scratch;
        bytes.resize(static_cast<size_t>(last - first) + 1);
        bytes.back() = 0;
        if (!PreadAll(fd, bytes.data(), static_cast<size_t>(last - first), first)) return false;
        const unsigned shift = static_cast<unsigned>(from % 8);
        const unsigned long long bits = to - from;
        const size_t whole = static_cast<size_t>(bits / 8);
        const size_t base = out.size();
        out.resize(base + whole + (bits % 8 ? 1 : 0));
        for (size_t k = 0; k < out.size() - base; ++k)
            out[base + k] = static_cast<unsigned char>(shift ? (bytes[k] << shift) | (bytes[k + 1] >> (8 - shift))
                                                             : bytes[k]);
        if (bits % 8) out.back() &= static_cast<unsigned char>(0xFF00 >> (bits % 8));
        usedBits = static_cast<unsigned>(bits % 8);
        return true;
    }
    // The count bits (up to 56) from bit at; false when the file ends first.
    bool Peek(unsigned long long at, unsigned count, uint64_t& value) {
        unsigned char b[9] = {};
        const unsigned long long first = at / 8;
        const size_t n = (at % 8 + count + 7) / 8;
        if (!PreadAll(fd, b, n, first)) return false;
        uint64_t w = 0;
        for (size_t k = 0; k < 8; ++k) w = w << 8 | b[k];
        w <<= at % 8;
        value = w >> (64 - count);
        return true;
    }
    // Bits of out's last byte used by the last Copy (0: all eight).
    unsigned usedBits = 0;

private:
    int fd;
    std::vector<unsigned char> scratch;
};

// Appends count bits of value to a buffer whose last byte has used bits
// taken (0: a whole byte).
void PutBits(std::vector<unsigned char>& out, unsigned& used, uint64_t value, unsigned count) {
    while (count > 0) {
        if (used == 0) out.push_back(0);
        const unsigned room = 8 - used;
        const unsigned take = std::min(room, count);
        const unsigned char bits = static_cast<unsigned char>((value >> (count - take)) & ((1u << take) - 1));
        out.back() |= static_cast<unsigned char>(bits << (room - take));
        used = (used + take) % 8;
        count -= take;
    }
}

// A bzip2 file decoded one block at a time: each block is made into a
// stream of its own (the stream header, the block's bits moved to start a
// byte, and a stream end whose CRC is the block's), which the library
// decodes afresh. Blocks are bit-aligned and a block's end is told only
// by the magic of what follows, which may also stand by chance inside a
// block; the first read through the file takes each candidate end in turn
// until the block decodes, its CRC and all.
class Bzip2Decoder : public TextCursor::Decoder {
public:
    Bzip2Decoder(TextMap& map, bool record, std::atomic<unsigned long long>& taken)
        : Decoder(map, record, taken), bits(map.Descriptor()) {}
    bool Start(const RestartPoint& point) override {
        EndLazy();
        served = held = 0;
        ended = false;
        text = point.text;
        haveBlock = point.in != 0;
        streamAt = 0;
        lastBlock = 0;
        if (haveBlock) {
            block = point;
            level = point.level;
            // Begun inside a stream, the CRCs of its blocks before are not known.
            crcKnown = false;
        }
        return true;
    }
    ~Bzip2Decoder() override { EndLazy(); }
    ssize_t Run(char* p, size_t n) override {
        while (served == held) {
            // A block found by the first reading is decoded a piece at a
            // time, so a jump into it stops once it has what it wants.
            if (lazyOpen) {
                ssize_t r = DecodeMore();
                if (r < 0) return r;
                if (r > 0) continue;
            }
            if (ended) return 0;
            ssize_t r = NextBlock();
            if (r <= 0) return r;
        }
        size_t k = std::min(n, held - served);
        std::memcpy(p, out.data() + served, k);
        served += k;
        text += k;
        return static_cast<ssize_t>(k);
    }

private:
    // Decodes the next block into out; 0 at the text's end.
    ssize_t NextBlock() {
        if (!record) {
            // The blocks the first reading found, one after the other.
            if (!haveBlock && !map.NextBlock(lastBlock, block)) {
                ended = true;
                return 0;
            }
            haveBlock = false;
            lastBlock = block.in;
            return StartLazy(block.in, block.end, block.level) ? 1 : -1;
        }
        if (!haveBlock) {
            // A stream's header, then its first block or its end; behind a
            // stream, zeros are padding, and another stream or the end of
            // the file may follow.
            in.Seek(streamAt);
            if (streamAt > 0) {
                switch (BetweenStreams(Compression::Bzip2)) {
                case Gap::End:
                case Gap::Other: ended = true; return 0;
                case Gap::Failed: return -1;
                case Gap::Stream: break;
                }
                streamAt = in.Offset();
            }
            unsigned char head[4];
            if (!PreadAll(map.Descriptor(), head, 4, streamAt)) {
                if (errno != 0) return Fail(errno, std::strerror(errno));
                return Fail(EBADMSG, "truncated bzip2 data");
            }
            if (std::memcmp(head, "BZh", 3) != 0 || head[3] < '1' || head[3] > '9')
                return Fail(EBADMSG, "corrupt bzip2 data: not a bzip2 stream");
            level = head[3];
            combined = 0;
            crcKnown = true;
            uint64_t magic = 0;
            const unsigned long long at = (streamAt + 4) * 8;
            if (!bits.Peek(at, 48, magic)) return Fail(EBADMSG, "truncated bzip2 data");
            if (magic == kEndMagic) return EndStream(at);
            if (magic != kBlockMagic) return Fail(EBADMSG, "corrupt bzip2 data");
            block = RestartPoint{text, at, 0, 0, level, false, nullptr};
            haveBlock = true;
        }
        // Each candidate end in turn, until the block decodes whole.
        unsigned long long from = block.in + 48;
        std::string failure;
        for (;;) {
            unsigned long long end = 0;
            bool isEnd = false;
            if (!FindMagic(from, end, isEnd)) return Fail(EBADMSG, failure.empty() ? "truncated bzip2 data" : failure);
            taken.store(end / 8, std::memory_order_relaxed);
            if (DecodeBlock(block.in, end, level)) {
                block.end = end;
                block.text = text;
                map.AddPoint(block);
                uint64_t crc = 0;
                bits.Peek(block.in + 48, 32, crc);
                combined = ((combined << 1) | (combined >> 31)) ^ static_cast<uint32_t>(crc);
                map.RelyOn((end + 7) / 8);
                if (isEnd) {
                    if (EndStream(end) < 0) return -1;
                } else {
                    block = RestartPoint{text, end, 0, 0, level, false, nullptr};
                }
                return 1;
            }
            if (err != EBADMSG) return -1;
            failure = words;
            from = end + 1;
        }
    }
    // The stream's end at bit at: its CRC must be the blocks' combined
    // one; the next stream starts at the next whole byte.
    ssize_t EndStream(unsigned long long at) {
        uint64_t crc = 0;
        if (!bits.Peek(at + 48, 32, crc)) return Fail(EBADMSG, "truncated bzip2 data");
        if (crcKnown && static_cast<uint32_t>(crc) != combined) return Fail(EBADMSG, "corrupt bzip2 data");
        streamAt = (at + 80 + 7) / 8;
        haveBlock = false;
        map.RelyOn(streamAt);
        taken.store(streamAt, std::memory_order_relaxed);
        return 1;
    }
    // The first bit at or after from where a block's or a stream end's
    // magic stands; false when the file ends first.
    bool FindMagic(unsigned long long from, unsigned long long& at, bool& isEnd) {
        unsigned long long byte = from / 8;
        std::vector<unsigned char>& b = scan;
        b.resize(kInputSize + 8);
        for (;;) {
            ssize_t r = ::pread(map.Descriptor(), b.data(), b.size(), static_cast<off_t>(byte));
            if (r < 0 && errno == EINTR) continue;
            if (r < 7) return false;
            const size_t n = static_cast<size_t>(r);
            for (size_t k = 0; k + 7 <= n; ++k) {
                uint64_t w = 0;
                for (size_t j = 0; j < 7; ++j) w = w << 8 | b[k + j];
                for (unsigned s = 0; s < 8; ++s) {
                    const uint64_t v = (w >> (8 - s)) & 0xFFFFFFFFFFFFULL;
                    const unsigned long long bit = (byte + k) * 8 + s;
                    if (bit < from || (v != kBlockMagic && v != kEndMagic)) continue;
                    at = bit;
                    isEnd = v == kEndMagic;
                    return true;
                }
            }
            if (n < b.size()) return false;
            byte += n - 7;
        }
    }
    // The block in bits [from, to) made into a stream of its own in stream.
    bool MakeStream(unsigned long long from, unsigned long long to, unsigned char streamLevel) {
        stream.assign({'B', 'Z', 'h', streamLevel});
        if (!bits.Copy(from, to, stream)) return Refuse(errno ? errno : EBADMSG, "truncated bzip2 data");
        unsigned used = bits.usedBits;
        uint64_t crc = 0;
        bits.Peek(from + 48, 32, crc);
        PutBits(stream, used, kEndMagic, 48);
        PutBits(stream, used, crc, 32);
        return true;
    }
    bool StartLazy(unsigned long long from, unsigned long long to, unsigned char streamLevel) {
        if (!MakeStream(from, to, streamLevel)) return false;
        lazy = bz_stream{};
        if (BZ2_bzDecompressInit(&lazy, 0, 0) != BZ_OK)
            return Refuse(ENOMEM, "not enough memory to decompress bzip2 data");
        lazyOpen = true;
        lazy.next_in = reinterpret_cast<char*>(stream.data());
        lazy.avail_in = static_cast<unsigned>(stream.size());
        held = served = 0;
        return true;
    }
    void EndLazy() {
        if (lazyOpen) BZ2_bzDecompressEnd(&lazy);
        lazyOpen = false;
    }
    // The next piece of the lazy block into out; 0 once it is whole.
    ssize_t DecodeMore() {
        constexpr size_t kPiece = size_t{64} << 10;
        if (out.size() < kPiece) {
            try {
                out.resize(kPiece);
            } catch (const std::bad_alloc&) {
                EndLazy();
                return Fail(ENOMEM, "not enough memory to decompress bzip2 data");
            }
        }
        lazy.next_out = out.data();
        lazy.avail_out = static_cast<unsigned>(kPiece);
        const unsigned inBefore = lazy.avail_in;
        const int r = BZ2_bzDecompress(&lazy);
        held = kPiece - lazy.avail_out;
        served = 0;
        if (r == BZ_STREAM_END) {
            EndLazy();
            return static_cast<ssize_t>(held);
        }
        if (r == BZ_OK && (held > 0 || lazy.avail_in != inBefore)) return held > 0 ? static_cast<ssize_t>(held) : 1;
        EndLazy();
        if (r == BZ_MEM_ERROR) return Fail(ENOMEM, "not enough memory to decompress bzip2 data");
        return Fail(EBADMSG, r == BZ_OK ? "truncated bzip2 data" : "corrupt bzip2 data");
    }
    // Decodes the block in bits [from, to) into out.
    bool DecodeBlock(unsigned long long from, unsigned long long to, unsigned char streamLevel) {
        if (!MakeStream(from, to, streamLevel)) return false;
        bz_stream s{};
        if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) return Refuse(ENOMEM, "not enough memory to decompress bzip2 data");
        s.next_in = reinterpret_cast<char*>(stream.data());
        s.avail_in = static_cast<unsigned>(stream.size());
        held = served = 0;
        int r = BZ_OK;
        for (;;) {
            if (out.size() < held + (1u << 20)) {
                try {
                    out.resize(held + (1u << 20));
                } catch (const std::bad_alloc&) {
                    BZ2_bzDecompressEnd(&s);
                    return Refuse(ENOMEM, "not enough memory to decompress bzip2 data");
                }
            }
            s.next_out = out.data() + held;
            s.avail_out = static_cast<unsigned>(out.size() - held);
            const unsigned before = s.avail_out, inBefore = s.avail_in;
            r = BZ2_bzDecompress(&s);
            held += before - s.avail_out;
            if (r != BZ_OK || (s.avail_in == 0 && before == s.avail_out) || (inBefore == s.avail_in && before == s.avail_out))
                break;
        }
        BZ2_bzDecompressEnd(&s);
        if (r == BZ_STREAM_END) return true;
        held = 0;
        if (r == BZ_MEM_ERROR) return Refuse(ENOMEM, "not enough memory to decompress bzip2 data");
        return Refuse(EBADMSG, r == BZ_OK ? "truncated bzip2 data" : "corrupt bzip2 data");
    }

    BitReader bits;
    std::vector<unsigned char> stream;
    std::vector<unsigned char> scan;
    std::vector<char> out;
    size_t held = 0;
    size_t served = 0;
    bool ended = false;
    bool haveBlock = false;
    RestartPoint block;              // the next block to decode
    unsigned long long lastBlock = 0;  // where the block decoded last starts
    unsigned long long streamAt = 0;   // the byte where the next stream starts
    unsigned char level = '9';
    uint32_t combined = 0;
    bool crcKnown = true;
    // The block being decoded a piece at a time, when not recording.
    bz_stream lazy{};
    bool lazyOpen = false;
};

// An xz file's blocks from its own index, each decoded by itself; without
// an index (a damaged or cut file), the file through from its start, as
// the reader takes it.
class XzDecoder : public TextCursor::Decoder {
public:
    using Decoder::Decoder;
    ~XzDecoder() override {
        lzma_end(&s);
        FreeFilters();
    }
    bool Start(const RestartPoint& point) override {
        text = point.text;
        // A decoder left inside a block is not taken up again: it would
        // hold that block's state.
        lzma_end(&s);
        s = LZMA_STREAM_INIT;
        if (!map.XzIndexed()) {
            blocks = false;
            in.Seek(0);
            return StartStream();
        }
        blocks = true;
        ended = false;
        if (point.in == 0 && !map.NextBlock(0, block)) {
            ended = true;
            return true;
        }
        if (point.in != 0) block = point;
        return StartBlock();
    }
    ssize_t Run(char* p, size_t n) override {
        for (;;) {
            if (ended) return 0;
            if (in.avail == 0 && !in.eof && !in.Fill() && in.error != 0) return InputFailed("xz");
            s.next_in = in.Next();
            s.avail_in = in.avail;
            s.next_out = reinterpret_cast<uint8_t*>(p);
            s.avail_out = n;
            const size_t availIn = s.avail_in;
            lzma_ret r = lzma_code(&s, LZMA_RUN);
            in.Take(availIn - s.avail_in);
            const size_t produced = n - s.avail_out;
            text += produced;
            switch (r) {
            case LZMA_STREAM_END:
                if (!blocks) {
                    // Streams one after the other, with padding between.
                    switch (BetweenStreams(Compression::Xz)) {
                    case Gap::End:
                    case Gap::Other: ended = true; break;
                    case Gap::Failed:
                        if (produced == 0) return -1;
                        pending = true;
                        return static_cast<ssize_t>(produced);
                    case Gap::Stream:
                        if (!StartStream()) return -1;
                        break;
                    }
                } else if (!map.NextBlock(block.in, block)) {
                    ended = true;
                } else if (!StartBlock()) {
                    return -1;
                }
                break;
            case LZMA_OK: break;
            case LZMA_BUF_ERROR:
                if (produced == 0) return InputFailed("xz");
                break;
            case LZMA_MEM_ERROR:
            case LZMA_MEMLIMIT_ERROR: return FailAfter(produced, ENOMEM, "not enough memory to decompress xz data");
            case LZMA_FORMAT_ERROR: return FailAfter(produced, EBADMSG, "corrupt xz data: not an xz stream");
            case LZMA_OPTIONS_ERROR: return FailAfter(produced, EBADMSG, "corrupt xz data: unsupported options");
            default: return FailAfter(produced, EBADMSG, "corrupt xz data");
            }
            if (produced > 0) return static_cast<ssize_t>(produced);
            if (r == LZMA_OK && availIn == 0 && in.eof) return InputFailed("xz");
        }
    }

private:
    // One stream, as sequential reading decodes it, xz -9 needing 65 MB and
    // a header asking for no more than this.
    bool StartStream() {
        if (lzma_stream_decoder(&s, uint64_t{1} << 30, 0) != LZMA_OK)
            return Refuse(ENOMEM, "not enough memory to decompress xz data");
        return true;
    }
    // liblzma keeps the block's options to check its sizes at its end, so
    // they live as long as the decoder.
    bool StartBlock() {
        FreeFilters();
        unsigned char header[LZMA_BLOCK_HEADER_SIZE_MAX];
        if (!PreadAll(map.Descriptor(), header, 1, block.in)) return Refuse(EBADMSG, "truncated xz data");
        options = lzma_block{};
        options.version = 1;
        options.check = static_cast<lzma_check>(block.bits);
        options.filters = filters;
        options.header_size = lzma_block_header_size_decode(header[0]);
        if (!PreadAll(map.Descriptor(), header, options.header_size, block.in))
            return Refuse(EBADMSG, "truncated xz data");
        if (lzma_block_header_decode(&options, nullptr, header) != LZMA_OK) {
            filters[0].id = LZMA_VLI_UNKNOWN;
            return Refuse(EBADMSG, "corrupt xz data");
        }
        lzma_ret r = lzma_block_decoder(&s, &options);
        if (r != LZMA_OK) return Refuse(r == LZMA_MEM_ERROR ? ENOMEM : EBADMSG, "corrupt xz data");
        in.Seek(block.in + options.header_size);
        return true;
    }
    void FreeFilters() {
        for (size_t k = 0; k < LZMA_FILTERS_MAX && filters[k].id != LZMA_VLI_UNKNOWN; ++k) free(filters[k].options);
        filters[0].id = LZMA_VLI_UNKNOWN;
    }

    lzma_block options{};
    lzma_filter filters[LZMA_FILTERS_MAX + 1] = {{LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream s = LZMA_STREAM_INIT;
    bool blocks = false;
    bool ended = false;
    RestartPoint block;
};

}  // namespace

std::shared_ptr<TextMap> TextMap::Open(const char* path) {
    if (!path || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    // The text is read again wherever a game is shown, so only a file that
    // can be read at any offset will do: OpenInputFile takes no FIFO.
    ::Descriptor f(OpenInputFile(path));
    if (f.Get() < 0) return nullptr;
    struct stat st;
    if (::fstat(f.Get(), &st) != 0) return nullptr;
    std::shared_ptr<TextMap> map(new (std::nothrow) TextMap);
    if (!map) {
        f.Close();
        errno = ENOMEM;
        return nullptr;
    }
    const int fd = f.Release();
    map->fd = fd;
    map->regular = S_ISREG(st.st_mode);
    map->fileSize = static_cast<unsigned long long>(st.st_size);
    map->mtimeSec = static_cast<long long>(st.st_mtim.tv_sec);
    map->mtimeNsec = st.st_mtim.tv_nsec;
    unsigned char head[16] = {};
    ssize_t n = ::pread(fd, head, 10, 0);
    map->format = CompressionOf(head, n > 0 ? static_cast<size_t>(n) : 0);
    if (map->format == Compression::Xz) map->xzIndexed = map->ReadXzIndex();
    return map;
}

TextMap::~TextMap() {
    if (fd >= 0) ::close(fd);
}

// The block list that closes every xz stream, read with liblzma's own
// decoder, which seeks to each stream's footer and index.
bool TextMap::ReadXzIndex() {
    lzma_stream s = LZMA_STREAM_INIT;
    lzma_index* index = nullptr;
    const unsigned long long size = FileSize();
    if (lzma_file_info_decoder(&s, &index, UINT64_MAX, size) != LZMA_OK) return false;
    std::vector<uint8_t> buffer(kInputSize);
    unsigned long long at = 0;
    lzma_ret r = LZMA_OK;
    for (;;) {
        if (s.avail_in == 0) {
            ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            s.next_in = buffer.data();
            s.avail_in = static_cast<size_t>(got);
            at += static_cast<unsigned long long>(got);
        }
        r = lzma_code(&s, LZMA_RUN);
        if (r == LZMA_SEEK_NEEDED) {
            at = s.seek_pos;
            s.avail_in = 0;
            continue;
        }
        if (r != LZMA_OK) break;
    }
    lzma_end(&s);
    if (r != LZMA_STREAM_END || !index) {
        if (index) lzma_index_end(index, nullptr);
        return false;
    }
    std::vector<RestartPoint> blocks;
    lzma_index_iter iter;
    lzma_index_iter_init(&iter, index);
    try {
        while (!lzma_index_iter_next(&iter, LZMA_INDEX_ITER_NONEMPTY_BLOCK))
            blocks.push_back(RestartPoint{iter.block.uncompressed_file_offset, iter.block.compressed_file_offset,
                                          iter.block.compressed_file_offset + iter.block.total_size,
                                          static_cast<unsigned char>(iter.stream.flags->check), 0, false, nullptr});
    } catch (const std::bad_alloc&) {
        lzma_index_end(index, nullptr);
        return false;
    }
    lzma_index_end(index, nullptr);
    std::lock_guard<std::mutex> l(lock);
    points = std::move(blocks);
    return true;
}

bool TextMap::HasRestartPoints() const {
    if (format == Compression::None) return true;
    std::lock_guard<std::mutex> l(lock);
    return std::any_of(points.begin(), points.end(), [](const RestartPoint& p) { return p.text > 0; });
}

RestartPoint TextMap::PointBefore(unsigned long long text) const {
    if (format == Compression::None) {
        RestartPoint any;
        any.text = any.in = text;
        return any;
    }
    std::lock_guard<std::mutex> l(lock);
    auto after = std::upper_bound(points.begin(), points.end(), text,
                                  [](unsigned long long t, const RestartPoint& p) { return t < p.text; });
    if (after == points.begin()) return RestartPoint{};
    return *(after - 1);
}

std::vector<RestartPoint> TextMap::Points() const {
    std::lock_guard<std::mutex> l(lock);
    return points;
}

unsigned long long TextMap::RestartBefore(unsigned long long offset) const { return PointBefore(offset).text; }

void TextMap::AddPoint(RestartPoint point) {
    std::lock_guard<std::mutex> l(lock);
    if (!points.empty() && point.in <= points.back().in) return;
    try {
        points.push_back(std::move(point));
    } catch (const std::bad_alloc&) {
        // A point fewer only makes some jumps longer.
    }
}

bool TextMap::NextBlock(unsigned long long in, RestartPoint& next) const {
    std::lock_guard<std::mutex> l(lock);
    auto after = std::upper_bound(points.begin(), points.end(), in,
                                  [](unsigned long long i, const RestartPoint& p) { return i < p.in; });
    if (after == points.end()) return false;
    next = *after;
    return true;
}

void TextMap::RelyOn(unsigned long long bytes) {
    unsigned long long was = reliedOn.load(std::memory_order_relaxed);
    while (bytes > was && !reliedOn.compare_exchange_weak(was, bytes, std::memory_order_relaxed)) {
    }
}

bool TextMap::Changed() const {
    // A device has no size or time to go by.
    if (!regular) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) return true;
    const auto size = static_cast<unsigned long long>(st.st_size);
    if (size < reliedOn.load(std::memory_order_relaxed)) return true;
    const bool touched = static_cast<long long>(st.st_mtim.tv_sec) != mtimeSec.load(std::memory_order_relaxed) ||
                         st.st_mtim.tv_nsec != mtimeNsec.load(std::memory_order_relaxed);
    return touched && size <= FileSize();
}

bool TextMap::Refresh() {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    fileSize = static_cast<unsigned long long>(st.st_size);
    mtimeSec = static_cast<long long>(st.st_mtim.tv_sec);
    mtimeNsec = st.st_mtim.tv_nsec;
    if (format == Compression::Xz) xzIndexed = ReadXzIndex();
    return true;
}

TextCursor::TextCursor(std::shared_ptr<TextMap> m, bool rec) : map(std::move(m)), record(rec) {}

TextCursor::~TextCursor() = default;

ssize_t TextCursor::Fail(int e, const std::string& words) {
    error = e;
    message = words;
    return -1;
}

bool TextCursor::Restart(const RestartPoint& point) {
    if (!decoder) {
        TextMap& m = *map;
        switch (m.Format()) {
        case Compression::None: decoder.reset(new (std::nothrow) PlainDecoder(m, record, taken)); break;
        case Compression::Gzip: decoder.reset(new (std::nothrow) GzipDecoder(m, record, taken)); break;
        case Compression::Zstd: decoder.reset(new (std::nothrow) ZstdDecoder(m, record, taken)); break;
        case Compression::Bzip2: decoder.reset(new (std::nothrow) Bzip2Decoder(m, record, taken)); break;
        case Compression::Xz: decoder.reset(new (std::nothrow) XzDecoder(m, record, taken)); break;
        }
        if (!decoder) {
            Fail(ENOMEM, std::strerror(ENOMEM));
            return false;
        }
    }
    error = 0;
    decoder->pending = decoder->trailing = false;
    started = decoder->Start(point);
    if (!started) {
        Fail(decoder->err, decoder->words);
        return false;
    }
    decoded = point.text;
    return true;
}

unsigned long long TextCursor::CostOf(unsigned long long offset) const {
    if (map->Format() == Compression::None) return 0;
    const unsigned long long best = map->RestartBefore(offset);
    if (started && error == 0 && decoded <= offset && decoded >= best) return offset - decoded;
    return offset - best;
}

void TextCursor::Seek(unsigned long long offset, unsigned long long end) {
    target = position = offset;
    limit = end;
    const RestartPoint best = map->PointBefore(offset);
    if (started && error == 0 && decoded <= offset && decoded >= best.text) return;
    Restart(best);
}

ssize_t TextCursor::Produce(char* p, size_t n) {
    if (stop && stop->load(std::memory_order_relaxed)) return Fail(ECANCELED, std::strerror(ECANCELED));
    if (decoder->pending) {
        decoder->pending = false;
        return Fail(decoder->err, decoder->words);
    }
    ssize_t r = decoder->Run(p, n);
    if (r < 0) return Fail(decoder->err, decoder->words);
    if (r == 0 && decoder->trailing) {
        trailingError = decoder->err;
        trailingMessage = decoder->words;
    }
    decoded += static_cast<unsigned long long>(r);
    return r;
}

ssize_t TextCursor::Read(char* p, size_t n) {
    if (!started) {
        errno = error ? error : EIO;
        return -1;
    }
    if (error != 0) {
        errno = error;
        return -1;
    }
    if (decoded < target) {
        // The way from the restart point to the offset asked for.
        skipTotal.store(target - decoded, std::memory_order_relaxed);
        skipDone.store(0, std::memory_order_relaxed);
        const unsigned long long from = decoded;
        if (skip.empty()) skip.resize(kInputSize);
        while (decoded < target) {
            size_t want = static_cast<size_t>(std::min<unsigned long long>(skip.size(), target - decoded));
            ssize_t r = Produce(skip.data(), want);
            if (r < 0) {
                errno = error;
                return -1;
            }
            if (r == 0) return 0;
            skipDone.store(decoded - from, std::memory_order_relaxed);
        }
        skipTotal.store(0, std::memory_order_relaxed);
    }
    if (position >= limit) return 0;
    n = static_cast<size_t>(std::min<unsigned long long>(n, limit - position));
    ssize_t r = Produce(p, n);
    if (r < 0) {
        errno = error;
        return -1;
    }
    position += static_cast<unsigned long long>(r);
    if (record) map->RelyOn(map->Format() == Compression::None ? position : taken.load(std::memory_order_relaxed));
    return r;
}
