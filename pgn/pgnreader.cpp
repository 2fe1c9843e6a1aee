#include "pgnreader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kInitialCapacity = size_t{1} << 20;
// Never read less than this at once, so a big game costs few copies.
constexpr size_t kMinRead = size_t{256} << 10;

inline bool IsPgnSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Drops every carriage return from [p, p + n) in place; returns the new length.
size_t DropCarriageReturns(char* p, size_t n) {
    char* cr = static_cast<char*>(std::memchr(p, '\r', n));
    if (!cr) return n;
    char* out = cr;
    char* in = cr + 1;
    char* stop = p + n;
    while (in < stop) {
        char* next = static_cast<char*>(std::memchr(in, '\r', stop - in));
        size_t run = (next ? next : stop) - in;
        std::memmove(out, in, run);
        out += run;
        in += run + 1;
    }
    return out - p;
}

}  // namespace

PgnReader::PgnReader()
    : fd(-1), ownsFd(false), eof(true), done(true), restoreBracket(false), state(BEFORE_MOVETEXT),
      buf(nullptr), cap(0), begin(0), scan(0), end(0), bytesRead(0), error(0) {}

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
    int f = ::open(path, O_RDONLY | O_CLOEXEC);
    if (f < 0) return false;
    struct stat st;
    if (::fstat(f, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(f);
        errno = EISDIR;
        return false;
    }
    if (!OpenFd(f)) {
        int saved = errno;
        ::close(f);
        errno = saved;
        return false;
    }
    ownsFd = true;
    return true;
}

bool PgnReader::OpenFd(int f) {
    Close();
    if (f < 0) {
        errno = EBADF;
        return false;
    }
    if (!buf) {
        buf = static_cast<char*>(std::malloc(kInitialCapacity));
        if (!buf) {
            errno = ENOMEM;
            return false;
        }
        cap = kInitialCapacity;
    }
    fd = f;
    ownsFd = false;
    eof = false;
    done = false;
    return true;
}

void PgnReader::Close() {
    if (ownsFd && fd >= 0) ::close(fd);
    fd = -1;
    ownsFd = false;
    eof = true;
    done = true;
    restoreBracket = false;
    state = BEFORE_MOVETEXT;
    begin = scan = end = 0;
    bytesRead = 0;
    error = 0;
}

unsigned long long PgnReader::BytesRead() const { return bytesRead; }

int PgnReader::Error() const { return error; }

// Reads more input behind the bytes held. False at the end of the input.
bool PgnReader::Fill() {
    while (!eof) {
        if (begin > 0) {
            std::memmove(buf, buf + begin, end - begin);
            scan -= begin;
            end -= begin;
            begin = 0;
        }
        // One byte stays free for the terminator of the last game.
        if (cap - end - 1 < kMinRead) {
            size_t bigger = cap * 2;
            char* grown = static_cast<char*>(std::realloc(buf, bigger));
            if (!grown) {
                error = ENOMEM;
                eof = true;
                return false;
            }
            buf = grown;
            cap = bigger;
        }
        ssize_t n = ::read(fd, buf + end, cap - end - 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            eof = true;
            return false;
        }
        if (n == 0) {
            eof = true;
            return false;
        }
        bytesRead += static_cast<unsigned long long>(n);
        size_t got = static_cast<size_t>(n);
        // Text mode: a Ctrl-Z ends the input as if the file ended there.
        if (char* z = static_cast<char*>(std::memchr(buf + end, 0x1A, got))) {
            got = z - (buf + end);
            eof = true;
        }
        got = DropCarriageReturns(buf + end, got);
        end += got;
        if (got > 0) return true;
    }
    return false;
}

// Advances scan through the bytes held. True when the game ends at scan
// (a "[" that starts the next game); false when more input is needed.
bool PgnReader::Scan() {
    char* p = buf + scan;
    char* const e = buf + end;
    bool found = false;
    while (p < e && !found) {
        switch (state) {
        case BEFORE_MOVETEXT:
            while (p < e) {
                unsigned char c = static_cast<unsigned char>(*p);
                if (c == '[') {
                    ++p;
                    state = IN_TAG;
                    break;
                }
                if (!IsPgnSpace(c)) {
                    // This byte is the first of the movetext; MOVETEXT looks at it.
                    state = MOVETEXT;
                    break;
                }
                ++p;
            }
            break;
        case IN_TAG:
            while (p < e) {
                char c = *p++;
                if (c == ']') {
                    state = BEFORE_MOVETEXT;
                    break;
                }
                if (c == '"') {
                    state = IN_QUOTE;
                    break;
                }
            }
            break;
        case IN_QUOTE:
            while (p < e) {
                char c = *p++;
                if (c == '"' || c == '\n') {
                    state = IN_TAG;
                    break;
                }
                if (c == '\\') {
                    state = IN_QUOTE_ESCAPE;
                    break;
                }
            }
            break;
        case IN_QUOTE_ESCAPE:
            // A line feed ends the value even when escaped.
            state = *p++ == '\n' ? IN_TAG : IN_QUOTE;
            break;
        case MOVETEXT: {
            char* bracket = static_cast<char*>(std::memchr(p, '[', e - p));
            char* limit = bracket ? bracket : e;
            char* brace = static_cast<char*>(std::memchr(p, '{', limit - p));
            if (brace) {
                p = brace + 1;
                state = IN_BRACE;
            } else if (bracket) {
                p = bracket;
                found = true;
            } else {
                p = e;
            }
            break;
        }
        case IN_BRACE: {
            char* close = static_cast<char*>(std::memchr(p, '}', e - p));
            char* limit = close ? close : e;
            // Inside a comment only a "[" that starts a line begins a new game,
            // so one unclosed brace cannot swallow the rest of the file.
            // p[-1] exists: the "{" stands before p in this game.
            char* bracket;
            while ((bracket = static_cast<char*>(std::memchr(p, '[', limit - p))) != nullptr) {
                if (bracket[-1] == '\n') break;
                p = bracket + 1;
            }
            if (bracket) {
                p = bracket;
                found = true;
            } else if (close) {
                p = close + 1;
                state = MOVETEXT;
            } else {
                p = e;
            }
            break;
        }
        }
    }
    scan = p - buf;
    return found;
}

bool PgnReader::NextGame(char*& text, size_t& length) {
    if (done) return false;
    if (restoreBracket) {
        buf[begin] = '[';
        restoreBracket = false;
    }
    state = BEFORE_MOVETEXT;
    scan = begin;
    for (;;) {
        if (Scan()) {
            // The "[" is the first byte of the next game; it is put back on the next call.
            text = buf + begin;
            length = scan - begin;
            buf[scan] = '\0';
            restoreBracket = true;
            begin = scan;
            return true;
        }
        if (!Fill()) break;
    }
    text = buf + begin;
    length = end - begin;
    buf[end] = '\0';
    done = true;
    return true;
}

size_t MovetextOffset(const char* game, size_t length) {
    enum { BEFORE, TAG, QUOTE } state = BEFORE;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(game[i]);
        switch (state) {
        case BEFORE:
            if (c == '[')
                state = TAG;
            else if (!IsPgnSpace(c))
                return i;
            break;
        case TAG:
            if (c == ']')
                state = BEFORE;
            else if (c == '"')
                state = QUOTE;
            break;
        case QUOTE:
            if (c == '"' || c == '\n') {
                state = TAG;
            } else if (c == '\\' && i + 1 < length) {
                ++i;
                if (game[i] == '\n') state = TAG;
            }
            break;
        }
    }
    return length;
}
