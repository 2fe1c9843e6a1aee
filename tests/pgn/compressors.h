// Compressed forms of a text, made with the libraries the reader decodes
// with, in the shapes that give a decoder places to start afresh: many
// deflate blocks, zstd frames, bzip2 blocks and streams, xz blocks.
#pragma once

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <string>

namespace compressors {

// gzip, as members of at most member bytes of text each.
inline std::string Gzip(const std::string& text, size_t member = std::string::npos) {
    std::string out;
    for (size_t at = 0; at < text.size() || at == 0; at += member) {
        const size_t n = std::min(member, text.size() - at);
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
        std::string part(deflateBound(&z, n) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
        z.avail_in = static_cast<uInt>(n);
        z.next_out = reinterpret_cast<Bytef*>(part.data());
        z.avail_out = static_cast<uInt>(part.size());
        deflate(&z, Z_FINISH);
        part.resize(z.total_out);
        deflateEnd(&z);
        out += part;
        if (n == text.size() - at) break;
    }
    return out;
}

// zstd, as frames of at most frame bytes of text each, with the checksum
// the zstd tool writes.
inline std::string Zstd(const std::string& text, size_t frame = std::string::npos) {
    std::string out;
    ZSTD_CCtx* c = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
    for (size_t at = 0; at < text.size() || at == 0; at += frame) {
        const size_t n = std::min(frame, text.size() - at);
        std::string part(ZSTD_compressBound(n), '\0');
        part.resize(ZSTD_compress2(c, part.data(), part.size(), text.data() + at, n));
        out += part;
        if (n == text.size() - at) break;
    }
    ZSTD_freeCCtx(c);
    return out;
}

// bzip2 with blocks of level hundred kilobytes, as streams of at most
// stream bytes of text each.
inline std::string Bzip2(const std::string& text, int level = 1, size_t stream = std::string::npos) {
    std::string out;
    for (size_t at = 0; at < text.size() || at == 0; at += stream) {
        const size_t n = std::min(stream, text.size() - at);
        unsigned size = static_cast<unsigned>(n + n / 50 + 1000);
        std::string part(size, '\0');
        BZ2_bzBuffToBuffCompress(part.data(), &size, const_cast<char*>(text.data() + at), static_cast<unsigned>(n),
                                 level, 0, 0);
        part.resize(size);
        out += part;
        if (n == text.size() - at) break;
    }
    return out;
}

// xz, with a new block every block bytes of text.
inline std::string Xz(const std::string& text, size_t block = std::string::npos) {
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_easy_encoder(&s, 1, LZMA_CHECK_CRC64) != LZMA_OK) return std::string();
    std::string out;
    char buffer[1 << 16];
    // Runs the encoder on what is given until it asks for more.
    auto run = [&](lzma_action action) {
        lzma_ret r;
        do {
            s.next_out = reinterpret_cast<uint8_t*>(buffer);
            s.avail_out = sizeof buffer;
            r = lzma_code(&s, action);
            out.append(buffer, sizeof buffer - s.avail_out);
        } while (r == LZMA_OK && (s.avail_in > 0 || s.avail_out == 0 || action != LZMA_RUN));
    };
    for (size_t at = 0; at < text.size(); at += block) {
        const size_t n = std::min(block, text.size() - at);
        s.next_in = reinterpret_cast<const uint8_t*>(text.data() + at);
        s.avail_in = n;
        run(LZMA_FULL_FLUSH);
        if (n == text.size() - at) break;
    }
    run(LZMA_FINISH);
    lzma_end(&s);
    return out;
}

}  // namespace compressors
