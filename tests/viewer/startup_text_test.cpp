/*
 * Checks the table of start-up sayings, the choice of one by the clock, and the text shown at
 * start. The table tests pin the stored form: 41 distinct entries, with line breaks as CR LF
 * pairs. The choice tests compare pointers, so a chosen entry has to be the table's own string.
 * The tests that read the real clock take the time before and after the call and accept an entry
 * for any second between.
 */
#include "viewer/fortune.h"

#include "version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Text without a break gives one element, even when empty, so back() on the result is valid. A
// break at the end gives an empty last element. For "a\r\nb" the break is found at 1, "a" is
// stored, and the search goes on at 3.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            return lines;
        }
        start = end + 2;
    }
}

// rfind with position 0 tries only the start of the last line, so this is a prefix test.
bool IsAttributed(const std::string& entry) { return SplitLines(entry).back().rfind("--", 0) == 0; }

// The second quote mark may stand anywhere after the first, since an attribution can follow the
// quotation.
bool IsQuoted(const std::string& entry) {
    return entry.size() > 1 && entry[0] == '\'' && entry.find('\'', 1) != std::string::npos;
}

}  // namespace

TEST(FortuneTable, EveryEntryHasTheStoredForm) {
    ASSERT_EQ(FortuneCount, 41);
    for (int i = 0; i < 41; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(FortuneArray[i], nullptr);
        const std::string entry = FortuneArray[i];
        EXPECT_GE(entry.size(), 37u);
        EXPECT_LE(entry.size(), 438u);
        // CR and LF come only as CR LF pairs, and never at the very end.
        for (std::size_t k = 0; k < entry.size(); ++k) {
            if (entry[k] == '\r') {
                EXPECT_TRUE(k + 1 < entry.size() && entry[k + 1] == '\n') << "lone CR at " << k;
            } else if (entry[k] == '\n') {
                EXPECT_TRUE(k > 0 && entry[k - 1] == '\r') << "lone LF at " << k;
            }
        }
        EXPECT_NE(entry.substr(entry.size() - 2), "\r\n");
        const std::vector<std::string> lines = SplitLines(entry);
        EXPECT_GE(lines.size(), 1u);
        EXPECT_LE(lines.size(), 7u);
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), 78u) << line;
            // Rules out a break at the start of an entry and two breaks in a row.
            EXPECT_FALSE(line.empty());
        }
    }
}

TEST(FortuneTable, CountsOfQuotedAndAttributedEntriesAndTheExtremes) {
    int quoted = 0, attributed = 0;
    bool shortest = false, longest = false;
    for (int i = 0; i < 41; ++i) {
        const std::string entry = FortuneArray[i];
        quoted += IsQuoted(entry);
        attributed += IsAttributed(entry);
        shortest = shortest || entry.size() == 37;
        // Both conditions must hold for the same entry.
        longest = longest || (entry.size() == 438 && SplitLines(entry).size() == 7);
    }
    EXPECT_EQ(quoted, 24);
    EXPECT_EQ(attributed, 38);
    EXPECT_TRUE(shortest) << "no entry of 37 characters";
    EXPECT_TRUE(longest) << "no entry of 438 characters on seven lines";

    const std::string last = FortuneArray[40];
    EXPECT_EQ(SplitLines(last).size(), 1u);
    EXPECT_FALSE(IsAttributed(last));
    EXPECT_NE(last.find("comments"), std::string::npos) << last;
}

TEST(FortuneTable, EntriesAreDistinct) {
    for (int i = 0; i < 41; ++i) {
        for (int j = i + 1; j < 41; ++j) {
            EXPECT_STRNE(FortuneArray[i], FortuneArray[j]) << i << " and " << j;
        }
    }
}

struct ClockCase {
    long clock;
    int entry;
};

// The expected entry is the clock's low 32 bits, read as signed, modulo 41 and brought into 0 to
// 40. So 1L << 31 reads as -2147483648, whose remainder in C++ is -39, and adding 41 gives 2.
const ClockCase kClockCases[] = {
    {0, 0},
    {41, 0},
    {41L * 1000, 0},
    {40, 40},
    {82 + 5, 5},
    {1, 1},
    {42, 1},
    {1767225600, 17},     // a present-day reading
    {(1L << 32) + 5, 5},  // the choice sees the clock as 32 bits
    {-1, 40},             // a 32-bit clock past 2038 reads negative
    {1L << 31, 2},
};

TEST(FortuneChoice, FollowsTheClock) {
    for (const ClockCase& c : kClockCases) {
        SCOPED_TRACE(c.clock);
        EXPECT_EQ(FortuneAt(c.clock), FortuneArray[c.entry]);
    }
}

TEST(FortuneChoice, NeighbouringSecondsGiveNeighbouringEntries) {
    for (long t = 1767225600 - 50; t < 1767225600 + 50; ++t) {
        SCOPED_TRACE(t);
        const char* now = FortuneAt(t);
        const char* next = FortuneAt(t + 1);
        int i = 0;
        // Finds the entry by address; i ends at 41 when the pointer is not from the table.
        while (i < 41 && FortuneArray[i] != now) {
            ++i;
        }
        ASSERT_LT(i, 41);
        // The modulo takes entry 40 on to entry 0; the hundred seconds tried pass that point more
        // than once.
        EXPECT_EQ(next, FortuneArray[(i + 1) % 41]);
    }
}

TEST(FortuneChoice, FortuneUsesThePresentSecond) {
    const long before = static_cast<long>(std::time(nullptr));
    const char* chosen = fortune();
    const long after = static_cast<long>(std::time(nullptr));
    bool match = false;
    for (long t = before; t <= after; ++t) {
        match = match || chosen == FortuneAt(t);
    }
    EXPECT_TRUE(match);
}

TEST(StartUpText, IsBannerEmptyLineAndTheEntryAsStored) {
    const long before = static_cast<long>(std::time(nullptr));
    // The caller owns the text and frees it with delete[].
    std::unique_ptr<char[]> text(szStartUpText());
    const long after = static_cast<long>(std::time(nullptr));
    ASSERT_NE(text, nullptr);
    const std::string s = text.get();

    ASSERT_EQ(s.rfind("Kavrin " KAVRIN_VERSION " ", 0), 0u) << s;
    const std::size_t bannerEnd = s.find("\r\n");
    ASSERT_NE(bannerEnd, std::string::npos);
    const std::string banner = s.substr(0, bannerEnd);
    EXPECT_GT(banner.size(), std::strlen("Kavrin " KAVRIN_VERSION " ")) << "no credit on the banner line";
    EXPECT_EQ(banner.find('\n'), std::string::npos);
    // The first pair ends the banner, the second is the empty line, so the entry starts four
    // characters on.
    ASSERT_EQ(s.compare(bannerEnd, 4, "\r\n\r\n"), 0);

    // Exactly one empty line: the entry itself never starts with a break.
    const std::string entry = s.substr(bannerEnd + 4);
    EXPECT_NE(entry.rfind("\r\n", 0), 0u);
    bool stored = false;
    for (long t = before; t <= after; ++t) {
        // Compares characters, not addresses, as the entry here is a copy.
        stored = stored || entry == FortuneAt(t);
    }
    EXPECT_TRUE(stored) << entry;
}
