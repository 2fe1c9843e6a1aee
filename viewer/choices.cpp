/*
 * Turns recent-file lists, flags and plain texts into strings in the settings store and back.
 * Paths pass through EscapePath on the way out and UnescapePath on the way in, while ReadText and
 * KeepText hand their text over unescaped.
 */
#include "viewer/choices.h"

#include <algorithm>
#include <cstdio>

#include "platform/settings.h"

namespace {

constexpr char kYes[] = "1";
constexpr char kNo[] = "0";

// Slots count from 0 but keys from 1: slot 0 is RecentFiles/File1.
std::string RecentKey(size_t i) { return "RecentFiles/File" + std::to_string(i + 1); }

// Takes capitals only, as EscapePath's %02X writes them; -1 for anything else.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string EscapePath(const std::string& path) {
    std::string out;
    // Unsigned, so that a byte such as 0xC3 gives %C3 and is not sign-extended.
    for (unsigned char c : path) {
        if (c >= 0x20 && c < 0x7F && c != '%') {
            out += static_cast<char>(c);
            continue;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
    }
    return out;
}

std::string UnescapePath(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7F) return std::string();
        if (c != '%') {
            out += static_cast<char>(c);
            continue;
        }
        // Both digits must be there: "%4" fails with i + 2 = 2 and size 2.
        if (i + 2 >= text.size()) return std::string();
        const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::string();
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::vector<std::string> ReadRecentFiles() {
    std::vector<std::string> files;
    for (size_t i = 0; i < kRecentFileCount; ++i) {
        const std::string path = UnescapePath(GetProfileText(RecentKey(i).c_str(), ""));
        // Empty or undecodable slots are skipped; of duplicates the first, newest, stays.
        if (!path.empty() && std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    }
    return files;
}

void KeepRecentFiles(const std::vector<std::string>& files) {
    // Slots past the list's end are written empty, so that no older entry lingers there.
    for (size_t i = 0; i < kRecentFileCount; ++i)
        WriteProfileText(RecentKey(i).c_str(), i < files.size() ? EscapePath(files[i]).c_str() : "");
}

void PutFirst(std::vector<std::string>& files, const std::string& path) {
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    files.insert(files.begin(), path);
    if (files.size() > kRecentFileCount) files.resize(kRecentFileCount);
}

bool ReadFlag(const char* key, bool fallback) {
    const std::string value = GetProfileText(key, fallback ? kYes : kNo);
    // Any value but the two written by KeepFlag counts as fallback.
    if (value == kYes) return true;
    if (value == kNo) return false;
    return fallback;
}

void KeepFlag(const char* key, bool value) { WriteProfileText(key, value ? kYes : kNo); }

std::string ReadText(const char* key) { return GetProfileText(key, ""); }

void KeepText(const char* key, const std::string& value) { WriteProfileText(key, value.c_str()); }
