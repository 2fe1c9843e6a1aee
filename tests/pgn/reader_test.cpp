#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pgn/pgnreader.h"
#include "tests/pgn/pgn_test_files.h"
#include "tests/pgn/reference_splitter.h"

namespace {

std::vector<ReferenceGame> ReadAll(PgnReader& reader) {
    std::vector<ReferenceGame> games;
    char* text;
    size_t length;
    size_t movetext;
    while (reader.NextGame(text, length, movetext)) {
        EXPECT_EQ(text[length], '\0');
        games.push_back({std::string(text, length), movetext});
    }
    return games;
}

TEST(Reader, MatchesByteAtATimeSplitting) {
    TempDir dir;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::string bytes = RandomPgn(seed, 3u << 20);
        if (seed == 3) bytes[bytes.size() - 100000] = '\x1a';
        if (seed == 4) bytes = "\xEF\xBB\xBF" + std::string(1 << 20, '\r') + bytes;
        std::string file = dir.Write("r.pgn", bytes);
        // Small buffers grow to the big game and meet more chunk ends.
        const size_t sizes[] = {PgnReader::kDefaultBufferSize, 1, 100, 4096};
        PgnReader reader(sizes[seed - 1]);
        ASSERT_TRUE(reader.Open(file.c_str()));
        EXPECT_EQ(ReadAll(reader), ReferenceSplit(bytes));
        EXPECT_EQ(reader.Error(), 0);
        EXPECT_LE(reader.BytesRead(), bytes.size());
    }
}

// The checker's workers read a file in pieces cut before a "[" that starts
// a line. Wherever the piece before such a cut did not end inside a tag
// header, the two pieces read on their own give the games the whole file gives.
// A source that gives its bytes at most step at a time, so every chunk
// end is met.
class StringSource : public ReaderSource {
public:
    StringSource(const std::string& bytes, size_t step) : bytes(bytes), step(step) {}
    ssize_t Read(char* p, size_t n) override {
        n = std::min({n, step, bytes.size() - at});
        std::copy_n(bytes.data() + at, n, p);
        at += n;
        return static_cast<ssize_t>(n);
    }

private:
    const std::string& bytes;
    size_t step;
    size_t at = 0;
};

// Each game's place in the file, read alone from there, gives that game,
// whatever the line ends, escape lines, byte order mark and Ctrl-Z.
TEST(Reader, EachGamesPlaceReadAloneGivesThatGame) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::string bytes = RandomPgn(seed, seed <= 2 ? (3u << 20) : 200000);
        if (seed == 3) bytes[bytes.size() - 1000] = '\x1a';
        if (seed == 4) bytes = "\xEF\xBB\xBF" + bytes;
        if (seed == 5) bytes = "\r\n\r" + bytes + "\r";
        PgnReader whole;
        ASSERT_TRUE(whole.OpenMemory(bytes.data(), bytes.size()));
        const std::vector<ReferenceGame> expected = ReadAll(whole);
        const size_t step = seed % 2 ? 7 : size_t{1} << 16;
        StringSource source(bytes, step);
        PgnReader reader(seed % 2 ? 64 : PgnReader::kDefaultBufferSize);
        ASSERT_TRUE(reader.OpenSource(source, 0));
        char* text;
        size_t length;
        size_t movetext;
        size_t k = 0;
        unsigned long long previousEnd = 0;
        PgnReader alone;
        while (reader.NextGame(text, length, movetext)) {
            ASSERT_LT(k, expected.size());
            EXPECT_EQ(std::string(text, length), expected[k].text);
            const unsigned long long from = reader.GameStart(), to = reader.GameEnd();
            EXPECT_EQ(from, previousEnd) << "game " << k + 1;
            previousEnd = to;
            ASSERT_LE(to, bytes.size());
            if (k > 0) {
                EXPECT_EQ(bytes[from], '[') << "game " << k + 1;
            }
            const std::string piece = bytes.substr(from, to - from);
            StringSource pieceSource(piece, step);
            ASSERT_TRUE(alone.OpenSource(pieceSource, from));
            const std::vector<ReferenceGame> got = ReadAll(alone);
            ASSERT_EQ(got.size(), 1u) << "game " << k + 1;
            EXPECT_EQ(got[0], expected[k]) << "game " << k + 1;
            EXPECT_EQ(alone.GameStart(), from);
            EXPECT_EQ(alone.GameEnd(), to);
            ++k;
        }
        EXPECT_EQ(k, expected.size());
    }
}

TEST(Reader, PiecesCutWhereAHeaderDoesNotGoOnReadAsTheWhole) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        std::string bytes = RandomPgn(seed, 60000);
        bytes.erase(std::remove(bytes.begin(), bytes.end(), '\x1a'), bytes.end());
        const std::vector<ReferenceGame> whole = ReferenceSplit(bytes);
        int held = 0, refused = 0;
        for (size_t c = 1; c < bytes.size(); ++c) {
            if (bytes[c] != '[' || bytes[c - 1] != '\n') continue;
            SCOPED_TRACE(c);
            PgnReader reader(seed == 2 ? 100 : PgnReader::kDefaultBufferSize);
            ASSERT_TRUE(reader.OpenMemory(bytes.data(), c));
            std::vector<ReferenceGame> games = ReadAll(reader);
            if (reader.EndedInHeader()) {
                ++refused;
                continue;
            }
            ++held;
            ASSERT_TRUE(reader.OpenMemory(bytes.data() + c, bytes.size() - c));
            std::vector<ReferenceGame> rest = ReadAll(reader);
            games.insert(games.end(), rest.begin(), rest.end());
            ASSERT_EQ(games, whole);
        }
        // Both kinds of cut were met.
        EXPECT_GT(held, 10);
        EXPECT_GT(refused, 10);
    }
}

// Input read once is cut elsewhere from its raw text; the reader then goes
// on from a game start with the bytes still held, and meets an error the
// raw reads met after them.
TEST(Reader, ResumesFromHeldBytesThenTheRestOfTheInput) {
    TempDir dir;
    const std::string bytes = "\xEF\xBB\xBF[E \"1\"]\r\n1. e4 *\r\n[E \"2\"]\n1. d4 *\n[E \"3\"]\n1. c4 *\n";
    const std::string file = dir.Write("r.pgn", bytes);
    const std::vector<ReferenceGame> whole = ReferenceSplit(bytes);
    const size_t second = bytes.find("[E \"2");
    char held[40];
    // Reads come back short, as from a pipe.
    auto readHeld = [&](PgnReader& reader) {
        for (size_t got = 0; got < sizeof held;) {
            ssize_t n = reader.ReadRaw(held + got, sizeof held - got);
            ASSERT_GT(n, 0);
            got += static_cast<size_t>(n);
        }
    };
    for (size_t from : {size_t{0}, second}) {
        SCOPED_TRACE(from);
        PgnReader reader;
        ASSERT_TRUE(reader.Open(file.c_str()));
        readHeld(reader);
        ASSERT_TRUE(reader.ResumeAt(held + from, sizeof held - from, from == 0, 0));
        std::vector<ReferenceGame> games = ReadAll(reader);
        EXPECT_EQ(reader.Error(), 0);
        ASSERT_EQ(whole.size(), 3u);
        EXPECT_EQ(games, std::vector<ReferenceGame>(whole.begin() + (from == 0 ? 0 : 1), whole.end()));

        // An error after the held bytes drops the game it cuts short.
        ASSERT_TRUE(reader.Open(file.c_str()));
        readHeld(reader);
        ASSERT_TRUE(reader.ResumeAt(held + from, sizeof held - from, from == 0, EIO));
        games = ReadAll(reader);
        EXPECT_EQ(reader.Error(), EIO);
        // The held bytes end inside the third game's header.
        EXPECT_EQ(games, std::vector<ReferenceGame>(whole.begin() + (from == 0 ? 0 : 1), whole.begin() + 2));
    }
}

// A caller that knows where a game starts reads from there, from a file
// (sought), a pipe (read past) or memory. Past the input's start nothing
// left is no game, where an empty input at its start is one empty game.
TEST(Reader, SkipsToAGameStart) {
    TempDir dir;
    const std::string bytes = "[E \"1\"]\n1. e4 *\n[E \"2\"]\r\n1. d4 *\n";
    const std::string file = dir.Write("s.pgn", bytes);
    const std::vector<ReferenceGame> whole = ReferenceSplit(bytes);
    ASSERT_EQ(whole.size(), 2u);
    const size_t second = bytes.find("[E \"2");
    struct Case {
        size_t skip;
        size_t first;  // of whole, the first game read
    };
    const Case cases[] = {{0, 0}, {second, 1}, {bytes.size(), 2}, {bytes.size() + 10, 2}};
    for (const Case& c : cases) {
        for (const char* how : {"file", "pipe", "memory"}) {
            SCOPED_TRACE(std::string(how) + " " + std::to_string(c.skip));
            PgnReader reader;
            int fds[2] = {-1, -1};
            if (how[0] == 'f') {
                ASSERT_TRUE(reader.Open(file.c_str()));
            } else if (how[0] == 'p') {
                ASSERT_EQ(pipe(fds), 0);
                ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
                close(fds[1]);
                ASSERT_TRUE(reader.OpenFd(fds[0]));
            } else {
                ASSERT_TRUE(reader.OpenMemory(bytes.data(), bytes.size()));
            }
            reader.Skip(c.skip);
            EXPECT_EQ(ReadAll(reader),
                      std::vector<ReferenceGame>(whole.begin() + static_cast<long>(c.first), whole.end()));
            EXPECT_EQ(reader.Error(), 0);
            reader.Close();
            if (fds[0] >= 0) close(fds[0]);
        }
    }
    PgnReader reader;
    ASSERT_TRUE(reader.OpenMemory("", 0));
    EXPECT_EQ(ReadAll(reader).size(), 1u);
    ASSERT_TRUE(reader.OpenMemory("", 0));
    ASSERT_TRUE(reader.ResumeAt("", 0, false, 0));
    EXPECT_TRUE(ReadAll(reader).empty());
}

// A value cut by its line end at the very end of a read, with an escape
// line next: the scan resumes at that line start and must still see it.
TEST(Reader, SeesAnEscapeLineWhereAReadEndsAfterACutValue) {
    TempDir dir;
    const std::string bytes =
        "[Event \"" + std::string(190, 'e') + "\"]\n[A \"x\n%" + std::string(100, 'z') + "]\n\n1. e4 *\n";
    const std::string file = dir.Write("cut.pgn", bytes);
    const std::vector<ReferenceGame> expected = ReferenceSplit(bytes);
    for (size_t size = 150; size <= 300; ++size) {
        SCOPED_TRACE(size);
        PgnReader reader(size);
        ASSERT_TRUE(reader.Open(file.c_str()));
        EXPECT_EQ(ReadAll(reader), expected);
    }
}

// A pipe hands the reader a few bytes at a time, so every state meets a chunk end.
TEST(Reader, ReadsAPipeInTinyPieces) {
    std::string bytes = RandomPgn(7, 200000);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([&] {
        std::mt19937 rng(3);
        for (size_t at = 0; at < bytes.size();) {
            size_t n = std::min<size_t>(1 + rng() % 13, bytes.size() - at);
            ssize_t put = write(fds[1], bytes.data() + at, n);
            if (put <= 0) break;
            at += static_cast<size_t>(put);
        }
        close(fds[1]);
    });
    PgnReader reader;
    ASSERT_TRUE(reader.OpenFd(fds[0]));
    std::vector<ReferenceGame> games = ReadAll(reader);
    writer.join();
    reader.Close();
    close(fds[0]);
    EXPECT_EQ(games, ReferenceSplit(bytes));
}

// A byte order mark goes only at the very start, and only whole; the pipe
// hands its bytes over one read each.
TEST(Reader, SkipsAByteOrderMarkAtTheStartOnly) {
    const std::pair<std::string, std::vector<ReferenceGame>> cases[] = {
        {"\xEF\xBB\xBF[E \"1\"]\n*\n", {{"[E \"1\"]\n*\n", 8}}},
        {"\xEF\xBB\xBF", {{"", 0}}},
        {"\xEF\xBB", {{"\xEF\xBB", 0}}},
        {"\xEF\xBB\xBF\xEF\xBB\xBF[E]", {{"\xEF\xBB\xBF", 0}, {"[E]", 3}}},
        {"\r\xEF\xBB\xBF*", {{"\n\xEF\xBB\xBF*", 1}}},
    };
    for (const auto& [bytes, games] : cases) {
        SCOPED_TRACE(bytes);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::thread writer([input = bytes, out = fds[1]] {
            for (char c : input) {
                if (write(out, &c, 1) != 1) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            close(out);
        });
        PgnReader reader;
        ASSERT_TRUE(reader.OpenFd(fds[0]));
        EXPECT_EQ(ReadAll(reader), games);
        writer.join();
        close(fds[0]);
    }
}

// A read error ends the games with the last one read whole; the one it
// cut short is not handed out, however the reads fall.
TEST(Reader, ReadErrorDropsTheGameItCuts) {
    std::string bytes;
    for (int i = 1; i <= 200; ++i) bytes += "[Round \"" + std::to_string(i) + "\"]\n\n1. e4 e5 2. Nf3 *\n\n";
    const std::vector<ReferenceGame> all = ReferenceSplit(bytes);
    TempDir dir;
    std::string file = dir.Write("r.pgn", bytes);
    for (size_t buffer : {size_t{1}, size_t{100}, PgnReader::kDefaultBufferSize}) {
        for (unsigned long long failAt : {0ULL, 1ULL, 1000ULL, 3333ULL}) {
            SCOPED_TRACE(std::to_string(buffer) + " " + std::to_string(failAt));
            PgnReader reader(buffer);
            ASSERT_TRUE(reader.Open(file.c_str()));
            reader.SetReadFailure(failAt, EIO);
            std::vector<ReferenceGame> games = ReadAll(reader);
            EXPECT_EQ(reader.Error(), EIO);
            // Every game handed out is whole, and only those that end before the failure are.
            size_t whole = 0;
            for (size_t at = 0; whole < all.size() && at + all[whole].text.size() < failAt; ++whole)
                at += all[whole].text.size();
            ASSERT_EQ(games.size(), whole);
            EXPECT_TRUE(std::equal(games.begin(), games.end(), all.begin()));
        }
    }
}

// A game longer than the limit ends the input there, as memory running
// out would, and the games before it are whole; one of exactly the limit
// is read, before another game or at the file's end, whatever the buffer.
TEST(Reader, GameOverTheLimitEndsTheInput) {
    EXPECT_LE(PgnReader::DefaultGameLimit(), size_t{1} << 30);
    const std::string small = "[E \"1\"]\n1. e4 *\n";
    const std::string big = "[E \"2\"]\n1. e4 {" + std::string(5000, 'c') + "} *\n";
    TempDir dir;
    for (bool last : {false, true}) {
        std::string file = dir.Write("big.pgn", small + big + (last ? "" : small));
        std::vector<ReferenceGame> all = {{small, 8}, {big, 8}};
        if (!last) all.push_back({small, 8});
        for (size_t buffer : {size_t{16}, size_t{100}, PgnReader::kDefaultBufferSize})
            for (size_t limit : {big.size() + 1, big.size(), big.size() - 1, size_t{1000}}) {
                SCOPED_TRACE(std::to_string(last) + " " + std::to_string(buffer) + " " + std::to_string(limit));
                PgnReader reader(buffer);
                reader.SetGameLimit(limit);
                ASSERT_TRUE(reader.Open(file.c_str()));
                const bool fits = limit >= big.size();
                const std::vector<ReferenceGame> before = {{small, 8}};
                EXPECT_EQ(ReadAll(reader), fits ? all : before);
                EXPECT_EQ(reader.Error(), fits ? 0 : ENOMEM);
            }
    }
}

TEST(Reader, EmptyInputIsOneEmptyGame) {
    TempDir dir;
    PgnReader reader;
    char* text = nullptr;
    size_t length = 99;
    EXPECT_FALSE(reader.NextGame(text, length));  // nothing open
    ASSERT_TRUE(reader.Open(dir.Write("e.pgn", "").c_str()));
    ASSERT_TRUE(reader.NextGame(text, length));
    EXPECT_EQ(length, 0u);
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(reader.NextGame(text, length));
    EXPECT_EQ(reader.BytesRead(), 0u);
}

TEST(Reader, CountsBytesAndReopens) {
    TempDir dir;
    const std::string bytes = "[E \"1\"]\r\n1. e4 *\r\n[E \"2\"]\r\n*\r\n";
    PgnReader reader;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(reader.Open(dir.Write("c.pgn", bytes).c_str()));
        std::vector<ReferenceGame> games = ReadAll(reader);
        ASSERT_EQ(games.size(), 2u);
        EXPECT_EQ(games[1].text, "[E \"2\"]\n*\n");
        EXPECT_EQ(reader.BytesRead(), bytes.size());
    }
}

TEST(Reader, FailsCleanlyOnWhatIsNotAFile) {
    TempDir dir;
    PgnReader reader;
    errno = 0;
    EXPECT_FALSE(reader.Open((dir.path + "/missing").c_str()));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(reader.Open(dir.path.c_str()));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(reader.Open(nullptr));
    EXPECT_FALSE(reader.OpenFd(-1));

    int fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(reader.OpenFd(fd));
    // Nothing could be read, so not even the empty game comes.
    EXPECT_TRUE(ReadAll(reader).empty());
    EXPECT_EQ(reader.Error(), EISDIR);
    reader.Close();
    EXPECT_EQ(close(fd), 0);  // Close() left the caller's descriptor open
}

// Where each game's movetext starts, as the reader reports it.
TEST(Reader, MovetextStartsAfterTheTags) {
    const std::pair<std::string, size_t> cases[] = {
        {"[E \"1\"]\n\n1. e4", 9},
        {"\n \n1. e4", 3},
        {"[E \"a]b\"] x", 10},
        {"[E \"a\\\"]\"] x", 11},
        {"[E \"open\n] x", 11},
        {"[E \"1\"]\n", 8},
        {"", 0},
        {"{c} 1. e4", 0},
    };
    TempDir dir;
    for (const auto& [game, offset] : cases) {
        SCOPED_TRACE(game);
        PgnReader reader;
        ASSERT_TRUE(reader.Open(dir.Write("m.pgn", game).c_str()));
        EXPECT_EQ(ReadAll(reader), (std::vector<ReferenceGame>{{game, offset}}));
    }
}

}  // namespace
