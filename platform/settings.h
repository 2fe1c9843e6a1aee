// The user's choices kept between runs, in the desktop's place for them
// (organisation and application "Kavrin": ~/.config/Kavrin/Kavrin.conf
// on Linux).
#pragma once

#include <string>

// The text kept under key (UTF-8), or fallback when there is none or the
// file cannot be read.
std::string GetProfileText(const char* key, const char* fallback);
// Keeps value under key; false when it could not be written, which
// changes nothing else.
bool WriteProfileText(const char* key, const char* value);
// Test seam: the choices go to this file instead; empty goes back to the
// desktop's place.
void SetProfileFileForTesting(const std::string& path);
