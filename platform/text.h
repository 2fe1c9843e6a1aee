// Bytes from files reach the screen through here. Used inside the
// platform layer only.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <vector>

// Valid UTF-8 is read as UTF-8; anything else as Windows-1252, so both
// modern files and older ones show accented names. Line ends are kept.
QString DecodeBytes(const char* bytes);
QString DecodeBytes(const char* bytes, size_t n);

// The n bytes in the reading given: UTF-8, or else Windows-1252, for a
// piece of a text that is read as a whole.
QString DecodeBytesAs(const char* bytes, size_t n, bool utf8);

// DecodeBytes for display: CR LF, LF and a lone CR all become one line break.
QString TextFromBytes(const char* bytes);

// Whether the n bytes are valid UTF-8, and so read as UTF-8.
bool IsUtf8(const char* bytes, size_t n);

// Where the character that begins at byte offset of the n bytes stands in
// their TextFromBytes, counted in UTF-16 units as text positions are;
// utf8 is IsUtf8 of all n.
qsizetype TextPosition(const char* bytes, size_t n, size_t offset, bool utf8);

// The inverse: the byte offset where the character at position of the
// n bytes' TextFromBytes begins; n for a position past the end.
size_t ByteOffsetOf(const char* bytes, size_t n, qsizetype position, bool utf8);

std::string TextToUtf8(const QString& text);

// A text shown in pieces of bounded length. Qt lays out a paragraph as a
// whole, and one with no break in it in a time that grows with the square
// of its length, so a long paragraph or word would hold the window for
// minutes. A paragraph is cut after a blank once it is kLongestPiece
// long, and a run without a blank once it is kLongestRun long, where it
// would wrap anywhere anyway; each cut is a line break that the text given
// does not hold, and that every reading back takes out again.
class PiecedText {
public:
    static constexpr qsizetype kLongestPiece = 32768;
    static constexpr qsizetype kLongestRun = 4096;

    // The text to show for text, which follows what was added before.
    QString Add(const QString& text);
    void Clear();
    // Where position p of the text given stands in the text shown; a
    // selection's end stays before a cut at p, its start goes after it.
    qsizetype Shown(qsizetype p, bool end = false) const;
    // Shown text that starts at position from of the text shown, with the
    // cuts taken out.
    QString Given(const QString& shown, qsizetype from = 0) const;
    // Where position p of the text shown stands in the text given; a cut
    // stands for the character after it.
    qsizetype GivenPosition(qsizetype p) const;

private:
    // How many cuts stand before position p of the text shown.
    size_t CutsBeforeShown(qsizetype p) const;

    std::vector<qsizetype> cuts;   // in the text given, each before the character it stands before
    qsizetype length = 0;          // of the text given so far
    qsizetype piece = 0, run = 0;  // lengths at its end
    bool afterBlank = false;
};
