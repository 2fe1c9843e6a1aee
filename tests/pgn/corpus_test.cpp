#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pgn/dataman.h"
#include "pgn/diagnose.h"
#include "pgn/pape.h"
#include "tests/corpus.h"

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
    EXPECT_STREQ(store.LoadGames(file.c_str()), "0: file loaded") << file;
    scan.games = store.GetGameCount();
    char text[80];
    for (int i = 1; i <= scan.games; ++i) {
        engine.Reset(store.GetpGame(i));
        short err = 0;
        int count = engine.CountMoves(&err);
        engine.Reset();
        int failed = err == 0 ? engine.SetPositionToMove(count - 1) : -1;
        engine.Reset();
        const char* d = DiagnoseGame(engine, text, sizeof text);
        // The diagnosis must agree with the replay just made.
        EXPECT_EQ(d == nullptr, err == 0 && failed == 0) << file << " game " << i;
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

// This viewer always starts from the initial position, so games set up from
// a FEN tag are faulty and every other game is sound.
TEST_F(Corpus, MixedGamesFailExactlyWhenSetUp) {
    fs::path dir = CorpusDir() / "mixed";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int setUp = 0;
    for (const auto& file : PgnFilesUnder(dir)) {
        Scan scan = ScanFile(file, store, engine);
        for (int i = 1; i <= scan.games; ++i) {
            bool fen = std::strstr(store.GetpHeader(i), "[FEN ") != nullptr;
            setUp += fen;
            EXPECT_EQ(scan.faulty[i - 1], fen) << file << " game " << i;
        }
    }
    EXPECT_GT(setUp, 0);
}

// An exporter's file that starts with a UTF-8 byte order mark holds two
// sound games, not a third made of the mark.
TEST_F(Corpus, ByteOrderMarkMakesNoGame) {
    Scan scan = ScanFile(CorpusDir() / "peer" / "utf8-bom.pgn", store, engine);
    EXPECT_EQ(scan.games, 2);
    EXPECT_TRUE(scan.faults.empty()) << scan.faults.size() << " faulty, first " << scan.faults[0];
}

}  // namespace
