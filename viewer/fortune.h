// The start-up text: a banner and one saying, picked by the clock, shown
// in the game-score box until the first game replaces it.
#pragma once

// 41 sayings, one to seven lines each, lines separated by CR LF.
extern const char* const FortuneArray[41];
// The number of entries the choice wraps at.
extern short FortuneCount;

// The entry for a clock reading in seconds: it advances one entry per
// second and wraps after FortuneCount.
const char* FortuneAt(long clock);
// The entry for the present second. The text is constant; do not free it.
const char* fortune();
// A new[]'d buffer holding the banner, an empty line and fortune()'s entry.
// The caller owns it.
char* szStartUpText();
