/*
 * Checks that a seekable reader over plain or compressed files gives the same bytes wherever
 * reading begins. Generated text is put through each compressor, written to a temporary directory,
 * opened as one shared map and read through cursors on it. One pass over the whole text comes
 * first, and the map's restart points are looked at only after it. Ranges starting at and around
 * those points are then compared with slices of the original text. A second test cuts or garbles
 * the compressed bytes and expects the read to end in an error.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pgn/seekable.h"
#include "tests/pgn/compressors.h"
#include "tests/pgn/pgn_test_files.h"

namespace {

// A text of game-like lines with enough variety not to compress to
// nothing, and runs that bzip2's first step shortens.
std::string SomeText(size_t size, unsigned seed) {
    // The same size and seed give the same text on every run, so a failing offset can be
    // reproduced.
    std::mt19937 rng(seed);
    static const char* const words[] = {"[Event \"", "\"]\r\n", "1. e4 ", "e5 ", "Nf3 ", "{a note} ", "\n", "*\n\n"};
    std::string text;
    while (text.size() < size) {
        text += words[rng() % 8];
        text += std::to_string(rng() % 100000);
        if (rng() % 500 == 0) text += std::string(rng() % 3000, 'z');
    }
    // The last piece can overshoot, so the text is cut to exactly the size asked for.
    text.resize(size);
    return text;
}

// Reads [from, to) of the text through cursor.
std::string ReadRange(TextCursor& cursor, unsigned long long from, unsigned long long to) {
    cursor.Seek(from, to);
    std::string got;
    char buf[7777];
    // Short reads are joined until a read gives 0 or less. A failure is written into the result,
    // so it shows up as a difference in any comparison with the expected text.
    for (;;) {
        ssize_t n = cursor.Read(buf, sizeof buf);
        if (n <= 0) {
            if (n < 0) got += "<error: " + std::string(cursor.Message()) + ">";
            return got;
        }
        got.append(buf, static_cast<size_t>(n));
    }
}

// Where two long texts part: gtest's own diff of megabytes takes minutes.
std::string Difference(const std::string& got, const std::string& want) {
    if (got == want) return "";
    size_t k = 0;
    while (k < got.size() && k < want.size() && got[k] == want[k]) ++k;
    // When got is a prefix of want, k equals got.size(), which substr still accepts and answers
    // with an empty string.
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) + ", first difference at " +
           std::to_string(k) + ": " + got.substr(k, 60);
}

struct FormatCase {
    const char* name;
    std::string (*make)(const std::string&);
    Compression format;
    bool restartPoints;  // whether the shape gives points after the start
};

const FormatCase kFormats[] = {
    {"plain", [](const std::string& t) { return t; }, Compression::None, true},
    {"gzip, one member", [](const std::string& t) { return compressors::Gzip(t); }, Compression::Gzip, true},
    {"gzip, members", [](const std::string& t) { return compressors::Gzip(t, 300000); }, Compression::Gzip, true},
    {"zstd, one frame", [](const std::string& t) { return compressors::Zstd(t); }, Compression::Zstd, false},
    {"zstd, frames", [](const std::string& t) { return compressors::Zstd(t, 200000); }, Compression::Zstd, true},
    {"bzip2, blocks", [](const std::string& t) { return compressors::Bzip2(t, 1); }, Compression::Bzip2, true},
    {"bzip2, streams", [](const std::string& t) { return compressors::Bzip2(t, 2, 450000); }, Compression::Bzip2, true},
    {"xz, one block", [](const std::string& t) { return compressors::Xz(t); }, Compression::Xz, false},
    {"xz, blocks", [](const std::string& t) { return compressors::Xz(t, 150000); }, Compression::Xz, true},
};

// Read from each restart point, and from places near them and anywhere,
// the text is the text read through from the start.
TEST(Seekable, RestartPointsGiveTheTextReadFromTheStart) {
    TempDir dir;
    const std::string text = SomeText(3u << 20, 7);
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Write("t", c.make(text));
        std::shared_ptr<TextMap> map = TextMap::Open(file.c_str());
        ASSERT_TRUE(map);
        EXPECT_EQ(map->Format(), c.format);
        // Set before the first read. 3 MiB at this spacing is about 31 stretches, well above the
        // 10 points asked for below.
        map->SetSpacing(100000);
        {
            TextCursor first(map, true);
            ASSERT_EQ(Difference(ReadRange(first, 0, ~0ULL), text), "");
        }
        EXPECT_EQ(map->HasRestartPoints(), c.restartPoints);
        std::vector<unsigned long long> offsets = {0, 1, text.size() - 1, text.size()};
        // A point at 0 drops its -1 neighbour, since the sum is negative; otherwise adding -1
        // wraps in unsigned arithmetic to the offset just before the point.
        for (const RestartPoint& p : map->Points())
            for (long long d : {-1LL, 0LL, 1LL, 5000LL})
                if (static_cast<long long>(p.text) + d >= 0) offsets.push_back(p.text + d);
        std::mt19937 rng(3);
        for (int k = 0; k < 20; ++k) offsets.push_back(rng() % text.size());
        if (c.restartPoints && c.format != Compression::None) {
            EXPECT_GE(map->Points().size(), 10u);
        }
        // This cursor takes all the offsets in turn, jumping back and forth, so state left over
        // from an earlier range would show as a difference that the fresh cursor does not have.
        TextCursor reused(map);
        for (unsigned long long from : offsets) {
            // A point near the end plus 5000 can lie past the text, where substr would throw. An
            // offset equal to the size stays in and expects an empty read.
            if (from > text.size()) continue;
            const unsigned long long to = std::min<unsigned long long>(text.size(), from + 70000);
            const std::string want = text.substr(from, to - from);
            TextCursor fresh(map);
            ASSERT_EQ(Difference(ReadRange(fresh, from, to), want), "") << "from " << from;
            ASSERT_EQ(Difference(ReadRange(reused, from, to), want), "") << "from " << from << ", reused";
            // Only the way from the restart point before is decoded.
            if (c.restartPoints) {
                // The bound is the cost of decoding from offset 0, so at offset 0 itself the cost
                // must be 0.
                EXPECT_LE(fresh.CostOf(from), from);
            }
        }
    }
}

// Damaged or cut data ends the text with the words of what is wrong.
TEST(Seekable, DamagedDataIsAnError) {
    TempDir dir;
    const std::string text = SomeText(1u << 20, 9);
    for (const FormatCase& c : kFormats) {
        // Plain bytes cut or changed are just another text, with nothing in them to show damage.
        if (c.format == Compression::None) continue;
        SCOPED_TRACE(c.name);
        std::string bytes = c.make(text);
        for (int damage = 0; damage < 2; ++damage) {
            std::string broken = bytes;
            // Damage 0 keeps the first two thirds of the file; damage 1 keeps the length and flips
            // bits in 64 bytes from the middle on, each of which changes because the mask is not
            // zero.
            if (damage == 0) broken.resize(bytes.size() * 2 / 3);
            if (damage == 1)
                for (size_t k = bytes.size() / 2; k < bytes.size() / 2 + 64; ++k) broken[k] ^= 0x5A;
            std::shared_ptr<TextMap> map = TextMap::Open(dir.Write("d", broken).c_str());
            // Opening must still succeed, as the start of the file is intact; the error is
            // expected only from reading.
            ASSERT_TRUE(map);
            TextCursor cursor(map, true);
            const std::string got = ReadRange(cursor, 0, ~0ULL);
            EXPECT_NE(got, text);
            // ReadRange puts the error last, so the tail of the text is what gets printed.
            EXPECT_NE(got.find("<error: "), std::string::npos) << got.substr(got.size() > 100 ? got.size() - 100 : 0);
            EXPECT_EQ(cursor.Error(), EBADMSG) << cursor.Message();
        }
    }
}

}  // namespace
