// The scan on several threads against one: the same games, in the same
// order, with the same verdicts and line counts, however the input comes
// and wherever the pieces are cut; and the ways it ends early.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pgn/descriptors.h"
#include "pgn/gamescan.h"
#include "tests/pgn/pgn_test_files.h"
#include "tests/pgn/reference_splitter.h"

namespace {

// Says of every game where its movetext starts, its length and a hash of
// its text, so that any game cut elsewhere than the one reader cuts it
// shows. A game holding "!hit" is a hit; one holding "!big" is too large.
class ShapeJudge : public GameJudge {
public:
    void Judge(char* text, size_t length, size_t movetext, GameVerdict& v) override {
        if (std::strstr(text, "!big")) {
            v.tooLarge = true;
            return;
        }
        unsigned long long hash = 1469598103934665603ULL;
        for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(text[i])) * 1099511628211ULL;
        std::snprintf(v.line, sizeof v.line, "%zu %zu %llx", movetext, length, hash);
        v.hasLine = true;
        v.hit = std::strstr(text, "!hit") != nullptr;
        v.lineFeeds = CountLineFeeds(text, movetext);
    }
};

struct Seen {
    unsigned long long number;
    unsigned long long lineFeeds;
    bool hit;
    std::string line;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
    *os << "game " << s.number << " (" << s.lineFeeds << (s.hit ? ", hit" : "") << ") " << s.line;
}

struct Outcome {
    std::vector<Seen> games;
    GameScanResult result;
};

void ExpectSameResult(const GameScanResult& a, const GameScanResult& b) {
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.games, b.games);
    EXPECT_EQ(a.hits, b.hits);
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.errorText, b.errorText);
    EXPECT_EQ(a.textAfterCtrlZ, b.textAfterCtrlZ);
    EXPECT_EQ(a.ctrlZOffset, b.ctrlZOffset);
    EXPECT_EQ(a.bytesAfterCtrlZ, b.bytesAfterCtrlZ);
}

// How the input reaches the scan.
enum class Via { Memory, File, Pipe };

// Scans bytes on threads threads; the sink may stop the scan through stop.
Outcome ScanBytes(const std::string& bytes, int threads, GameScanOptions options, Via via, TempDir& dir,
                  const std::function<void(const Seen&)>& onGame = {}) {
    GameScanner scanner(threads, [] { return std::make_unique<ShapeJudge>(); });
    Outcome o;
    auto sink = [&](const ScannedGame& g) {
        o.games.push_back(Seen{g.number, g.lineFeeds, g.hit, g.line ? std::string(g.line, g.lineLength) : ""});
        if (onGame) onGame(o.games.back());
        return true;
    };
    GameScanInput in;
    std::thread writer;
    int fds[2] = {-1, -1};
    if (via == Via::Memory) {
        in.data = bytes.data();
        in.size = bytes.size();
    } else if (via == Via::File) {
        fds[0] = ::open(dir.Write("scan.pgn", bytes).c_str(), O_RDONLY);
        in.fd = fds[0];
    } else {
        // A pipe hands the scan a few bytes at a time.
        EXPECT_EQ(::pipe(fds), 0);
        in.fd = fds[0];
        writer = std::thread([&] {
            std::mt19937 rng(5);
            for (size_t at = 0; at < bytes.size();) {
                ssize_t put = ::write(fds[1], bytes.data() + at, std::min<size_t>(1 + rng() % 5000, bytes.size() - at));
                if (put <= 0) break;
                at += static_cast<size_t>(put);
            }
            ::close(fds[1]);
        });
    }
    o.result = scanner.Scan(in, options, sink);
    if (writer.joinable()) writer.join();
    if (fds[0] >= 0) ::close(fds[0]);
    return o;
}

// Games of every shape the cuts must get right, of varying sizes, with
// the quirks a guessed game start can be wrong about now and then. With
// eventsStart, each game starts at its "[Event" and no quirk makes two.
std::string MixedGames(unsigned seed, int games, bool eventsStart = false) {
    static const char* const kinds[] = {
        "[Event \"%d\"]\n[Site \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n",
        "[Event \"%d\"]\r\n\r\n1. d4 {a comment\nover two lines} d5 *\r\n\r\n",
        "[Event \"%d\"]\n\n1. e4 !hit 1-0\n\n",
        // Blank lines inside a header: the guess before [Site] is wrong.
        "[Event \"%d\"]\n\n[Site \"inside\"]\n\n1. c4 *\n\n",
        // A value cut by its line end, whose next line ends like a tag.
        "[Event \"%d a value\nover two lines\"]\n[Site \"x\"]\n\n1. e4 *\n\n",
        // A comment line that starts with a bracket.
        "[Event \"%d\"]\n\n1. e4 {a line\n[starts with a bracket} e5 *\n\n",
        "%% an escape line %d\n[Event \"e\"]\n\n1. e4 *\n\n",
        "[Event \"%d\"]\n\n1. e4 {[%%clk 0:01:00]} e5 2. d4 exd4 3. Qxd4 Nc6 4. Qe3 Nf6 5. Nc3 Bb4 *\n\n",
        "[Event \"%d\"]\n\n1. e4 e5\0\0 *\n\n",
    };
    // The two that make two games of one.
    const size_t valueOverTwoLines = 4, bracketLineInComment = 5, withNuls = 8;
    std::mt19937 rng(seed);
    std::string out;
    char game[512];
    for (int i = 0; i < games; ++i) {
        size_t k = rng() % (sizeof kinds / sizeof kinds[0]);
        if (eventsStart && (k == valueOverTwoLines || k == bracketLineInComment)) k = 0;
        const char* kind = kinds[k];
        int n = std::snprintf(game, sizeof game, kind, i);
        out.append(game, static_cast<size_t>(n));
        // The NUL bytes of the last kind are part of it.
        if (k == withNuls) out.append("\0\0 *\n\n", 6);
        if (rng() % 40 == 0) {
            out += '{';
            out.append(rng() % 3000, 'c');
            out += "}\n";
        }
    }
    return out;
}

struct Input {
    const char* name;
    std::string bytes;
};

std::vector<Input> Inputs() {
    std::string crOnly = MixedGames(3, 300);
    for (char& c : crOnly)
        if (c == '\n') c = '\r';
    std::string ctrlZ = MixedGames(4, 300) + "\x1a" + MixedGames(5, 3);
    return {
        {"mixed", MixedGames(1, 1500)},  {"mixed, BOM", "\xEF\xBB\xBF" + MixedGames(2, 400)},
        {"lone CR line ends", crOnly},   {"text after a Ctrl-Z", ctrlZ},
        {"noise", RandomPgn(6, 120000)}, {"empty", ""},
    };
}

// The games the one reader cuts are the reference: each test also checks
// one thread against them, then more threads against one.
TEST(GameScan, GivesTheVerdictsOfOneThreadOnEveryThreadCount) {
    TempDir dir;
    for (const Input& input : Inputs()) {
        for (bool countLines : {false, true}) {
            GameScanOptions options;
            options.countLines = countLines;
            Outcome one = ScanBytes(input.bytes, 1, options, Via::Memory, dir);
            SCOPED_TRACE(input.name);
            ASSERT_EQ(one.result.end, GameScanEnd::Whole);
            ASSERT_EQ(one.games.size(), ReferenceSplit(input.bytes).size());
            for (int threads : {2, 4, 8}) {
                for (size_t piece : {size_t{40}, size_t{100}, size_t{700}, GameScanOptions::kPieceBytes}) {
                    for (Via via : {Via::Memory, Via::File, Via::Pipe}) {
                        SCOPED_TRACE(::testing::Message() << threads << " threads, pieces of " << piece << ", via "
                                                          << static_cast<int>(via) << ", lines " << countLines);
                        options.pieceBytes = piece;
                        Outcome many = ScanBytes(input.bytes, threads, options, via, dir);
                        ExpectSameResult(many.result, one.result);
                        ASSERT_EQ(many.games, one.games);
                    }
                }
            }
        }
    }
}

// F4 and the tag search want the first hit only; a game too large ends the
// scan before it, after the games in front of it.
TEST(GameScan, EndsAtTheFirstHitOrAGameTooLarge) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes += "[Event \"" + std::to_string(i) + "\"]\n\n1. e4 e5 *\n\n";
    struct Case {
        const char* name;
        size_t at;  // the game changed
        const char* mark;
        GameScanEnd end;
    };
    const Case cases[] = {
        {"hit near the start", 3, "!hit", GameScanEnd::Hit},
        {"hit far in", 2500, "!hit", GameScanEnd::Hit},
        {"too large", 1700, "!big", GameScanEnd::TooLarge},
    };
    for (const Case& c : cases) {
        std::string changed = bytes;
        // A second hit later on must not be the one handed on.
        for (size_t game : {c.at, c.at + 200}) {
            size_t at = 0;
            for (size_t k = 0; k <= game; ++k) at = changed.find("1. e4", at + 1);
            changed.insert(at, std::string(c.mark) + " ");
        }
        for (int threads : {1, 2, 8}) {
            for (size_t piece : {size_t{50}, size_t{1000}}) {
                SCOPED_TRACE(::testing::Message() << c.name << ", " << threads << " threads, pieces of " << piece);
                GameScanOptions options;
                options.stopAtFirstHit = true;
                options.pieceBytes = piece;
                Outcome o = ScanBytes(changed, threads, options, Via::File, dir);
                EXPECT_EQ(o.result.end, c.end);
                ASSERT_FALSE(o.games.empty());
                if (c.end == GameScanEnd::Hit) {
                    EXPECT_EQ(o.result.games, c.at + 1);
                    EXPECT_EQ(o.result.hits, 1u);
                    EXPECT_TRUE(o.games.back().hit);
                    EXPECT_EQ(o.games.back().number, c.at + 1);
                } else {
                    EXPECT_EQ(o.result.games, c.at);
                    EXPECT_EQ(o.games.back().number, c.at);
                }
            }
        }
    }
}

// A stop request from another thread (the window's Esc) ends the scan
// soon, with the games handed on so far the first ones of the file.
TEST(GameScan, StopsWhenAsked) {
    TempDir dir;
    const std::string bytes = MixedGames(7, 20000);
    const size_t all = ReferenceSplit(bytes).size();
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        std::atomic<bool> stop{false};
        GameScanOptions options;
        options.stop = &stop;
        options.pieceBytes = 2000;
        unsigned long long handedOnAfterStop = 0;
        Outcome o = ScanBytes(bytes, threads, options, Via::File, dir, [&](const Seen& g) {
            if (stop) ++handedOnAfterStop;
            if (g.number == 500) std::thread([&] { stop = true; }).join();
        });
        ASSERT_GT(all, 5000u);
        EXPECT_EQ(o.result.end, GameScanEnd::Stopped);
        EXPECT_EQ(o.result.games, 500u);
        EXPECT_EQ(handedOnAfterStop, 0u);
        for (size_t i = 0; i < o.games.size(); ++i) ASSERT_EQ(o.games[i].number, i + 1);
    }
}

// Begun at a game start with its number, as the window does from its
// index, the scan gives the rest of the full scan's verdicts.
TEST(GameScan, StartsAtAnOffsetWithTheGameNumberGiven) {
    TempDir dir;
    const std::string bytes = MixedGames(8, 2000, true);
    Outcome full = ScanBytes(bytes, 1, GameScanOptions{}, Via::Memory, dir);
    ASSERT_EQ(full.result.end, GameScanEnd::Whole);
    const size_t count = full.games.size();
    ASSERT_EQ(count, 2000u);
    for (size_t first : {size_t{1}, size_t{2}, size_t{1000}, count, count + 1}) {
        size_t offset = 0;
        for (size_t k = 1; k < first && k <= count; ++k) offset = bytes.find("[Event", offset + 1);
        if (first > count) offset = bytes.size();
        const std::vector<Seen> want(full.games.begin() + static_cast<long>(first - 1), full.games.end());
        for (int threads : {1, 4}) {
            for (Via via : {Via::Memory, Via::File, Via::Pipe}) {
                SCOPED_TRACE(::testing::Message()
                             << "game " << first << ", " << threads << " threads, via " << static_cast<int>(via));
                GameScanner scanner(threads, [] { return std::make_unique<ShapeJudge>(); });
                std::vector<Seen> seen;
                auto sink = [&](const ScannedGame& g) {
                    seen.push_back(Seen{g.number, g.lineFeeds, g.hit, std::string(g.line, g.lineLength)});
                    return true;
                };
                GameScanInput in;
                in.offset = offset;
                in.firstGame = first;
                GameScanOptions options;
                options.pieceBytes = 300;
                const std::string file = dir.Write("offset.pgn", bytes);
                Descriptor fd(::open(file.c_str(), O_RDONLY));
                int fds[2] = {-1, -1};
                std::thread writer;
                if (via == Via::Memory) {
                    in.data = bytes.data();
                    in.size = bytes.size();
                } else if (via == Via::File) {
                    in.fd = fd.Get();
                } else {
                    // Through a pipe the offset is read past, not sought.
                    ASSERT_EQ(::pipe(fds), 0);
                    in.fd = fds[0];
                    writer = std::thread([&] {
                        WriteAll(fds[1], bytes.data(), bytes.size());
                        ::close(fds[1]);
                    });
                }
                const GameScanResult r = scanner.Scan(in, options, sink);
                if (writer.joinable()) writer.join();
                if (fds[0] >= 0) ::close(fds[0]);
                EXPECT_EQ(r.end, GameScanEnd::Whole);
                EXPECT_EQ(r.games, want.size());
                EXPECT_EQ(seen, want);
            }
        }
    }
}

// A file cut short while it is read gives what one reader reading it
// through could give: the games of its first X bytes, X at least the new
// size (the bytes read before the cut stand), and never a game past them.
// One that grows gives the games added too, as its end is read after.
TEST(GameScan, ReadsAFileThatChangesSizeAsOneThreadDoes) {
    TempDir dir;
    // Games whose texts are their bytes (no CR, no escape line), so that
    // the lengths of the games handed on say where the reading stopped;
    // more than the one reader takes at once, so that it is cut short too.
    std::string bytes;
    char game[160];
    for (int i = 0; bytes.size() < (3u << 20); ++i) {
        int n = std::snprintf(game, sizeof game, "[Event \"%d\"]\n[Site \"%.*s\"]\n\n1. e4 e5 %s*\n\n", i, i % 50,
                              "a site with a name of some length, cut at random", i % 97 ? "" : "!hit ");
        bytes.append(game, static_cast<size_t>(n));
    }
    const std::string added = "[Event \"added\"]\n\n1. e4 !hit *\n\n[Event \"added too\"]\n\n1. d4 *\n";
    // Cut to a share of what was read when the first verdicts are back;
    // below zero, grown instead.
    for (int threads : {1, 2, 8}) {
        for (double share : {0.0, 0.3, 1.0, -1.0}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, cut to " << share << " of what was read");
            const std::string file = dir.Write("shrinks.pgn", bytes);
            GameScanner scanner(threads, [] { return std::make_unique<ShapeJudge>(); });
            GameScanInput in;
            in.path = file.c_str();
            GameScanOptions options;
            options.pieceBytes = 500;
            std::vector<Seen> seen;
            size_t cut = bytes.size();
            size_t read = 0;
            unsigned long long length = 0;
            GameScanResult r = scanner.Scan(
                in, options,
                [&](const ScannedGame& g) {
                    seen.push_back(Seen{g.number, g.lineFeeds, g.hit, std::string(g.line, g.lineLength)});
                    length += std::stoull(seen.back().line.substr(seen.back().line.find(' ') + 1));
                    return true;
                },
                [&](const GameScanProgress& p) {
                    if (read) return;
                    read = static_cast<size_t>(p.bytesRead);
                    if (share < 0) {
                        std::ofstream(file, std::ios::binary | std::ios::app) << added;
                        return;
                    }
                    // Cut at a game start well inside what was read.
                    cut = bytes.rfind("\n[Event", static_cast<size_t>(static_cast<double>(read) * share));
                    cut = cut == std::string::npos ? 0 : cut + 1;
                    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(cut)), 0);
                });
            ASSERT_GT(read, 0u);
            ASSERT_LT(read, bytes.size());
            const std::string now = share < 0 ? bytes + added : bytes;
            EXPECT_GE(length, share < 0 ? now.size() : cut);
            ASSERT_LE(length, now.size());
            Outcome want =
                ScanBytes(now.substr(0, static_cast<size_t>(length)), 1, GameScanOptions{}, Via::Memory, dir);
            ExpectSameResult(r, want.result);
            EXPECT_EQ(seen, want.games);
        }
    }
}

}  // namespace
