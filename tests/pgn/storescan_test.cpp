// The scan of a store on worker threads against one thread going game by
// game: the same hits, in the same order, however the games are cut into
// pieces and however many workers judge them; its ends; and a stop.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "pgn/dataman.h"
#include "pgn/diagnose.h"
#include "pgn/pape.h"
#include "pgn/storescan.h"
#include "tests/pgn/pgn_test_files.h"

namespace {

// The Event tag of a game says what the judge makes of it.
std::string EventOf(const GameText& text) {
    std::string event;
    const char* names[] = {"Event"};
    TagValue value{};
    FindTagValues(text.Text(), text.movetext, names, 1, &value);
    if (value.text) event.assign(value.text, value.length);
    return event;
}

// A hit is a game whose event is "hit"; "big" is too large for memory;
// its line names the game, so a line handed on with the wrong game shows.
class EventJudge : public ScanJudge {
public:
    void Judge(GameText& text, ScanVerdict& verdict) override {
        const std::string event = EventOf(text);
        verdict.tooLarge = event == "big";
        verdict.hit = event == "hit";
        verdict.halfMove = text.game % 7;
        verdict.line = "line of " + std::to_string(text.game);
    }
};

// Games 1 to n, the events given by number and "-" elsewhere.
std::string Games(int n, const std::vector<std::pair<int, const char*>>& events) {
    std::string games;
    for (int g = 1; g <= n; ++g) {
        const char* event = "-";
        for (const auto& [at, e] : events)
            if (at == g) event = e;
        games += "[Event \"" + std::string(event) + "\"]\n\n1. e4 e5 *\n\n";
    }
    return games;
}

struct Found {
    std::vector<int> games;
    std::vector<std::string> lines;
    std::vector<int> halfMoves;
    ScanEnd end = ScanEnd::Running;
    int endGame = 0;
};

// Runs the scan as the window does: a Take at each wake-up, until it ends.
// A wake-up that never comes fails the test rather than hang it.
Found RunScan(const pgnDataMan& store, const std::vector<ScanRange>& ranges, ScanOptions options) {
    std::mutex m;
    std::condition_variable woken;
    bool wake = false;
    options.wake = [&] {
        std::lock_guard<std::mutex> lock(m);
        wake = true;
        woken.notify_one();
    };
    Found found;
    StoreScan scan(
        store, ranges, [] { return std::make_unique<EventJudge>(); }, options);
    for (;;) {
        found.end = scan.Take([&](const ScanHit& hit) {
            found.games.push_back(hit.game);
            found.lines.emplace_back(hit.line);
            found.halfMoves.push_back(hit.halfMove);
        });
        if (found.end != ScanEnd::Running) break;
        std::unique_lock<std::mutex> lock(m);
        if (!woken.wait_for(lock, std::chrono::seconds(20), [&] { return wake; })) {
            ADD_FAILURE() << "no wake-up";
            break;
        }
        wake = false;
    }
    found.endGame = scan.EndGame();
    return found;
}

// The same on one thread, game by game in scan order.
Found Reference(int count, const std::vector<std::pair<int, const char*>>& events, const std::vector<ScanRange>& ranges,
                bool stopAtFirstHit) {
    Found found;
    auto eventOf = [&](int g) -> std::string {
        for (const auto& [at, e] : events)
            if (at == g) return e;
        return "-";
    };
    for (const ScanRange& r : ranges) {
        const int first = std::max(r.first, 1), last = std::min(r.last, count);
        for (int i = 0; i <= last - first; ++i) {
            const int g = r.backward ? last - i : first + i;
            const std::string event = eventOf(g);
            if (event == "big") {
                found.end = ScanEnd::TooLarge;
                found.endGame = g;
                return found;
            }
            if (event != "hit") continue;
            found.games.push_back(g);
            found.lines.push_back("line of " + std::to_string(g));
            found.halfMoves.push_back(g % 7);
            if (stopAtFirstHit) {
                found.end = ScanEnd::Done;
                return found;
            }
        }
    }
    found.end = ScanEnd::Done;
    return found;
}

class Scan : public ::testing::Test {
protected:
    void Load(int n, const std::vector<std::pair<int, const char*>>& events) {
        ASSERT_EQ(store.LoadGames(dir.Write("games.pgn", Games(n, events)).c_str()), StoreStatus::Loaded);
        ASSERT_EQ(store.GetGameCount(), n);
    }
    TempDir dir;
    pgnDataMan store;
};

struct OrderCase {
    const char* name;
    std::vector<ScanRange> ranges;
    bool stopAtFirstHit;
};

TEST_F(Scan, HitsComeInScanOrder) {
    const std::vector<std::pair<int, const char*>> events = {{2, "hit"},  {3, "hit"},  {17, "hit"},
                                                             {18, "hit"}, {30, "hit"}, {41, "hit"}};
    Load(41, events);
    const OrderCase cases[] = {
        {"every game", {{1, 41}}, false},
        {"none", {{4, 16}}, false},
        {"past the count", {{35, 500}}, false},
        {"back", {{1, 41, true}}, false},
        {"the next after game 18", {{19, 41}}, true},
        {"the one before game 30", {{1, 29, true}}, true},
        {"round past the last", {{31, 41}, {1, 30}}, true},
        {"round past the first, back", {{1, 16, true}, {17, 41, true}}, true},
        {"round, all of them", {{18, 41}, {1, 17}}, false},
    };
    for (const OrderCase& c : cases) {
        const Found expected = Reference(41, events, c.ranges, c.stopAtFirstHit);
        for (int threads : {1, 3, 8}) {
            for (int perPiece : {1, 4, 256}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads, " +
                             std::to_string(perPiece) + " a piece");
                ScanOptions options;
                options.threads = threads;
                options.gamesPerPiece = perPiece;
                options.stopAtFirstHit = c.stopAtFirstHit;
                const Found found = RunScan(store, c.ranges, options);
                EXPECT_EQ(found.end, expected.end);
                EXPECT_EQ(found.games, expected.games);
                EXPECT_EQ(found.lines, expected.lines);
                EXPECT_EQ(found.halfMoves, expected.halfMoves);
            }
        }
    }
}

// Memory runs out for game 20: the hits before it in scan order come, none
// after it, and the end names it.
TEST_F(Scan, EndsAtAGameTooLargeForMemory) {
    const std::vector<std::pair<int, const char*>> events = {{5, "hit"}, {19, "hit"}, {20, "big"}, {21, "hit"}};
    Load(30, events);
    for (const auto& ranges : {std::vector<ScanRange>{{1, 30}}, std::vector<ScanRange>{{1, 30, true}}}) {
        const Found expected = Reference(30, events, ranges, false);
        ASSERT_EQ(expected.end, ScanEnd::TooLarge);
        for (int perPiece : {1, 6, 256}) {
            SCOPED_TRACE(std::string(ranges[0].backward ? "back, " : "forward, ") + std::to_string(perPiece));
            ScanOptions options;
            options.threads = 4;
            options.gamesPerPiece = perPiece;
            const Found found = RunScan(store, ranges, options);
            EXPECT_EQ(found.end, ScanEnd::TooLarge);
            EXPECT_EQ(found.endGame, 20);
            EXPECT_EQ(found.games, expected.games);
        }
    }
}

// Each judge holds its first game until the scan has been stopped: Take
// then says so, and the workers end having judged no more than that.
TEST_F(Scan, StopEndsTheWorkers) {
    Load(400, {});
    struct HeldJudge : ScanJudge {
        explicit HeldJudge(std::atomic<bool>& go) : go(go) {}
        void Judge(GameText&, ScanVerdict& verdict) override {
            while (!go.load()) std::this_thread::yield();
            verdict.hit = true;
        }
        std::atomic<bool>& go;
    };
    std::atomic<bool> go{false};
    ScanOptions options;
    options.threads = 4;
    options.gamesPerPiece = 10;
    StoreScan scan(
        store, {{1, 400}}, [&] { return std::make_unique<HeldJudge>(go); }, options);
    int handed = 0;
    EXPECT_EQ(scan.Take([&](const ScanHit&) { ++handed; }), ScanEnd::Running);
    scan.Stop();
    go.store(true);
    EXPECT_EQ(scan.Take([&](const ScanHit&) { ++handed; }), ScanEnd::Stopped);
    EXPECT_EQ(handed, 0);
    EXPECT_EQ(scan.Total(), 400);
    // Stopped between games: a worker may finish the one it holds.
    EXPECT_LE(scan.Judged(), 4);
}

// Find Errors' judge: the lines and stops of one engine diagnosing each
// game in turn.
TEST_F(Scan, FaultJudgeSaysWhatTheEngineSays) {
    const std::string games =
        "[Event \"a\"]\n\n1. e4 e5 *\n\n"
        "[Event \"b\"]\n\n1. e4 e5 2. Ke3 Nc6 1-0\n\n"
        "[Event \"c\"]\n\n1. e4 e5 2. Nf3\n\n"
        "[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 *\n\n"
        "[FEN \"4k3/8/8/8/8/8/8/4K2R b K - 0 32\"]\n\n32... Kd7 33. O-O Qe7 *\n";
    ASSERT_EQ(store.LoadGames(dir.Write("faults.pgn", games).c_str()), StoreStatus::Loaded);
    ParseAndPlayEngine engine;
    std::vector<std::string> expected;
    std::vector<int> stops;
    for (int g = 1; g <= store.GetGameCount(); ++g) {
        char* header = store.GetpHeader(g);
        char* movetext = store.GetpGame(g);
        engine.Reset(movetext, header, static_cast<size_t>(movetext - header));
        const Diagnosis d = DiagnoseGame(engine);
        char line[80];
        if (!FormatDiagnosis(d, line, sizeof line)) continue;
        expected.push_back("Game " + std::to_string(g) + " " + line);
        stops.push_back(d.halfMove);
    }
    ASSERT_EQ(expected.size(), 4u);
    ScanOptions options;
    options.threads = 2;
    options.gamesPerPiece = 1;
    StoreScan scan(
        store, {{1, store.GetGameCount()}}, [] { return MakeFaultJudge(static_cast<size_t>(-1)); }, options);
    std::vector<std::string> lines;
    std::vector<int> found;
    ScanEnd end;
    while ((end = scan.Take([&](const ScanHit& hit) {
               lines.push_back("Game " + std::to_string(hit.game) + " " + std::string(hit.line));
               found.push_back(hit.halfMove);
           })) == ScanEnd::Running)
        std::this_thread::yield();
    EXPECT_EQ(end, ScanEnd::Done);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(found, stops);
}

}  // namespace
