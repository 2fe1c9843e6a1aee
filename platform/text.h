// Bytes from files reach the screen through here. Used inside the
// platform layer only.
#pragma once

#include <QString>
#include <string>

// Valid UTF-8 is read as UTF-8; anything else as Windows-1252, so both
// modern files and older ones show accented names. Line ends are kept.
QString DecodeBytes(const char* bytes);

// DecodeBytes for display: CR LF, LF and a lone CR all become one line break.
QString TextFromBytes(const char* bytes);

// Where the character that begins at byte offset of bytes stands in
// TextFromBytes(bytes), counted in UTF-16 units as text positions are.
qsizetype TextPosition(const char* bytes, size_t offset);

std::string TextToUtf8(const QString& text);
