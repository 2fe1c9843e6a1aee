// Bytes from files reach the screen through here. Used inside the
// platform layer only.
#pragma once

#include <QString>
#include <cstddef>
#include <string>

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
