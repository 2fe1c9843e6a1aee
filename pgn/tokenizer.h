// The movetext tokenizer and comment lifting: where tokens start and end,
// which are results and move numbers, and the comments, variations and NAGs
// between them, lifted into a display text or stepped over. The window's
// replay cuts one token at a time (CutToken, then ScanComments after it);
// the one-pass check cuts each token once as it walks (CutSkipping, then
// KindOf), and must cut the same tokens.
#pragma once

#include <cstddef>

#include "engine/dsp.h"

namespace PAPE {
// What atol gives for s: leading whitespace, a sign, decimal digits (0 when
// there are none), saturated at the range of long. Move numbers are
// compared with it: no move number comes near the range, so a run of
// digits equals one exactly when their values are equal, however many
// digits it has.
long atol(const char* s);
// The same kept to 32 bits like the half-move counters.
int atoi(const char* s);
}  // namespace PAPE

// Byte sets, by byte value.
struct DelimiterSet {
    bool is[256] = {};
    explicit constexpr DelimiterSet(const char* chars) {
        for (; *chars; ++chars) is[static_cast<unsigned char>(*chars)] = true;
        is[0] = false;
    }
};

// The first token is cut with fewer delimiters than the rest.
inline constexpr DelimiterSet kFirstDelimiters(" .!?\t\n");
inline constexpr DelimiterSet kDelimiters(" .+#!?\t\n\r");

// The bytes that end a later token, the terminator included; with cut,
// also the "=" at which a move text is cut.
struct TokenEnds {
    bool is[256] = {};
    explicit constexpr TokenEnds(bool cut) {
        for (int c = 0; c < 256; ++c) is[c] = kDelimiters.is[c];
        is[0] = true;
        is[static_cast<unsigned char>('=')] = cut;
    }
};
inline constexpr TokenEnds kEnds(false);
inline constexpr TokenEnds kEndsOrCut(true);

// The bytes at which the comment scan has something to do.
struct CommentStarts {
    bool is[256] = {};
    constexpr CommentStarts() {
        for (const char* c = "{;($ \t\n\r+#?!"; *c; ++c) is[static_cast<unsigned char>(*c)] = true;
        is[0] = true;
    }
};
inline constexpr CommentStarts kCommentStarts;

inline bool IsResult(const char* t) {
    // Byte by byte, each test stops at the terminator.
    switch (t[0]) {
    case '*': return t[1] == '\0';
    case '0': return t[1] == '-' && t[2] == '1' && t[3] == '\0';
    case '1':
        if (t[1] == '-') return t[2] == '0' && t[3] == '\0';
        return t[1] == '/' && t[2] == '2' && t[3] == '-' && t[4] == '1' && t[5] == '/' && t[6] == '2' && t[7] == '\0';
    default: return false;
    }
}

// Whether s is a run of decimal digits, at least one.
bool AllDigits(const char* s);

// Where the comment scan after a token stops, with nothing lifted or
// blanked: the same steps as ScanComments without the copying.
char* SkipComments(char* s);
// Lifts the comments, variations and NAGs that start at s into out,
// blanking them in s, and stops at the next token. Returns the end of what
// it wrote (not terminated): at most twice what it lifts, as LF becomes
// CR LF and each comment adds a CR LF no longer than what it consumed.
char* ScanComments(char* s, char* out);
// Cuts the token at scanpos, after any of delimiters, in place, and moves
// scanpos past the delimiter that ends it; null when none is left. The
// comments after it are the caller's to lift.
char* CutToken(char*& scanpos, const bool* delimiters);

// Cuts the next token at p as CutToken does with kDelimiters, and moves p
// past the comments after it; null when none is left. length is how much of it
// stands before its first "=", and choice the piece code after that "=",
// or -1 when it holds none.
inline char* CutSkipping(char*& p, size_t& length, short& choice) {
    char* s = p;
    while (kDelimiters.is[static_cast<unsigned char>(*s)]) ++s;
    if (!*s) {
        p = s;
        return nullptr;
    }
    char* token = s;
    while (!kEndsOrCut.is[static_cast<unsigned char>(*s)]) ++s;
    length = static_cast<size_t>(s - token);
    choice = -1;
    if (*s == '=') {
        choice = CharToPiece(s[1]);
        while (!kEnds.is[static_cast<unsigned char>(*s)]) ++s;
    }
    if (*s) {
        *s++ = '\0';
        // Mostly the next token starts right behind the delimiter.
        if (kCommentStarts.is[static_cast<unsigned char>(*s)]) s = SkipComments(s);
    }
    p = s;
    return token;
}

// Where the token after t starts when the one-pass check's table cannot
// say: found again as CutSkipping found it, t not yet played.
char* FarToken(char* t);

// The kinds of token the one-pass check tells apart.
enum TokenKind { kMoveToken, kNumberToken, kResultToken };

// The kind of token t, and what PAPE::atol gives for it as a move number.
// Moves start with a letter, so most tokens are told apart by their first
// byte; a run of eighteen digits or fewer is its own value.
inline int KindOf(const char* t, long long& number) {
    const unsigned char first = static_cast<unsigned char>(t[0]);
    number = 0;
    if (first >= 'A') return kMoveToken;
    if (first >= '0' && first <= '9') {
        unsigned long long v = 0;
        const char* r = t;
        for (; *r >= '0' && *r <= '9'; ++r) v = v * 10 + static_cast<unsigned>(*r - '0');
        if (!*r) {
            number = r - t <= 18 ? static_cast<long long>(v) : PAPE::atol(t);
            return kNumberToken;
        }
    }
    number = PAPE::atol(t);
    return IsResult(t) ? kResultToken : kMoveToken;
}
