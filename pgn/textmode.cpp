#include "pgn/textmode.h"
#include "pgn/sse2.h"

#include <cstring>

size_t TextModeInput::Take(char* p, size_t n) {
    taken += n;
    if (ended) {
        LookAfterCtrlZ(p, n);
        return 0;
    }
    if (char* z = static_cast<char*>(std::memchr(p, 0x1A, n))) {
        size_t keep = static_cast<size_t>(z - p);
        ended = true;
        ctrlZAt = taken - n + keep;
        LookAfterCtrlZ(z + 1, n - keep - 1);
        n = keep;
    }
    if (!drops) {
        size_t none = 0;
        n = FoldLineEnds<false>(p, n, nullptr, none);
    } else {
        // A CR LF takes two bytes, and one may end the bytes taken before.
        if (log.size() < n / 2 + 1) log.resize(n / 2 + 1);
        size_t logged = 0;
        n = FoldLineEnds<true>(p, n, log.data(), logged);
        drops->insert(drops->end(), log.begin(), log.begin() + static_cast<std::ptrdiff_t>(logged));
    }
    produced += n;
    return n;
}

void TextModeInput::LookAfterCtrlZ(const char* p, size_t n) {
    for (size_t i = 0; i < n && !textAfter; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        textAfter = !(c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A);
    }
}

// Every CR becomes a LF, and a LF right behind a CR goes. The bytes move
// down only once a LF has gone, so a file with LF line ends is not copied.
template <bool kRecord>
size_t TextModeInput::FoldLineEnds(char* p, size_t n, unsigned long long* drop, size_t& logged) {
    if (n == 0) return 0;
    // Where the text taken here starts, for the drops' offsets.
    const unsigned long long base = produced;
    unsigned long long* const firstDrop = drop;
    char* out = p;
    const char* in = p;
    const char* const stop = p + n;
    if (crLast && *in == '\n') {
        ++in;
        if constexpr (kRecord) *drop++ = base;
    }
    crLast = false;
    if (in == out) {
        char* cr = static_cast<char*>(std::memchr(p, '\r', n));
        if (!cr) {
            if constexpr (kRecord) logged = static_cast<size_t>(drop - firstDrop);
            return n;
        }
        out = cr;
        in = cr;
    }
#if defined(KAVRIN_USE_SSE2)
    // Sixteen bytes at a time up to the next CR; the byte after it is read
    // too, so one more must be there.
    const __m128i cr = _mm_set1_epi8('\r');
    while (stop - in > 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(v, cr));
        size_t keep = bits ? static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(bits))) : 16;
        // A whole 16-byte store is safe once it cannot reach bytes not yet read.
        if (in - out >= 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        else if (in != out)
            std::memmove(out, in, keep);
        out += keep;
        in += keep;
        if (bits) {
            // CR LF: the CR goes and the LF is copied with the next bytes.
            if (in[1] != '\n') {
                *out++ = '\n';
            } else if constexpr (kRecord) {
                *drop++ = base + static_cast<unsigned long long>(out - p);
            }
            ++in;
        }
    }
#endif
    while (in < stop) {
        if (*in != '\r') {
            *out++ = *in++;
            continue;
        }
        *out++ = '\n';
        if (++in == stop) {
            crLast = true;
            break;
        }
        if (*in == '\n') {
            ++in;
            if constexpr (kRecord) *drop++ = base + static_cast<unsigned long long>(out - p);
        }
    }
    if constexpr (kRecord) logged = static_cast<size_t>(drop - firstDrop);
    return static_cast<size_t>(out - p);
}
