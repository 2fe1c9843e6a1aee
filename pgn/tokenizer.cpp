/*
 * Walks movetext in a null-terminated buffer, cutting tokens out in place and skipping or lifting
 * the comments, variations and NAGs between them. Cutting overwrites the delimiter after a token,
 * so the buffer must be writable. SkipComments and ScanComments step through the same bytes in the
 * same way and must change together, or they would stop at different tokens. Text that ends inside
 * a comment or variation ends the scan at the terminator.
 */
#include "pgn/tokenizer.h"

#include <climits>
#include <cstring>

namespace {

inline char* PutLine(char* out, char c) {
    if (c == '\n') *out++ = '\r';
    *out++ = c;
    return out;
}

}  // namespace

long PAPE::atol(const char* s) {
    // strtol by hand: it is asked of every move number of every game, and
    // the library call went through locale checks each time.
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    constexpr unsigned long long kMax = static_cast<unsigned long long>(LONG_MAX);
    // A negative number may be one larger in size, as LONG_MIN is -LONG_MAX - 1.
    const unsigned long long limit = negative ? kMax + 1 : kMax;
    unsigned long long v = 0;
    // Eighteen digits cannot pass the range; only longer runs are checked.
    for (int i = 0; i < 18 && *s >= '0' && *s <= '9'; ++i, ++s) v = v * 10 + static_cast<unsigned>(*s - '0');
    for (; *s >= '0' && *s <= '9'; ++s) {
        unsigned digit = static_cast<unsigned>(*s - '0');
        // Tests v * 10 + digit > limit without overflowing. With a 64-bit long and v =
        // 922337203685477580, digit 7 makes the bound 922337203685477580 and is taken in, while
        // digit 8 makes it 922337203685477579 and saturates.
        if (v > (limit - digit) / 10) {
            v = limit;
            break;
        }
        v = v * 10 + digit;
    }
    // Negating while unsigned lets the size LONG_MAX + 1 become LONG_MIN without a signed
    // overflow.
    if (negative) v = 0 - v;
    return static_cast<long>(v);
}

int PAPE::atoi(const char* s) { return static_cast<int>(static_cast<unsigned int>(PAPE::atol(s))); }

bool AllDigits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

char* SkipComments(char* s) {
    for (;;) {
        switch (*s) {
        case '\0': return s;
        case '{':
            do ++s;
            while (*s && *s != '}');
            if (*s) ++s;
            break;
        case ';':
            // The line feed stays, to be stepped over next.
            do ++s;
            while (*s && *s != '\n');
            break;
        case '(': {
            int depth = 0;
            do {
                char c = *s;
                if (!c) return s;
                if (c == '(') {
                    ++depth;
                } else if (c == ')') {
                    --depth;
                } else if (c == '{') {
                    while (*s && *s != '}') ++s;
                    // s now stands on the closing brace, which the step below passes; parentheses
                    // within the braces were not counted.
                    if (!*s) return s;
                }
                ++s;
            } while (depth > 0);
            break;
        }
        case '$':
            while (*s && *s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') ++s;
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '+':
        case '#':
        case '?':
        case '!': ++s; break;
        default: return s;
        }
    }
}

// Lifted bytes become spaces, so the text keeps its length and CutToken with kDelimiters steps
// over them. From "{ok} e4" out gets "ok" and a CR LF, and s is left as five spaces and "e4".
// Braces and semicolons are dropped from the output, but a variation keeps its parentheses and a
// NAG its "$".
char* ScanComments(char* s, char* out) {
    for (;;) {
        switch (*s) {
        case '\0': return out;
        case '{':
            *s++ = ' ';
            while (*s && *s != '}') {
                out = PutLine(out, *s);
                *s++ = ' ';
            }
            if (!*s) return out;
            *s++ = ' ';
            *out++ = '\r';
            *out++ = '\n';
            break;
        case ';':
            *s++ = ' ';
            while (*s && *s != '\n') {
                *out++ = *s;
                *s++ = ' ';
            }
            if (!*s) return out;
            *out++ = '\r';
            *out++ = '\n';
            break;
        case '(': {
            int depth = 0;
            do {
                char c = *s;
                if (!c) return out;
                if (c == '(') {
                    ++depth;
                } else if (c == ')') {
                    --depth;
                } else if (c == '{') {
                    // A comment inside a variation is copied whole; its
                    // parentheses are prose, not nesting.
                    while (*s && *s != '}') {
                        out = PutLine(out, *s);
                        *s++ = ' ';
                    }
                    if (!*s) return out;
                    // The opening brace is already copied; c now stands for the closing one, which
                    // the shared step below writes and blanks.
                    c = '}';
                }
                out = PutLine(out, c);
                *s++ = ' ';
            } while (depth > 0);
            *out++ = '\r';
            *out++ = '\n';
            break;
        }
        case '$':
            while (*s && *s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') {
                *out++ = *s;
                *s++ = ' ';
            }
            *out++ = ' ';
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '+':
        case '#':
        case '?':
        case '!': ++s; break;
        default: return out;
        }
    }
}

char* CutToken(char*& scanpos, const bool* delimiters) {
    char* p = scanpos;
    while (*p && delimiters[static_cast<unsigned char>(*p)]) ++p;
    if (!*p) {
        scanpos = p;
        return nullptr;
    }
    char* token = p;
    while (*p && !delimiters[static_cast<unsigned char>(*p)]) ++p;
    if (*p) {
        *p = '\0';
        scanpos = p + 1;
    } else {
        // Staying on the terminator makes the next call return null instead of reading past the
        // text.
        scanpos = p;
    }
    return token;
}

char* FarToken(char* t) {
    // Reads the byte after t's terminator, so t must have been ended by a delimiter and not by the
    // end of the text. "e8=Q" must still be whole: with a terminator in place of "=", the result
    // would be "Q".
    char* s = t + std::strlen(t) + 1;
    if (kCommentStarts.is[static_cast<unsigned char>(*s)]) s = SkipComments(s);
    while (kDelimiters.is[static_cast<unsigned char>(*s)]) ++s;
    return s;
}
