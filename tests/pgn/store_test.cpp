#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pgn/dataman.h"
#include "pgn/diagnose.h"
#include "pgn/pape.h"
#include "pgn/pgnreader.h"
#include "tests/pgn/compressors.h"
#include "tests/pgn/pgn_test_files.h"
#include "tests/pgn/store_compare.h"

namespace {

using namespace std::string_literals;

const char kTwoGames[] =
    "[Event \"A\"]\n[Site \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n\n"
    "[Event \"C\"]\n\n1. d4 d5 *\n";

class Store : public ::testing::Test {
protected:
    const char* Load(const std::string& bytes) {
        return StoreStatusText(store.LoadGames(dir.Write("t.pgn", bytes).c_str()));
    }
    std::string Header(int i) { return store.GetpConvertedHeader(i); }
    std::string Movetext(int i) {
        const char* m = store.GetpGame(i);
        return m ? m : "(null)";
    }
    TempDir dir;
    pgnDataMan store;
};

TEST_F(Store, SplitsGamesAndHeaders) {
    EXPECT_STREQ(Load(kTwoGames), "0: file loaded");
    ASSERT_EQ(store.GetGameCount(), 2);
    EXPECT_STREQ(store.GetpHeader(1), "[Event \"A\"]\n[Site \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n\n");
    EXPECT_STREQ(store.GetpHeader(2), "[Event \"C\"]\n\n1. d4 d5 *\n");
    EXPECT_EQ(Movetext(1), "1. e4 e5 2. Nf3 1-0\n\n");
    EXPECT_EQ(Header(1), "Event \"A\"\nSite \"B\"\nResult \"1-0\"\n\n");
    EXPECT_STREQ(store.GetpConvertedGame(1), "1. e4 e5 2. Nf3 1-0\r\n\r\n");
    EXPECT_EQ(Header(2), "Event \"C\"\n\n");
}

struct SplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> games;  // stored texts in order
};

const SplitCase kSplitCases[] = {
    {"no tags", "\n\n1. e4 e5 *\n", {"\n\n1. e4 e5 *\n"}},
    {"text before the first tag", "; note\n[E \"1\"]\n1. e4 *\n", {"; note\n", "[E \"1\"]\n1. e4 *\n"}},
    {"CR LF",
     "[E \"1\"]\r\n\r\n1. e4\r\ne5 *\r\n\r\n[E \"2\"]\r\n*\r\n",
     {"[E \"1\"]\n\n1. e4\ne5 *\n\n", "[E \"2\"]\n*\n"}},
    {"Ctrl-Z ends the input", std::string("[E \"1\"]\n1. e4 *\n\x1a[E \"2\"]\n*\n"), {"[E \"1\"]\n1. e4 *\n"}},
    // A CR not followed by a LF is a line end too, as in old Mac files.
    {"CR only",
     "[E \"1\"]\r\r1. e4 e5\r2. Nf3 *\r[E \"2\"]\r*\r",
     {"[E \"1\"]\n\n1. e4 e5\n2. Nf3 *\n", "[E \"2\"]\n*\n"}},
    {"lone CR inside a line", "[E \"1\"]\n1. e4\re5 *", {"[E \"1\"]\n1. e4\ne5 *"}},
    {"CR CR LF", "[E \"1\"]\r\r\n1. e4 *\r\r\n", {"[E \"1\"]\n\n1. e4 *\n\n"}},
    {"bracket in a quoted value",
     "[E \"a]b\"]\n[S \"c[d\"]\n1. e4 *\n[E \"2\"]\n*",
     {"[E \"a]b\"]\n[S \"c[d\"]\n1. e4 *\n", "[E \"2\"]\n*"}},
    {"escaped quote",
     "[E \"say \\\"]\\\"\"]\n1. e4 *\n[E \"2\"]\n*",
     {"[E \"say \\\"]\\\"\"]\n1. e4 *\n", "[E \"2\"]\n*"}},
    // A line feed ends a quoted value, so a missing quote costs one line only.
    {"unclosed quote",
     "[E \"open\n[S \"x\"]\n1. e4 *\n[E \"2\"]\n*",
     {"[E \"open\n[S \"x\"]\n1. e4 *\n", "[E \"2\"]\n*"}},
    // A line end closes a tag that lacks its "]", so the game after it
    // keeps its own header and its moves are checked.
    {"unclosed tag",
     "[Event \"A\"]\n[Result \"1-0\"\n\n1. e4 e5 2. Ke3 1-0\n[Event \"B\"]\n*\n",
     {"[Event \"A\"]\n[Result \"1-0\"\n\n1. e4 e5 2. Ke3 1-0\n", "[Event \"B\"]\n*\n"}},
    // A byte order mark is skipped at the very start only.
    {"byte order mark", "\xEF\xBB\xBF[E \"1\"]\n1. e4 *\n", {"[E \"1\"]\n1. e4 *\n"}},
    {"byte order mark later", "\n\xEF\xBB\xBF[E \"1\"]\n*", {"\n\xEF\xBB\xBF", "[E \"1\"]\n*"}},
    // Escape lines go up to their line end, but not inside a comment or
    // away from a line start.
    {"escape lines",
     "%head [x]\n[E \"1\"]\n%t [y]\n1. e4 {\n%in\n} e5\n%m [z]\n2. d4 %n *\n%",
     {"\n[E \"1\"]\n\n1. e4 {\n%in\n} e5\n\n2. d4 %n *\n"}},
    {"clock in a comment",
     "[E \"1\"]\n1. e4 {[%clk 0:03:00]} e5 {[%clk 0:02:59]} *\n[E \"2\"]\n*",
     {"[E \"1\"]\n1. e4 {[%clk 0:03:00]} e5 {[%clk 0:02:59]} *\n", "[E \"2\"]\n*"}},
    {"unterminated comment",
     "[E \"1\"]\n1. e4 {never closed\ne5 [x]\n\n[E \"2\"]\n1. d4 *\n",
     {"[E \"1\"]\n1. e4 {never closed\ne5 [x]\n\n", "[E \"2\"]\n1. d4 *\n"}},
    {"bracket in movetext", "1. e4 [x] *\n", {"1. e4 ", "[x] *\n"}},
    {"comment as first movetext byte",
     "[E \"1\"]\n{[a]} 1. e4 *\n[E \"2\"]\n*",
     {"[E \"1\"]\n{[a]} 1. e4 *\n", "[E \"2\"]\n*"}},
    {"only tags", "[E \"1\"]\n[E \"2\"]\n", {"[E \"1\"]\n[E \"2\"]\n"}},
    {"NUL reads as a blank", "[E \"a\0b\"]\n1. e4\0*\n[E \"2\"]\n*"s, {"[E \"a b\"]\n1. e4 *\n", "[E \"2\"]\n*"}},
};

TEST_F(Store, SplitsTheWayTheTableSays) {
    for (const auto& c : kSplitCases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(Load(c.bytes), "0: file loaded");
        ASSERT_EQ(store.GetGameCount(), static_cast<int>(c.games.size()));
        for (size_t i = 0; i < c.games.size(); ++i)
            EXPECT_EQ(store.GetpHeader(static_cast<int>(i) + 1), c.games[i]) << "game " << i + 1;
    }
}

struct HeaderCase {
    const char* name;
    std::string bytes;
    std::string header;  // converted
    std::string movetext;
};

const HeaderCase kHeaderCases[] = {
    {"quoted brackets stay", "[Event \"a]b [c]\"]\r\n[Site \"x\\\"]\"]\r\n\r\n1. e4 {a\r\nb} *\r\n",
     "Event \"a]b [c]\"\nSite \"x\\\"]\"\n\n", "1. e4 {a\nb} *\n"},
    // Without tags the header part is the leading whitespace.
    {"no tags", "\n \n1. e4 e5 *\n", "\n \n", "1. e4 e5 *\n"},
    // A line feed ends a value even behind a backslash: the "[" after it is
    // text of the same tag, and the "]" behind the next value closes it.
    {"unclosed tag", "[A \"1\"]\n[B \"2\"\n\n1. e4 *\n", "A \"1\"\nB \"2\"\n\n", "1. e4 *\n"},
    {"escape line in a tag", "[A \"x\n%y \"z\"]\n\n1. e4 *\n", "A \"x\n\n\n", "1. e4 *\n"},
    {"escaped line feed", "[A \"x\\\n[B \"y\"]\n\n1. e4 *\n", "A \"x\\\n[B \"y\"\n\n", "1. e4 *\n"},
};

TEST_F(Store, ConvertedHeaderDropsOnlyTheTagBrackets) {
    for (const auto& c : kHeaderCases) {
        SCOPED_TRACE(c.name);
        Load(c.bytes);
        ASSERT_EQ(store.GetGameCount(), 1);
        EXPECT_EQ(Header(1), c.header);
        EXPECT_EQ(Movetext(1), c.movetext);
    }
    Load(kHeaderCases[0].bytes);
    EXPECT_STREQ(store.GetpConvertedGame(1), "1. e4 {a\r\nb} *\r\n");
}

struct TagValueCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> values;
};

const TagValueCase kTagValueCases[] = {
    {"plain", "[Event \"A\"]\n[Site \"B b\"]\n\n1. e4 *\n", {"A", "B b"}},
    {"empty value", "[E \"\"]\n1. e4 *\n", {""}},
    {"brackets in a value", "[E \"a ] [b\"]\n1. e4 *\n", {"a ] [b"}},
    {"escaped quotes", "[E \"say \\\"hi\\\"\"]\n1. e4 *\n", {"say \\\"hi\\\""}},
    {"escaped backslash", "[E \"a\\\\\"] [F \"b\"]\n1. e4 *\n", {"a\\\\", "b"}},
    // The line end cuts the value; the next line's quotes are still a value.
    {"cut by the line end", "[E \"abc\n[F \"d\"]\n\n1. e4 *\n", {"abc", "d"}},
    {"escaped line feed", "[A \"x\\\n[B \"y\"]\n\n1. e4 *\n", {"x\\", "y"}},
    {"tag without a value", "[E]\n1. e4 *\n", {}},
    {"quotes in the movetext", "[E \"x\"]\n1. e4 {\"y\"} *\n", {"x"}},
    {"no header", "1. e4 \"x\" *\n", {}},
    {"no movetext", "[E \"x\"]\n[F \"open", {"x", "open"}},
};

TEST_F(Store, TagValuesAreTheQuotedTexts) {
    for (const auto& c : kTagValueCases) {
        SCOPED_TRACE(c.name);
        Load(c.bytes);
        ASSERT_EQ(store.GetGameCount(), 1);
        std::vector<std::string> seen;
        EXPECT_FALSE(store.AnyTagValue(1, [&](const char* value, size_t length) {
            seen.emplace_back(value, length);
            return false;
        }));
        EXPECT_EQ(seen, c.values);
    }
    // The first value that passes ends the walk.
    Load(kTwoGames);
    int calls = 0;
    EXPECT_TRUE(store.AnyTagValue(1, [&](const char* value, size_t length) {
        ++calls;
        return std::string(value, length) == "B";
    }));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(store.AnyTagValue(3, [](const char*, size_t) { return true; }));
}

TEST_F(Store, EmptyFileHoldsOneEmptyGame) {
    EXPECT_STREQ(Load(""), "0: file loaded");
    ASSERT_EQ(store.GetGameCount(), 1);
    EXPECT_STREQ(store.GetpHeader(1), "");
    testing::internal::CaptureStdout();
    EXPECT_STREQ(store.GetpGame(1), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "warning: empty game");
    EXPECT_EQ(Header(1), "");
    EXPECT_STREQ(store.GetpConvertedGame(1), "");
    // A game of tags only is empty too.
    Load("[E \"1\"]\n\n");
    testing::internal::CaptureStdout();
    EXPECT_STREQ(store.GetpGame(1), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "warning: empty game");
}

// A NUL in a tag is a blank like any other, so the game keeps its movetext.
TEST_F(Store, NulInATagKeepsTheMovetext) {
    Load("[E \"a\0b\"]\n1. e4 *\n[E \"2\"]\n1. d4 *\n"s);
    ASSERT_EQ(store.GetGameCount(), 2);
    EXPECT_EQ(Header(1), "E \"a b\"\n");
    EXPECT_EQ(Movetext(1), "1. e4 *\n");
    EXPECT_EQ(Movetext(2), "1. d4 *\n");
}

TEST_F(Store, BadGameNumbersGiveNull) {
    Load(kTwoGames);
    for (int i : {0, -1, 3, -2147483647 - 1, 2147483647}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(store.IsGameStored(i));
        EXPECT_EQ(store.GetpHeader(i), nullptr);
        EXPECT_EQ(store.GetpGame(i), nullptr);
        EXPECT_EQ(store.GetpConvertedGame(i), nullptr);
        EXPECT_STREQ(store.GetpConvertedHeader(i), "");
    }
}

TEST_F(Store, ReloadReplacesEverything) {
    Load(kTwoGames);
    ASSERT_EQ(store.GetGameCount(), 2);
    Load("[E \"only\"]\n1. c4 *\n");
    EXPECT_EQ(store.GetGameCount(), 1);
    EXPECT_EQ(Movetext(1), "1. c4 *\n");
    EXPECT_TRUE(store.IsGameStored(1));
    EXPECT_FALSE(store.IsGameStored(2));

    EXPECT_STREQ(StoreStatusText(store.LoadGames((dir.path + "/missing.pgn").c_str())), "1: cannot open file");
    EXPECT_EQ(store.GetGameCount(), 0);
    EXPECT_EQ(store.GetpGame(1), nullptr);
    EXPECT_STREQ(StoreStatusText(store.LoadGames(dir.path.c_str())), "1: cannot open file");
    EXPECT_STREQ(StoreStatusText(store.LoadGames("")), "1: cannot open file");
    EXPECT_STREQ(StoreStatusText(store.LoadGames(nullptr)), "1: cannot open file");
    EXPECT_EQ(store.GetGameCount(), 0);
}

TEST_F(Store, GetGameStoresFromAFilePosition) {
    dir.Write("t.pgn", kTwoGames);
    store.LoadGames((dir.path + "/t.pgn").c_str());
    EXPECT_STREQ(StoreStatusText(store.GetGame(1)), "0: file loaded");
    ASSERT_EQ(store.GetGameCount(), 1);
    EXPECT_EQ(Movetext(1), "1. d4 d5 *\n");
    EXPECT_STREQ(StoreStatusText(store.GetGame(2)), "3: panic! no games loaded");
    EXPECT_EQ(store.GetGameCount(), 0);
}

TEST_F(Store, LoadOneGameReadsIntoTheStoresBuffer) {
    PgnReader in;
    ASSERT_TRUE(in.Open(dir.Write("t.pgn", kTwoGames).c_str()));
    int length = 0;
    EXPECT_EQ(store.LoadOneGame(in, length), 1);
    EXPECT_EQ(length, 61);  // the first game and its terminator
    EXPECT_EQ(store.LoadOneGame(in, length), 1);
    EXPECT_EQ(length, 25);
    EXPECT_EQ(store.LoadOneGame(in, length), 0);
}

TEST_F(Store, LongFileNameIsKeptWhole) {
    std::string name = std::string(120, 'n') + ".pgn";
    std::string file = dir.Write(name, kTwoGames);
    EXPECT_STREQ(StoreStatusText(store.LoadGames(file.c_str())), "0: file loaded");
    EXPECT_EQ(store.GetGameCount(), 2);
}

TEST_F(Store, BigGameHeaderAndCommentStayWhole) {
    std::string header = "[Event \"" + std::string(5000, 'h') + "\"]\n\n";
    std::string remark(20000, 'c');
    std::string moves = "1. Nf3 {" + remark + "} Nf6 ";
    const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    int half = 2;
    while (moves.size() < 100000) {
        if (half % 2 == 0) moves += std::to_string(half / 2 + 1) + ". ";
        moves += cycle[half % 4];
        moves += half % 10 == 0 ? "\n" : " ";
        ++half;
    }
    moves += "*\n";
    Load(header + moves + "[Event \"next\"]\n*\n");
    ASSERT_EQ(store.GetGameCount(), 2);
    EXPECT_EQ(std::string(store.GetpHeader(1)), header + moves);
    EXPECT_EQ(Header(1), header.substr(1, 5008) + "\n\n");
    EXPECT_EQ(Movetext(1), moves);
    std::string converted = store.GetpConvertedGame(1);
    EXPECT_EQ(converted.size(), moves.size() + std::count(moves.begin(), moves.end(), '\n'));

    ParseAndPlayEngine engine;
    engine.Reset(store.GetpGame(1));
    EXPECT_EQ(DiagnoseGame(engine).kind, FaultKind::Sound);
    engine.GetNextMove();
    EXPECT_EQ(std::string(engine.comment), remark + "\r\n");
}

TEST_F(Store, ManyTinyGamesAreAllStored) {
    const int n = 40000;
    std::string bytes;
    for (int i = 1; i <= n; ++i) bytes += "[Round \"" + std::to_string(i) + "\"]\n1. e4 *\n\n";
    EXPECT_STREQ(Load(bytes), "0: file loaded");
    ASSERT_EQ(store.GetGameCount(), n);
    EXPECT_EQ(Header(n), "Round \"40000\"\n");
    EXPECT_EQ(Movetext(n), "1. e4 *\n\n");
    EXPECT_EQ(Header(7001), "Round \"7001\"\n");
}

TEST_F(Store, ReadErrorKeepsTheGamesBefore) {
    const std::string game = "[E \"x\"]\n1. e4 *\n\n";  // 18 bytes each
    store.SetReadFailure(40, EIO);
    EXPECT_STREQ(Load(game + game + game + game), "3: read error, file partly loaded");
    EXPECT_EQ(store.GetGameCount(), 2);
    EXPECT_EQ(Movetext(2), "1. e4 *\n\n");
    EXPECT_FALSE(store.IsGameStored(3));
}

// With the address space really limited, in a child: a file of zeros is
// one endless blank game, and the load ends saying memory ran out.
TEST_F(Store, EndlessGameRunsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0, resident = 0;
        FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) _exit(3);
        std::fclose(statm);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * 4096 + (64 << 20);
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        const char* status = StoreStatusText(store.LoadGames("/dev/zero"));
        _exit(std::strcmp(status, "2: out of memory, file partly loaded") == 0 && store.GetGameCount() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Store, OutOfMemoryKeepsTheGamesBefore) {
    const std::string game = "[E \"x\"]\n1. e4 *\n\n";
    store.SetGameLimit(2);
    EXPECT_STREQ(Load(game + game + game + game), "2: out of memory, file partly loaded");
    EXPECT_EQ(store.GetGameCount(), 2);
    EXPECT_EQ(Movetext(2), "1. e4 *\n\n");
    EXPECT_EQ(store.GetpGame(3), nullptr);
    store.SetGameLimit(0);
    EXPECT_STREQ(Load(game), "2: out of memory, file partly loaded");
    EXPECT_EQ(store.GetGameCount(), 0);
}

// The reader's fuzz inputs, the split table's cases and random noise made
// of the bytes the split cares about: each game read from where the index
// says it starts is the game the store once held.
TEST_F(Store, HandsOutTheGamesItOnceHeld) {
    std::vector<std::pair<std::string, std::string>> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(KAVRIN_SOURCE_DIR "/fuzz/seeds/fuzz_pgn_file")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        inputs.emplace_back(entry.path().filename().string(), bytes.str());
    }
    ASSERT_GE(inputs.size(), 5u);
    for (const auto& c : kSplitCases) inputs.emplace_back(c.name, c.bytes);
    static const char* const pieces[] = {"[E \"x\"]\n", "[A \"q\\\"]\"]\r\n", "[B \"open\n", "\n", "\r\n", "\r",
                                         "1. e4 e5 ",     "{[%c 1]}",           "{\n[no]}\n",   "{",  "}",    "[",
                                         "]",             "\"",                  "%esc [e]\n",   " ",  "*\n\n", "\x1a"};
    std::mt19937 rng(5);
    for (int k = 0; k < 40; ++k) {
        std::string noise = k % 5 == 0 ? "\xEF\xBB\xBF" : "";
        while (noise.size() < 3000) noise += pieces[rng() % (sizeof pieces / sizeof pieces[0] - (k % 3 ? 1 : 0))];
        inputs.emplace_back("noise " + std::to_string(k), noise);
    }
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        const std::string file = dir.Write("t.pgn", bytes);
        std::vector<HeldGame> held;
        ASSERT_TRUE(ReadHeldGames(file.c_str(), held));
        ASSERT_EQ(store.LoadGames(file.c_str()), StoreStatus::Loaded);
        // An empty game's movetext warns on standard output.
        testing::internal::CaptureStdout();
        EXPECT_EQ(StoreDifference(store, held), "");
        testing::internal::GetCapturedStdout();
    }
}

// Threads reading at once, each with its own text, by number and through
// cursors, see the games the window's getters see.
TEST_F(Store, ThreadsReadTheGamesTheWindowSees) {
    std::string bytes;
    for (int i = 1; i <= 300; ++i) bytes += "[Round \"" + std::to_string(i) + "\"]\n\n1. e4 *\n\n";
    ASSERT_STREQ(Load(bytes), "0: file loaded");
    const int n = store.GetGameCount();
    ASSERT_EQ(n, 300);
    std::vector<std::string> expected;
    for (int i = 1; i <= n; ++i) expected.emplace_back(store.GetpHeader(i));
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            GameText text;
            for (int i = n - t; i >= 1; i -= 4)
                if (store.ReadGame(i, text) != ReadStatus::Done || expected[i - 1] != text.Text() ||
                    text.game != i)
                    ++wrong[t];
            std::unique_ptr<GameCursor> cursor = store.OpenCursor(t * 50 + 1, t * 50 + 60);
            for (int i = t * 50 + 1; i <= t * 50 + 60; ++i)
                if (cursor->Next(text) != ReadStatus::Done || expected[i - 1] != text.Text()) ++wrong[t];
            if (cursor->Next(text) != ReadStatus::NoSuchGame) ++wrong[t];
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));

    GameText text;
    EXPECT_EQ(store.ReadGame(0, text), ReadStatus::NoSuchGame);
    EXPECT_EQ(store.ReadGame(n + 1, text), ReadStatus::NoSuchGame);
    const char* names[] = {"Round", "Event"};
    TagValue values[2];
    ASSERT_EQ(store.ReadTagValues(123, names, 2, values, text), ReadStatus::Done);
    EXPECT_EQ(std::string(values[0].text, values[0].length), "123");
    EXPECT_EQ(values[1].text, nullptr);
    std::vector<int> starts = store.CursorStarts(1, n, 4);
    EXPECT_EQ(starts.front(), 1);
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
    EXPECT_LE(starts.size(), 4u);
}

std::string Games(int from, int to) {
    std::string bytes;
    for (int i = from; i <= to; ++i) bytes += "[Round \"" + std::to_string(i) + "\"]\r\n\r\n1. e4 e5 *\r\n\r\n";
    return bytes;
}

std::vector<HeldGame> HeldOf(const std::string& file) {
    std::vector<HeldGame> held;
    EXPECT_TRUE(ReadHeldGames(file.c_str(), held));
    return held;
}

// The first game is there as soon as it is read; the rest come on a
// thread of their own while readers on other threads, and a cursor that
// follows the count, read what is there.
TEST_F(Store, OpensAtTheFirstGameAndReadsTheRestOnAThread) {
    const std::string file = dir.Write("t.pgn", Games(1, 3000));
    const std::vector<HeldGame> held = HeldOf(file);
    store.HoldIndexingAfter(100);
    ASSERT_EQ(store.OpenGames(file.c_str()), StoreStatus::Loaded);
    EXPECT_FALSE(store.IndexingDone());
    const int early = store.GetGameCount();
    EXPECT_GE(early, 1);
    EXPECT_LE(early, 100);
    EXPECT_EQ(store.GetpHeader(1), held[0].text);
    std::unique_ptr<GameCursor> follower = store.OpenCursor(1, 1 << 30);
    GameText text;
    int followed = 0;
    while (follower->Next(text) == ReadStatus::Done) EXPECT_EQ(held[static_cast<size_t>(followed++)].text, text.Text());
    EXPECT_EQ(followed, store.GetGameCount());
    std::vector<int> wrong(3, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&, t] {
            GameText mine;
            // Each reads what the count says is there, as it grows.
            for (int round = 0; round < 200; ++round) {
                const int n = store.GetGameCount();
                const int i = 1 + (round * 7919 + t) % n;
                if (store.ReadGame(i, mine) != ReadStatus::Done || held[static_cast<size_t>(i) - 1].text != mine.Text())
                    ++wrong[t];
            }
        });
    store.ReleaseIndexing();
    for (auto& r : readers) r.join();
    EXPECT_EQ(wrong, std::vector<int>(3, 0));
    EXPECT_EQ(store.WaitIndexed(), StoreStatus::Loaded);
    EXPECT_TRUE(store.IndexingDone());
    EXPECT_EQ(store.IndexedShare(), 1.0);
    // The follower goes on to the games read since.
    while (follower->Next(text) == ReadStatus::Done) EXPECT_EQ(held[static_cast<size_t>(followed++)].text, text.Text());
    EXPECT_EQ(followed, 3000);
    EXPECT_EQ(StoreDifference(store, held), "");
}

// A first game slow to come (a gigabyte of it, or megabytes of no game)
// does not hold the opener past its wait; the count shows it once read.
TEST_F(Store, FirstGameWaitIsBounded) {
    const std::string file = dir.Write("t.pgn", Games(1, 30));
    const std::vector<HeldGame> held = HeldOf(file);
    store.SetFirstGameWait(20);
    store.HoldIndexingAfter(-1);
    ASSERT_EQ(store.OpenGames(file.c_str()), StoreStatus::Loaded);
    EXPECT_FALSE(store.IndexingDone());
    EXPECT_EQ(store.GetGameCount(), 0);
    EXPECT_EQ(store.IndexedShare(), 0.0);
    store.ReleaseIndexing();
    EXPECT_EQ(store.WaitIndexed(), StoreStatus::Loaded);
    EXPECT_EQ(StoreDifference(store, held), "");
    // A store that waits as long as it takes has its first game on return.
    store.SetFirstGameWait(-1);
    store.HoldIndexingAfter(1);
    ASSERT_EQ(store.OpenGames(file.c_str()), StoreStatus::Loaded);
    EXPECT_EQ(store.GetGameCount(), 1);
    store.ReleaseIndexing();
    EXPECT_EQ(store.WaitIndexed(), StoreStatus::Loaded);
}

// A small file is read whole with its first game, so opening it waits for
// the rest rather than leaving the window a tick at "99%".
TEST_F(Store, ASmallFileIsIndexedByTheTimeItOpens) {
    for (int run = 0; run < 50; ++run) {
        ASSERT_EQ(store.OpenGames(dir.Write("t.pgn", Games(1, 6)).c_str()), StoreStatus::Loaded);
        ASSERT_TRUE(store.IndexingDone()) << "run " << run;
        EXPECT_EQ(store.GetGameCount(), 6);
    }
}

// Loading another file, or the store's end, stops a reading held midway.
TEST_F(Store, ANewLoadStopsTheReadingGoingOn) {
    const std::string file = dir.Write("t.pgn", Games(1, 500));
    store.HoldIndexingAfter(10);
    ASSERT_EQ(store.OpenGames(file.c_str()), StoreStatus::Loaded);
    std::unique_ptr<GameCursor> kept = store.OpenCursor(1, 5);
    ASSERT_EQ(store.LoadGames(dir.Write("u.pgn", Games(7, 8)).c_str()), StoreStatus::Loaded);
    EXPECT_EQ(store.GetGameCount(), 2);
    // A cursor reads on in the file it was opened on.
    GameText text;
    ASSERT_EQ(kept->Next(text), ReadStatus::Done);
    EXPECT_EQ(std::string(text.Text()).substr(0, 11), "[Round \"1\"]");
    pgnDataMan other;
    other.HoldIndexingAfter(10);
    other.OpenGames(file.c_str());
}

struct GrowCase {
    const char* name;
    std::string (*shape)(const std::string&);
};

const GrowCase kGrowCases[] = {
    {"plain", [](const std::string& t) { return t; }},
    {"gzip members", [](const std::string& t) { return compressors::Gzip(t); }},
    {"zstd frames", [](const std::string& t) { return compressors::Zstd(t); }},
    {"bzip2 streams", [](const std::string& t) { return compressors::Bzip2(t, 1); }},
    {"xz streams", [](const std::string& t) { return compressors::Xz(t); }},
};

// A file that grows while open keeps its games, the last as it was read;
// Reload reads the rest, the last game again as it has grown.
TEST_F(Store, AGrowingFileKeepsItsGamesAndReloadReadsTheRest) {
    for (const GrowCase& c : kGrowCases) {
        SCOPED_TRACE(c.name);
        const std::string first = Games(1, 40) + "[Round \"41\"]\r\n\r\n1. d4";
        const std::string more = " d5 *\r\n\r\n" + Games(42, 90);
        const std::string file = dir.Write("g.pgn", c.shape(first));
        const std::vector<HeldGame> before = HeldOf(file);
        ASSERT_EQ(store.LoadGames(file.c_str()), StoreStatus::Loaded);
        ASSERT_EQ(store.GetGameCount(), 41);
        // Streams joined one after the other read as one text.
        {
            std::ofstream out(file, std::ios::binary | std::ios::app);
            out << c.shape(more);
        }
        GameText text;
        for (int i : {1, 40, 41}) {
            ASSERT_EQ(store.ReadGame(i, text), ReadStatus::Done) << i;
            EXPECT_EQ(before[static_cast<size_t>(i) - 1].text, text.Text());
        }
        EXPECT_EQ(store.GetpHeader(41), before[40].text);
        bool resumed = false;
        ASSERT_EQ(store.ReloadGames(resumed), StoreStatus::Loaded);
        EXPECT_TRUE(resumed);
        store.WaitIndexed();
        EXPECT_EQ(StoreDifference(store, HeldOf(file)), "");
        EXPECT_EQ(store.GetGameCount(), 90);
    }
}

// A file that shrinks or is written over says so rather than give wrong
// games; Reload then reads it afresh. One put in its place by a rename is
// read afresh too.
TEST_F(Store, AShrunkOrChangedFileSaysSoAndReloadReadsItAfresh) {
    enum Change { Shrink, SameSize, Renamed };
    for (Change change : {Shrink, SameSize, Renamed}) {
        SCOPED_TRACE(change);
        const std::string file = dir.Write("s.pgn", Games(1, 60));
        ASSERT_EQ(store.LoadGames(file.c_str()), StoreStatus::Loaded);
        ASSERT_STREQ(store.GetpHeader(2), "[Round \"2\"]\n\n1. e4 e5 *\n\n");
        std::string now = Games(101, 160);
        if (change == Shrink) now = Games(1, 30);
        if (change == Renamed) {
            dir.Write("new.pgn", now);
            ASSERT_EQ(std::rename((dir.path + "/new.pgn").c_str(), file.c_str()), 0);
        } else {
            // Written in place, with a time of its own.
            std::ofstream(file, std::ios::binary | std::ios::trunc) << now;
            const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
        GameText text;
        if (change == Renamed) {
            // The file read stays the one open.
            EXPECT_EQ(store.ReadGame(50, text), ReadStatus::Done);
        } else {
            EXPECT_EQ(store.ReadGame(50, text), ReadStatus::FileChanged);
            EXPECT_EQ(store.GetpHeader(50), nullptr);
            EXPECT_EQ(store.LastReadStatus(), ReadStatus::FileChanged);
            std::unique_ptr<GameCursor> cursor = store.OpenCursor(3, 10);
            EXPECT_EQ(cursor->Next(text), ReadStatus::FileChanged);
        }
        bool resumed = true;
        ASSERT_EQ(store.ReloadGames(resumed), StoreStatus::Loaded);
        EXPECT_FALSE(resumed);
        store.WaitIndexed();
        EXPECT_EQ(StoreDifference(store, HeldOf(file)), "");
    }
}

// Reload while the file is still being read: a file that only grew is
// left to the reading, which takes in what it gained; one shrunk, written
// over or replaced is read afresh, not finished as the file it was.
TEST_F(Store, ReloadWhileReadingReadsAChangedFileAfresh) {
    enum Change { Grown, Shrunk, Renamed };
    for (Change change : {Grown, Shrunk, Renamed}) {
        SCOPED_TRACE(change);
        const std::string file = dir.Write("r.pgn", Games(1, 3000));
        store.HoldIndexingAfter(100);
        ASSERT_EQ(store.OpenGames(file.c_str()), StoreStatus::Loaded);
        store.HoldIndexingAfter(0);
        if (change == Grown) {
            std::ofstream(file, std::ios::binary | std::ios::app) << Games(3001, 3010);
        } else if (change == Shrunk) {
            ASSERT_EQ(::truncate(file.c_str(), 0), 0);
            std::ofstream(file, std::ios::binary | std::ios::app) << Games(501, 520);
        } else {
            dir.Write("other.pgn", Games(701, 750));
            ASSERT_EQ(std::rename((dir.path + "/other.pgn").c_str(), file.c_str()), 0);
        }
        bool resumed = false;
        ASSERT_EQ(store.ReloadGames(resumed), StoreStatus::Loaded);
        EXPECT_EQ(resumed, change == Grown);
        store.ReleaseIndexing();
        EXPECT_EQ(store.WaitIndexed(), StoreStatus::Loaded);
        EXPECT_EQ(store.GetGameCount(), change == Grown ? 3010 : change == Shrunk ? 20 : 50);
        EXPECT_EQ(StoreDifference(store, HeldOf(file)), "");
    }
}

// A reading that meets a change to the file under it stops there and
// says it was a change, not a failing disk.
TEST_F(Store, ReadingThatMeetsAChangeSaysSo) {
    for (const bool changed : {true, false}) {
        SCOPED_TRACE(changed);
        // Longer than one read of the file, so the change is met on the way.
        const std::string file = dir.Write("c.pgn", Games(1, 30000));
        store.HoldIndexingAfter(100);
        if (!changed) store.SetReadFailure(400000, EIO);
        ASSERT_EQ(store.OpenGames(file.c_str()), StoreStatus::Loaded);
        store.HoldIndexingAfter(0);
        store.SetReadFailure(0, 0);
        if (changed) {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << Games(1, 30);
            const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
        store.ReleaseIndexing();
        EXPECT_EQ(store.WaitIndexed(), StoreStatus::ReadError);
        EXPECT_EQ(store.IndexMetChange(), changed);
        EXPECT_GE(store.GetGameCount(), 100);
        EXPECT_LT(store.GetGameCount(), 30000);
    }
}

// A game far from any restart point is read on a thread; one near where
// the window's cursor stands, or near the start, is not such a read.
TEST_F(Store, AFarGameIsReadOnAThread) {
    const std::string text = Games(1, 4000);
    const std::string file = dir.Write("z.pgn", compressors::Zstd(text));
    const std::vector<HeldGame> held = HeldOf(file);
    store.SetLongRead(20000);
    ASSERT_EQ(store.LoadGames(file.c_str()), StoreStatus::Loaded);
    ASSERT_TRUE(store.GetpHeader(3000));
    EXPECT_FALSE(store.IsLongRead(3001));
    EXPECT_FALSE(store.IsLongRead(100));
    EXPECT_TRUE(store.IsLongRead(1000));
    EXPECT_TRUE(store.ReReadsFromStart());
    store.StartLongRead(1000);
    EXPECT_TRUE(store.IsLongRead(1000));
    // What the getters handed out stays valid meanwhile.
    EXPECT_EQ(held[2999].text, store.GetpHeader(3000));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!store.LongReadDone() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_TRUE(store.LongReadDone());
    EXPECT_EQ(held[999].text, store.GetpHeader(1000));
    // Stopped, it leaves the getters as they were.
    store.StartLongRead(3500);
    store.StopLongRead();
    EXPECT_EQ(held[999].text, store.GetpHeader(1000));
    EXPECT_EQ(held[3499].text, store.GetpHeader(3500));
}

}  // namespace
