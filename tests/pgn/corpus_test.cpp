#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pgn/dataman.h"
#include "pgn/diagnose.h"
#include "pgn/pape.h"
#include "tests/corpus.h"
#include "tests/pgn/compressors.h"
#include "tests/pgn/pgn_test_files.h"
#include "tests/pgn/store_compare.h"

namespace fs = std::filesystem;

namespace {

struct Scan {
    int games = 0;
    std::vector<std::string> faults;  // "file game N: diagnosis"
    std::vector<bool> faulty;
};

// Counts, replays to the last half-move and diagnoses every game of a file.
Scan ScanFile(const fs::path& file, pgnDataMan& store, ParseAndPlayEngine& engine) {
    Scan scan;
    EXPECT_STREQ(StoreStatusText(store.LoadGames(file.c_str())), "0: file loaded") << file;
    scan.games = store.GetGameCount();
    char text[80];
    for (int i = 1; i <= scan.games; ++i) {
        char* header = store.GetpHeader(i);
        char* movetext = store.GetpGame(i);
        engine.Reset(movetext, header, static_cast<size_t>(movetext - header));
        short err = 0;
        int count = engine.CountMoves(&err);
        engine.Reset();
        int failed = err == 0 ? engine.SetPositionToMove(count - 1) : -1;
        engine.Reset();
        const char* d = FormatDiagnosis(DiagnoseGame(engine), text, sizeof text);
        // The diagnosis must agree with the replay just made.
        EXPECT_EQ(d == nullptr, !engine.StartFault() && err == 0 && failed == 0) << file << " game " << i;
        scan.faulty.push_back(d != nullptr);
        if (d) scan.faults.push_back(file.filename().string() + " game " + std::to_string(i) + ": " + d);
    }
    return scan;
}

class Corpus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(CorpusDir())) GTEST_SKIP() << "no corpus at " << CorpusDir();
    }
    pgnDataMan store;
    ParseAndPlayEngine engine;
};

TEST_F(Corpus, EveryRealAndAnnotatedGameReplays) {
    int games = 0;
    for (const char* set : {"real-games", "annotated"}) {
        fs::path dir = CorpusDir() / set;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        for (const auto& file : PgnFilesUnder(dir)) {
            Scan scan = ScanFile(file, store, engine);
            EXPECT_GT(scan.games, 0) << file;
            games += scan.games;
            EXPECT_TRUE(scan.faults.empty()) << scan.faults.size() << " faulty, first " << scan.faults[0];
        }
    }
    // 61,364 real games and the annotated files.
    EXPECT_GE(games, 61364 + 56 + 347);
}

// Games set up from a FEN tag, Chess960 ones among them, replay like any
// other.
TEST_F(Corpus, EveryMixedGameReplays) {
    fs::path dir = CorpusDir() / "mixed";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int setUp = 0, games = 0;
    for (const auto& file : PgnFilesUnder(dir)) {
        Scan scan = ScanFile(file, store, engine);
        games += scan.games;
        for (int i = 1; i <= scan.games; ++i) setUp += std::strstr(store.GetpHeader(i), "[FEN ") != nullptr;
        EXPECT_TRUE(scan.faults.empty()) << scan.faults.size() << " faulty, first " << scan.faults[0];
    }
    EXPECT_EQ(games, 914);
    EXPECT_EQ(setUp, 18 + 21);
}

// A rules library's own test files, each with the outcome a strict checker
// gives: exactly these lines and no others.
TEST_F(Corpus, PeerFilesGiveTheirOutcomes) {
    const struct {
        const char* file;
        int games;
        std::vector<std::string> faults;
    } cases[] = {
        {"utf8-bom.pgn", 2, {}},
        {"chessbase-empty-line.pgn", 1, {}},
        {"cutechess-fischerrandom.pgn", 4, {}},
        {"kasparov-deep-blue-1997.pgn", 6, {}},
        {"molinari-bordais-1979.pgn", 1, {}},
        {"nepomniachtchi-liren-game1.pgn", 1, {}},
        {"stockfish-learning.pgn", 1, {}},
        {"knightvuillaume-jannlee-zh-lichess.pgn", 1, {"game 1: Unsupported variant"}},
        {"saturs-jannlee-zh-lichess.pgn", 1, {"game 1: Unsupported variant"}},
        {"antichess-programfox.pgn", 2, {"game 1: Unsupported variant", "game 2: Unsupported variant"}},
        {"uci-moves.pgn", 1, {"game 1: Bad move number at move 0"}},
        {"anastasian-lewis.pgn", 1, {"game 1: Black's move 41 illegal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Scan scan = ScanFile(CorpusDir() / "peer" / c.file, store, engine);
        EXPECT_EQ(scan.games, c.games);
        std::vector<std::string> expected;
        for (const auto& f : c.faults) expected.push_back(std::string(c.file) + " " + f);
        EXPECT_EQ(scan.faults, expected);
    }
}

// An exporter's file that starts with a UTF-8 byte order mark holds two
// sound games, not a third made of the mark.
TEST_F(Corpus, ByteOrderMarkMakesNoGame) {
    Scan scan = ScanFile(CorpusDir() / "peer" / "utf8-bom.pgn", store, engine);
    EXPECT_EQ(scan.games, 2);
    EXPECT_TRUE(scan.faults.empty()) << scan.faults.size() << " faulty, first " << scan.faults[0];
}

// The store reads each game from the file where its index says it starts;
// what it hands out is what the store that held every game handed out.
TEST_F(Corpus, StoreHandsOutTheGamesItOnceHeld) {
    int files = 0;
    for (const fs::path& file : PgnFilesUnder(CorpusDir())) {
        SCOPED_TRACE(file.string());
        std::vector<HeldGame> held;
        ASSERT_TRUE(ReadHeldGames(file.c_str(), held));
        ASSERT_EQ(store.LoadGames(file.c_str()), StoreStatus::Loaded);
        EXPECT_EQ(StoreDifference(store, held), "");
        ++files;
    }
    EXPECT_GT(files, 40);
}

// The same through each compressed format, with restart points close
// together so that reads by number and cursors start from many of them.
TEST_F(Corpus, CompressedFilesHandOutTheGamesItOnceHeld) {
    const fs::path file = CorpusDir() / "real-games" / "pgnmentor" / "Carlsen.pgn";
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    ASSERT_GT(text.size(), 1000000u);
    std::vector<HeldGame> held;
    ASSERT_TRUE(ReadHeldGames(file.c_str(), held));
    TempDir dir;
    const std::pair<const char*, std::string> shapes[] = {
        {"gzip", compressors::Gzip(text)},
        {"zstd frames", compressors::Zstd(text, 256 << 10)},
        {"bzip2", compressors::Bzip2(text, 1)},
        {"xz blocks", compressors::Xz(text, 256 << 10)},
    };
    store.SetRestartSpacing(128 << 10);
    for (const auto& [name, compressed] : shapes) {
        SCOPED_TRACE(name);
        ASSERT_EQ(store.LoadGames(dir.Write("c.pgn", compressed).c_str()), StoreStatus::Loaded);
        EXPECT_FALSE(store.ReReadsFromStart());
        EXPECT_EQ(StoreDifference(store, held), "");
    }
}

}  // namespace
