// The choices kept between runs in the desktop's settings store: the files
// last opened, and yes-or-no choices such as the board's orientation. A
// store that is missing, broken or unwritable gives the defaults.
#pragma once

#include <string>
#include <vector>

constexpr size_t kRecentFileCount = 8;

// The files last opened, newest first; at most kRecentFileCount.
std::vector<std::string> ReadRecentFiles();
void KeepRecentFiles(const std::vector<std::string>& files);
// Puts path first in files, once, and drops what falls past the count.
void PutFirst(std::vector<std::string>& files, const std::string& path);

bool ReadFlag(const char* key, bool fallback);
void KeepFlag(const char* key, bool value);
std::string ReadText(const char* key);
void KeepText(const char* key, const std::string& value);

// Paths are any bytes; the store keeps text. Bytes that are not printable
// ASCII, and '%', are written as %XX.
std::string EscapePath(const std::string& path);
// The path back; text that no EscapePath made gives an empty one.
std::string UnescapePath(const std::string& text);
