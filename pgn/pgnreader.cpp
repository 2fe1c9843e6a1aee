#include "pgn/pgnreader.h"
#include "pgn/descriptors.h"
#include "pgn/sse2.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
constexpr size_t kSmallestBuffer = 16;

inline bool IsPgnSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A line whose first byte is "%" is an escape line, not game data.
inline bool IsEscapeLine(const char* p, const char* text) { return *p == '%' && (p == text || p[-1] == '\n'); }

// The first byte in [p, e) equal to a, b or c (c may repeat a), or e.
// The scan works through 16 bytes at a time: most of a PGN file is runs
// of bytes the splitter does not care about.
inline const char* FindFirstOf(const char* p, const char* e, char a, char b, char c) {
#if defined(KAVRIN_USE_SSE2)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
    while (e - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc));
        if (int bits = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(bits));
        p += 16;
    }
#endif
    for (; p < e; ++p)
        if (*p == a || *p == b || *p == c) return p;
    return e;
}

#if defined(KAVRIN_USE_SSE2)
// Where the header bytes of a 64-byte window stand, one bit per byte.
struct HeaderBits {
    uint64_t open = 0, close = 0, quote = 0, newline = 0, backslash = 0, nonspace = 0;
};

inline uint64_t Bits(__m128i v, char c) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}

inline HeaderBits LoadHeaderBits(const char* w) {
    HeaderBits b;
    for (int k = 0; k < 4; ++k) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 16 * k));
        int shift = 16 * k;
        b.open |= Bits(v, '[') << shift;
        b.close |= Bits(v, ']') << shift;
        b.quote |= Bits(v, '"') << shift;
        b.newline |= Bits(v, '\n') << shift;
        b.backslash |= Bits(v, '\\') << shift;
        // Whitespace is the space and the bytes 9 to 13.
        __m128i low = _mm_sub_epi8(v, _mm_set1_epi8(9));
        __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(low, _mm_set1_epi8(4)), low);
        __m128i space = _mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
        b.nonspace |= (~static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(space))) & 0xFFFF) << shift;
    }
    return b;
}
#endif

// A NUL byte reads as a blank: games are handed on as C strings, and one
// cut short by a NUL would read differently in the window and the checker.
void BlankNuls(char* p, size_t n) {
    char* z = static_cast<char*>(std::memchr(p, '\0', n));
    if (!z) return;
    // Where there is one there are often many, as in a file of zeros.
    for (char* const e = p + n; z < e; ++z) *z = *z ? *z : ' ';
}

}  // namespace

PgnReader::PgnReader(size_t bufferSize)
    : fd(-1),
      ownsFd(false),
      eof(true),
      done(true),
      restoreBracket(false),
      escaping(false),
      atFileStart(false),
      emptyIsGame(true),
      phase(HEADER),
      tags(TagState::Before),
      buf(nullptr),
      cap(0),
      initialCap(bufferSize < kSmallestBuffer ? kSmallestBuffer : bufferSize),
      minRead(initialCap / 4),
      gameLimit(0),
      largest(0),
      begin(0),
      scan(0),
      end(0),
      movetextAt(kNone),
      gapAt(0),
      gapEnd(0),
      bytesRead(0),
      error(0),
      lateError(0),
      failAfter(~0ULL),
      failError(0),
      memory(nullptr),
      memoryLeft(0),
      rangeFd(-1),
      rangeAt(0),
      rangeLeft(0),
      rangeShort(false),
      source(nullptr),
      sourceOffset(0),
      dropsPassed(0),
      dropsBefore(0),
      gameStart(0),
      gameEnd(0),
      prefixUsed(0),
      pendingError(0) {
    SetGameLimit(DefaultGameLimit());
}

size_t PgnReader::DefaultGameLimit() { return std::min(size_t{1} << 30, PhysicalMemory() / 4); }

PgnReader::~PgnReader() {
    Close();
    std::free(buf);
}

bool PgnReader::Open(const char* path) {
    Close();
    if (!path) {
        errno = ENOENT;
        return false;
    }
    Descriptor f(::open(path, O_RDONLY | O_CLOEXEC));
    if (f.Get() < 0) return false;
    struct stat st;
    if (::fstat(f.Get(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!OpenFd(f.Get())) {
        int saved = errno;
        f.Close();
        errno = saved;
        return false;
    }
    f.Release();
    ownsFd = true;
    return true;
}

bool PgnReader::OpenFd(int f) {
    Close();
    if (f < 0) {
        errno = EBADF;
        return false;
    }
    if (!Allocate() || !input.Start(f)) return false;
    fd = f;
    ownsFd = false;
    Begin();
    return true;
}

bool PgnReader::OpenMemory(const char* data, size_t size) {
    Close();
    if (!Allocate()) return false;
    memory = data;
    memoryLeft = size;
    Begin();
    return true;
}

bool PgnReader::OpenRange(int f, unsigned long long offset, unsigned long long length) {
    Close();
    if (!Allocate()) return false;
    rangeFd = f;
    rangeAt = offset;
    rangeLeft = length;
    Begin();
    return true;
}

bool PgnReader::OpenSource(ReaderSource& from, unsigned long long offset) {
    Close();
    if (!Allocate()) return false;
    source = &from;
    sourceOffset = offset;
    Begin();
    atFileStart = offset == 0;
    return true;
}

bool PgnReader::Allocate() {
    if (buf) return true;
    buf = static_cast<char*>(std::malloc(initialCap));
    if (!buf) {
        errno = ENOMEM;
        return false;
    }
    cap = initialCap;
    return true;
}

void PgnReader::Begin() {
    textMode = TextModeInput();
    drops.clear();
    dropsPassed = 0;
    dropsBefore = 0;
    gameStart = gameEnd = sourceOffset;
    if (source) textMode.RecordDrops(&drops);
    atFileStart = true;
    emptyIsGame = true;
    eof = false;
    done = false;
}

ssize_t PgnReader::ReadRaw(char* p, size_t n) {
    if (fd >= 0) return input.Read(p, n);
    if (!memory) {
        errno = EBADF;
        return -1;
    }
    n = std::min(n, memoryLeft);
    std::memcpy(p, memory, n);
    memory += n;
    memoryLeft -= n;
    bytesRead += n;
    return static_cast<ssize_t>(n);
}

bool PgnReader::ResumeAt(const char* p, size_t n, bool fileStart, int readError) {
    if (fd < 0 && !memory) {
        errno = EBADF;
        return false;
    }
    try {
        prefix.assign(p, p + n);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    prefixUsed = 0;
    pendingError = readError;
    ClearScan();
    Begin();
    atFileStart = fileStart;
    emptyIsGame = fileStart;
    return true;
}

void PgnReader::Skip(unsigned long long n) {
    atFileStart = false;
    emptyIsGame = false;
    if (fd < 0) {
        const size_t k = static_cast<size_t>(std::min<unsigned long long>(n, memoryLeft));
        memory += k;
        memoryLeft -= k;
        bytesRead += k;
        return;
    }
    n -= input.SeekPlain(n);
    // The buffer holds no game yet, so it is free to read into.
    while (n > 0) {
        ssize_t r = input.Read(buf, static_cast<size_t>(std::min<unsigned long long>(n, cap)));
        if (r < 0 && errno == EINTR) continue;
        // Met by the first game, as any later read error would be.
        if (r < 0) pendingError = errno;
        if (r <= 0) break;
        n -= static_cast<unsigned long long>(r);
    }
}

ssize_t PgnReader::ReadInput(char* p, size_t n) {
    if (prefixUsed < prefix.size()) {
        n = std::min(n, prefix.size() - prefixUsed);
        std::memcpy(p, prefix.data() + prefixUsed, n);
        prefixUsed += n;
        return static_cast<ssize_t>(n);
    }
    if (pendingError != 0) {
        errno = pendingError;
        pendingError = 0;
        return -1;
    }
    if (fd >= 0) return input.Read(p, n);
    if (rangeFd >= 0) {
        n = static_cast<size_t>(std::min<unsigned long long>(n, rangeLeft));
        if (n == 0) return 0;
        ssize_t r = ::pread(rangeFd, p, n, static_cast<off_t>(rangeAt));
        if (r == 0) rangeShort = true;
        if (r <= 0) return r;
        rangeAt += static_cast<unsigned long long>(r);
        rangeLeft -= static_cast<unsigned long long>(r);
        return r;
    }
    if (source) return source->Read(p, n);
    n = std::min(n, memoryLeft);
    if (n == 0) return 0;
    std::memcpy(p, memory, n);
    memory += n;
    memoryLeft -= n;
    return static_cast<ssize_t>(n);
}

void PgnReader::Close() {
    input.Stop();
    if (ownsFd && fd >= 0) ::close(fd);
    fd = -1;
    ownsFd = false;
    memory = nullptr;
    memoryLeft = 0;
    rangeFd = -1;
    rangeAt = rangeLeft = 0;
    rangeShort = false;
    source = nullptr;
    prefix.clear();
    prefixUsed = 0;
    pendingError = 0;
    eof = true;
    done = true;
    bytesRead = 0;
    ClearScan();
}

// Forgets where the split stood and the bytes held.
void PgnReader::ClearScan() {
    restoreBracket = false;
    escaping = false;
    phase = HEADER;
    tags = TagState::Before;
    begin = scan = end = 0;
    gapAt = gapEnd = 0;
    error = lateError = 0;
}

// Where the byte held at buf[at] stands in the source's file. Bytes held
// from at on are the text as it came, for the only bytes left out of the
// buffer (escape lines, a byte order mark) come before the game at begin;
// so at lies produced - (end - at) bytes into the text. Asked in the
// order of the text, so the drops passed are counted once.
unsigned long long PgnReader::SourceOffsetOf(size_t at) {
    const unsigned long long t = textMode.Produced() - (end - at);
    while (dropsPassed < drops.size() && drops[dropsPassed] <= t) {
        ++dropsPassed;
        ++dropsBefore;
    }
    if (dropsPassed > 4096 && dropsPassed * 2 > drops.size()) {
        drops.erase(drops.begin(), drops.begin() + static_cast<std::ptrdiff_t>(dropsPassed));
        dropsPassed = 0;
    }
    return sourceOffset + t + dropsBefore;
}

unsigned long long PgnReader::BytesRead() const { return fd >= 0 ? input.BytesTaken() : bytesRead; }

int PgnReader::Error() const { return error; }

const char* PgnReader::ErrorText() const {
    if (error == EBADMSG && *input.Message()) return input.Message();
    return std::strerror(error);
}

void PgnReader::SetGameLimit(size_t bytes) {
    gameLimit = bytes;
    // Room for the byte that ends the game and its terminator, and slack
    // for escape lines not yet dropped; the check of the game's length in
    // NextGame is what holds the limit exactly.
    largest = bytes < static_cast<size_t>(-1) - initialCap - 2 ? bytes + initialCap + 2 : static_cast<size_t>(-1);
}

void PgnReader::SetReadFailure(unsigned long long bytes, int e) {
    failAfter = bytes;
    failError = e;
}

bool PgnReader::CutAtCtrlZ(unsigned long long& offset, unsigned long long& after) {
    if (!textMode.Ended() || !done) return false;
    // The games are all handed out, so the buffer is free to read into.
    while (fd >= 0 && error == 0) {
        ssize_t n = ReadInput(buf, cap);
        if (n < 0) error = errno;
        if (n <= 0) break;
        bytesRead += static_cast<unsigned long long>(n);
        textMode.Take(buf, static_cast<size_t>(n));
    }
    offset = textMode.CtrlZOffset();
    after = textMode.BytesAfterCtrlZ();
    return textMode.TextAfterCtrlZ();
}

// Reads more input behind the bytes held. False at the end of the input.
bool PgnReader::Fill() {
    while (!eof) {
        // The game so far goes to the front, without the lines dropped from
        // it; a gap is closed early only when that frees as many bytes as
        // it moves, so a long game is not moved again and again.
        if (begin > 0 || gapEnd - gapAt >= end - begin - gapEnd) {
            std::memmove(buf, buf + begin, gapAt);
            std::memmove(buf + gapAt, buf + begin + gapEnd, end - begin - gapEnd);
            size_t gone = begin + gapEnd - gapAt;
            scan -= gone;
            end -= gone;
            begin = 0;
            gapEnd = gapAt;
        }
        // One byte stays free for the terminator of the last game. Growing
        // by half keeps the slack of a big game at half its size.
        if (cap - end - 1 < minRead) {
            size_t bigger = cap + cap / 2 < largest ? cap + cap / 2 : largest;
            char* grown = bigger > cap ? static_cast<char*>(std::realloc(buf, bigger)) : nullptr;
            if (grown) {
                buf = grown;
                cap = bigger;
            } else if (cap - end - 1 == 0) {
                error = ENOMEM;
                eof = true;
                return false;
            }
        }
        // No more at once than the first buffer held, so a grown buffer
        // holds little beyond the game that made it grow.
        size_t want = std::min(cap - end - 1, initialCap);
        if (failAfter - bytesRead < want) want = static_cast<size_t>(failAfter - bytesRead);
        ssize_t n = want > 0 ? ReadInput(buf + end, want) : -1;
        if (want == 0) errno = failError;
        if (n < 0) {
            if (errno == EINTR) continue;
            eof = true;
            // Behind a complete stream the text ends whole, so its last
            // game is read before the error is met.
            if (fd >= 0 && input.WholeBeforeFailure()) {
                lateError = errno;
                break;
            }
            error = errno;
            return false;
        }
        if (n == 0) {
            eof = true;
            break;
        }
        bytesRead += static_cast<unsigned long long>(n);
        size_t got = textMode.Take(buf + end, static_cast<size_t>(n));
        // A Ctrl-Z ends the input as if the file ended there.
        if (textMode.Ended()) eof = true;
        BlankNuls(buf + end, got);
        end += got;
        if (atFileStart) {
            // Editors put a UTF-8 byte order mark before the first tag; it is
            // known only once three bytes are in.
            if (end < 3 && !eof) continue;
            atFileStart = false;
            if (end >= 3 && std::memcmp(buf, "\xEF\xBB\xBF", 3) == 0) {
                std::memmove(buf, buf + 3, end - 3);
                end -= 3;
            }
        }
        if (end > scan) return true;
    }
    // Bytes kept back to see whether a byte order mark comes are still new.
    return end > scan;
}

template <bool kStopAtBrackets>
TagStop ScanTags(const char*& pos, const char* const e, TagState& state, const char* const text) {
    const char* p = pos;
    TagState resume = state;
    TagStop stop = TagStop::End;
    // Each state jumps straight to the next one: a switch in a loop costs a
    // hard-to-predict indirect branch at every quote and bracket of a header.
#if defined(KAVRIN_USE_SSE2)
    // Headers are dense with quotes and brackets. Taking them from bit masks
    // of 64 bytes at a time keeps each step off the memory loads. A tag
    // resumed at a line start may open an escape line there, which only the
    // slow path looks for.
    if (e - p >= 64 && !(resume == TagState::Tag && IsEscapeLine(p, text))) {
        const char* w = p;
        HeaderBits b = LoadHeaderBits(w);
        unsigned i = 0;
        uint64_t m;
        unsigned j;
        switch (resume) {
        case TagState::Tag: goto fast_tag;
        case TagState::Quote: goto fast_quote;
        case TagState::QuoteEscape: goto fast_escape;
        case TagState::Before: goto fast_before;
        }
    next_window:
        w += 64;
        i = 0;
        if (e - w < 64) {
            p = w;
            goto slow;
        }
        b = LoadHeaderBits(w);
        switch (resume) {
        case TagState::Tag: goto fast_tag;
        case TagState::Quote: goto fast_quote;
        case TagState::QuoteEscape: goto fast_escape;
        case TagState::Before: goto fast_before;
        }
    fast_before:
        resume = TagState::Before;
        if (i >= 64) goto next_window;
        m = b.nonspace & (~uint64_t{0} << i);
        if (!m) goto next_window;
        j = static_cast<unsigned>(__builtin_ctzll(m));
        p = w + j;
        if (!(b.open >> j & 1)) {
            stop = IsEscapeLine(p, text) ? TagStop::EscapeLine : TagStop::Movetext;
            goto out;
        }
        i = j + 1;
        if constexpr (kStopAtBrackets) {
            resume = TagState::Tag;
            stop = TagStop::Bracket;
            goto out;
        }
    fast_tag:
        resume = TagState::Tag;
        if (i >= 64) goto next_window;
        m = (b.quote | b.close | b.newline) & (~uint64_t{0} << i);
        if (!m) goto next_window;
        j = static_cast<unsigned>(__builtin_ctzll(m));
        i = j + 1;
        if (b.newline >> j & 1) goto fast_before;
        if (b.close >> j & 1) {
            if constexpr (kStopAtBrackets) {
                p = w + j;
                resume = TagState::Before;
                stop = TagStop::Bracket;
                goto out;
            }
            goto fast_before;
        }
    fast_quote:
        resume = TagState::Quote;
        if (i >= 64) goto next_window;
        m = (b.quote | b.newline | b.backslash) & (~uint64_t{0} << i);
        if (!m) goto next_window;
        j = static_cast<unsigned>(__builtin_ctzll(m));
        i = j + 1;
        if (b.quote >> j & 1) goto fast_tag;
        if (b.newline >> j & 1) goto cut_quote;
    fast_escape:
        resume = TagState::QuoteEscape;
        if (i >= 64) goto next_window;
        ++i;
        if (b.newline >> (i - 1) & 1) goto cut_quote;
        goto fast_quote;
    cut_quote:
        // A value cut by its line end is rare; the slow path looks at the
        // line start behind it for an escape line.
        p = w + i;
        resume = TagState::Tag;
        goto slow;
    }
slow:
#endif
    switch (resume) {
    case TagState::Tag: goto tag;
    case TagState::Quote: goto quote;
    case TagState::QuoteEscape: goto escape;
    case TagState::Before: goto before;
    }
before:
    for (; p < e; ++p) {
        if (*p == '[') {
            if constexpr (kStopAtBrackets) {
                resume = TagState::Tag;
                stop = TagStop::Bracket;
                goto out;
            }
            ++p;
            goto tag;
        }
        // The first other byte is the first of the movetext.
        if (!IsPgnSpace(static_cast<unsigned char>(*p))) {
            resume = TagState::Before;
            stop = IsEscapeLine(p, text) ? TagStop::EscapeLine : TagStop::Movetext;
            goto out;
        }
    }
    resume = TagState::Before;
    goto out;
tag:
    // A line start in a tag comes after a quoted value that the line end cut.
    if (p < e && IsEscapeLine(p, text)) {
        resume = TagState::Tag;
        stop = TagStop::EscapeLine;
        goto out;
    }
    // A line feed ends a tag whose "]" is missing, so the next game's tags
    // and the moves between stay what they are.
    p = FindFirstOf(p, e, ']', '"', '\n');
    if (p == e) {
        resume = TagState::Tag;
        goto out;
    }
    if (*p == '\n') {
        ++p;
        goto before;
    }
    if (*p == ']') {
        if constexpr (kStopAtBrackets) {
            resume = TagState::Before;
            stop = TagStop::Bracket;
            goto out;
        }
        ++p;
        goto before;
    }
    ++p;
quote:
    p = FindFirstOf(p, e, '"', '\n', '\\');
    if (p == e) {
        resume = TagState::Quote;
        goto out;
    }
    if (*p++ != '\\') goto tag;
escape:
    if (p == e) {
        resume = TagState::QuoteEscape;
        goto out;
    }
    // A line feed ends the value even when escaped.
    if (*p++ == '\n') goto tag;
    goto quote;
out:
    pos = p;
    state = resume;
    return stop;
}

template TagStop ScanTags<false>(const char*&, const char*, TagState&, const char*);
template TagStop ScanTags<true>(const char*&, const char*, TagState&, const char*);

size_t LikelyGameStart(const char* p, size_t from, size_t end) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (size_t i = from > 0 ? from : 1; i < end; ++i) {
        const void* open = std::memchr(p + i, '[', end - i);
        if (!open) break;
        i = static_cast<size_t>(static_cast<const char*>(open) - p);
        if (p[i - 1] != '\n') continue;
        size_t j = i - 1;
        while (j > 0 && blank(p[j - 1])) --j;
        if (j == 0) continue;
        const void* lf = memrchr(p, '\n', j);
        size_t k = lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) + 1 : 0;
        while (p[k] == ' ' || p[k] == '\t') ++k;
        if (p[k] != '[') return i;
    }
    return end;
}

bool FindCut(int fd, unsigned long long from, unsigned long long limit, std::vector<char>& window,
             unsigned long long& cut) {
    // Each window moves on by at least half its size.
    const size_t behind = std::min<size_t>(4096, window.size() / 2);
    if (window.size() < 2) return false;
    while (from < limit) {
        unsigned long long at = from > behind ? from - behind : 0;
        size_t want = static_cast<size_t>(std::min<unsigned long long>(window.size(), limit - at));
        ssize_t n;
        while ((n = ::pread(fd, window.data(), want, static_cast<off_t>(at))) < 0 && errno == EINTR) {
        }
        if (n <= static_cast<ssize_t>(from - at)) return false;
        size_t i = LikelyGameStart(window.data(), static_cast<size_t>(from - at), static_cast<size_t>(n));
        if (i < static_cast<size_t>(n)) {
            cut = at + i;
            return true;
        }
        from = at + static_cast<unsigned long long>(n);
    }
    return false;
}

namespace {

bool IsTagBlank(char c) { return c == ' ' || c == '\t'; }

// The tag whose text follows its "[" at [p, e): true when it is named name,
// with its value found as FindTagValues says.
bool TagNamed(const char* p, const char* e, const char* name, TagValue& value) {
    // Only the tag's own line counts: one without its "]" ends there.
    if (const void* line = std::memchr(p, '\n', static_cast<size_t>(e - p))) e = static_cast<const char*>(line);
    while (p < e && IsTagBlank(*p)) ++p;
    const size_t n = std::strlen(name);
    if (static_cast<size_t>(e - p) <= n || std::memcmp(p, name, n) != 0) return false;
    p += n;
    if (*p != '"' && !IsTagBlank(*p)) return false;
    while (p < e && IsTagBlank(*p)) ++p;
    value = TagValue{p, 0};
    if (p == e || *p != '"') return true;
    ++value.text;
    for (const char* q = e; q > value.text; --q)
        if (q[-1] == '"') {
            value.length = static_cast<size_t>(q - 1 - value.text);
            break;
        }
    return true;
}

// The names, by bit, that stand behind some "[" of [p, e), past blanks:
// any tag of that name has one. Most headers have none of them, and this
// costs a fraction of running the states.
unsigned NamesBehindBrackets(const char* p, const char* e, const char* const* names, int count) {
    unsigned found = 0;
    while ((p = static_cast<const char*>(std::memchr(p, '[', static_cast<size_t>(e - p))))) {
        ++p;
        const char* q = p;
        while (q < e && IsTagBlank(*q)) ++q;
        if (q == e) break;
        for (int k = 0; k < count; ++k) {
            if (*q != *names[k]) continue;
            const size_t n = std::strlen(names[k]);
            if (static_cast<size_t>(e - q) >= n && std::memcmp(q, names[k], n) == 0) found |= 1u << k;
        }
    }
    return found;
}

}  // namespace

void FindTagValues(const char* header, size_t length, const char* const* names, int count, TagValue* values) {
    for (int k = 0; k < count; ++k) values[k] = TagValue{nullptr, 0};
    const char* p = header;
    const char* const e = header + length;
    unsigned wanted = NamesBehindBrackets(p, e, names, count);
    TagState state = TagState::Before;
    const char* open = nullptr;
    while (wanted) {
        const TagStop stop = ScanTags<true>(p, e, state, header);
        // A tag runs from its "[" to its "]", the next "[" or the end.
        for (int k = 0; open && k < count; ++k)
            if ((wanted >> k & 1) && TagNamed(open + 1, p, names[k], values[k])) wanted &= ~(1u << k);
        if (stop != TagStop::Bracket) break;
        open = *p == '[' ? p : nullptr;
        ++p;
    }
}

// Advances scan through the bytes held. True when the game ends at scan
// (a "[" that starts the next game); false when more input is needed.
bool PgnReader::Scan() {
    const char* p = buf + scan;
    const char* const e = buf + end;
    const char* const game = buf + begin;
    bool found = false;
    if (escaping) {
        escaping = false;
        if (!SkipEscapeLine(p, e)) goto out;
    }
    if (phase == IN_BRACE) goto brace;
    if (phase == HEADER) {
        for (;;) {
            TagStop stop = ScanTags<false>(p, e, tags, game);
            if (stop == TagStop::End) goto out;
            if (stop == TagStop::Movetext) break;
            if (!SkipEscapeLine(p, e)) goto out;
        }
        movetextAt = static_cast<size_t>(p - game) - (gapEnd - gapAt);
        phase = MOVETEXT;
    }
movetext:
    p = FindFirstOf(p, e, '[', '{', '%');
    phase = MOVETEXT;
    if (p == e) goto out;
    if (*p == '[') {
        found = true;
        goto out;
    }
    if (*p == '%') {
        if (!IsEscapeLine(p, game)) {
            ++p;
        } else if (!SkipEscapeLine(p, e)) {
            goto out;
        }
        goto movetext;
    }
    ++p;
brace:
    // Inside a comment only a "[" that starts a line begins a new game,
    // so one unclosed brace cannot swallow the rest of the file.
    // p[-1] exists: the "{" stands before p in this game.
    p = FindFirstOf(p, e, '}', '[', '[');
    phase = IN_BRACE;
    if (p == e) goto out;
    if (*p == '}') {
        ++p;
        goto movetext;
    }
    if (p[-1] == '\n') {
        found = true;
        goto out;
    }
    ++p;
    goto brace;
out:
    scan = p - buf;
    return found;
}

// An escape line goes from the game's text up to its line end. The bytes
// after it move down only when the next one is met or the game ends, so
// each byte of a game moves at most once.
bool PgnReader::SkipEscapeLine(const char*& p, const char* e) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(e - p)));
    const char* to = lf ? lf : e;
    size_t at = static_cast<size_t>(p - (buf + begin));
    if (gapAt != gapEnd) std::memmove(buf + begin + gapAt, buf + begin + gapEnd, at - gapEnd);
    gapAt += at - gapEnd;
    gapEnd = static_cast<size_t>(to - (buf + begin));
    p = to;
    escaping = !lf;
    return lf != nullptr;
}

// The game's text, from begin to stop less the escape lines, made whole
// and terminated; returns its length.
size_t PgnReader::CloseGame(size_t stop) {
    size_t length = stop - begin;
    bool dropped = gapAt != gapEnd;
    if (dropped) {
        std::memmove(buf + begin + gapAt, buf + begin + gapEnd, length - gapEnd);
        length -= gapEnd - gapAt;
    }
    gapAt = gapEnd = 0;
    if (!dropped && stop < end) {
        // The "[" there is the first byte of the next game; it is put back on the next call.
        restoreBracket = true;
    }
    buf[begin + length] = '\0';
    return length;
}

bool PgnReader::NextGame(char*& text, size_t& length) {
    size_t movetext;
    return NextGame(text, length, movetext);
}

bool PgnReader::NextGame(char*& text, size_t& length, size_t& movetext) {
    if (done) return false;
    movetextAt = kNone;
    if (restoreBracket) {
        buf[begin] = '[';
        restoreBracket = false;
    }
    phase = HEADER;
    tags = TagState::Before;
    scan = begin;
    bool more = false;
    for (;;) {
        if (Scan()) {
            more = true;
            break;
        }
        if (!Fill()) break;
    }
    if (!more && error != 0) {
        done = true;
        return false;
    }
    if (source) {
        gameStart = gameEnd;
        if (more)
            gameEnd = SourceOffsetOf(scan);
        else
            gameEnd = sourceOffset + (textMode.Ended() ? textMode.CtrlZOffset() : textMode.Taken());
    }
    text = buf + begin;
    length = CloseGame(more ? scan : end);
    if (length > gameLimit) {
        error = ENOMEM;
        done = true;
        return false;
    }
    if (length == 0 && !emptyIsGame) {
        done = true;
        return false;
    }
    movetext = movetextAt == kNone ? length : movetextAt;
    if (more) {
        begin = scan;
    } else {
        done = true;
        error = lateError;
    }
    return true;
}
