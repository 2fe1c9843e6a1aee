// The fast resolver against the long-way matching rule, on every position
// of real games and on every text the renderer knows plus its near misses.
#include "engine/dsp.h"
#include "engine/engine.h"
#include "engine/generate.h"
#include "tests/corpus.h"
#include "tests/engine/corpus_reader.h"
#include "tests/engine/position.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

// Rendered forms of every pseudo-legal move, with the usual ways of getting
// one wrong.
std::set<std::string> TextsFor(Position& pos) {
    Generator g(pos);
    g.ComputeAttacks(WHITE);
    g.ComputeAttacks(BLACK);
    const int n = g.GenerateMoves(pos.sideToMove);
    std::set<std::string> texts = {"",     "O-O", "0-0-0", "e8Q",     "o-o", "O-O-O", "0-0", "=Q", "exd",
                                   "e1g1", "ee",  "O-O-",  "O-O-O-O", "O-0", "o-o-O", "OO",  "O",  "0-0=Q"};
    for (int i = 0; i < n; ++i) {
        char mvstr[5][7];
        algbrGnu(pos, g.moveList[i].from, g.moveList[i].to, mvstr);
        for (int f = 0; f < 5; ++f) {
            const std::string form = mvstr[f];
            if (form.empty()) continue;
            texts.insert(form);
            // Mutations on one form per move keep the set a manageable size.
            if (f != (i % 4) + 1 && !(f == 0 && mvstr[i % 4 + 1][0] == '\0')) continue;
            std::string t = form;
            t[0] = static_cast<char>(std::isupper(static_cast<unsigned char>(t[0])) ? std::tolower(t[0])
                                                                                    : std::toupper(t[0]));
            texts.insert(t);
            const size_t x = form.find('x');
            if (x != std::string::npos)
                texts.insert(form.substr(0, x) + form.substr(x + 1));
            else if (form.size() >= 3)
                texts.insert(form.substr(0, form.size() - 2) + "x" + form.substr(form.size() - 2));
            for (const char* suffix : {"=Q", "=n", "=K"}) texts.insert(form + suffix);
            texts.insert(form + "Q");
            texts.insert("x" + form);
        }
    }
    return texts;
}

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers the run checks memory on a slice; the plain build
// carries the full comparison.
constexpr size_t kGames = 60;
#else
constexpr size_t kGames = 300;
#endif

// Every text of TextsFor, and the extra ones, through both resolvers in the current position; the
// first text they disagree on, or nullopt. Leaves the position as it was.
std::optional<std::string> FirstDisagreement(Position& pos, long& compared, long& accepted,
                                             const std::vector<std::string>& extra = {}) {
    const Position start = pos;
    static RuleCandidates candidates;
    auto texts = TextsFor(pos);
    texts.insert(extra.begin(), extra.end());
    PrepareRuleCandidates(pos, candidates);
    for (const auto& text : texts) {
        char fast[16], slow[16];
        std::snprintf(fast, sizeof fast, "%s", text.c_str());
        std::snprintf(slow, sizeof slow, "%s", text.c_str());
        pos = start;
        const short a = MakeStringMove(pos, fast);
        const Position afterFast = pos;
        pos = start;
        const short b = ResolveByRule(pos, candidates, slow);
        const Position afterSlow = pos;
        pos = start;
        ++compared;
        accepted += a;
        if (a != b || !SamePosition(afterFast, afterSlow) || std::string(fast) != slow)
            return "text \"" + text + "\": fast " + std::to_string(a) + " reference " + std::to_string(b);
    }
    return std::nullopt;
}

}  // namespace

TEST(Differential, FastResolverMatchesTheLongWay) {
    Position pos;
    const auto file = CorpusDir() / "real-games/twic0920.pgn";
    if (!std::filesystem::is_regular_file(file)) GTEST_SKIP() << "no corpus: " << file << " is not there";
    const auto games = ReadGames(file.string(), kGames);
    ASSERT_GE(games.size(), kGames) << file;
    long positions = 0, compared = 0, accepted = 0;
    for (size_t g = 0; g < games.size(); ++g) {
        InitProgram(pos);
        for (const auto& token : games[g]) {
            if (const auto fault = FirstDisagreement(pos, compared, accepted)) {
                ADD_FAILURE() << "game " << g + 1 << " " << *fault;
                return;
            }
            ++positions;
            char buf[16];
            std::snprintf(buf, sizeof buf, "%s", token.c_str());
            ASSERT_EQ(MakeStringMove(pos, buf), 1) << "game " << g + 1 << " move " << token;
            ASSERT_TRUE(ListsConsistent(pos));
        }
    }
    EXPECT_GT(positions, static_cast<long>(kGames) * 60);
    EXPECT_GT(accepted, positions);  // plenty of texts were played, not just refused
    RecordProperty("compared", std::to_string(compared));
}

// Positions play cannot reach, where the resolver's short cuts must still
// agree with the long way: a side without a king (its list's first entry
// is stale and may repeat a square), two kings, more men than the list
// holds, en passant that uncovers the king, check, pins and promotions.
TEST(Differential, SetUpPositionsMatchTheLongWay) {
    Position pos;
    // Each position with texts for moves its list leaves out.
    const struct {
        const char* fen;
        std::vector<std::string> extra;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4P3 w - -", {}},
        {"4Q3/8/8/8/8/8/8/4K3 w - -", {}},
        {"8/8/8/8/8/8/8/4K3 w - -", {}},
        {"4k3/8/8/8/8/8/8/4n3 w - -", {"Nf3", "Nxd3", "e1f3"}},
        {"4k3/8/8/8/8/8/8/4N3 w - -", {}},
        {"4k3/8/8/8/8/8/PPPPPPPP/RNBQ1BNR w - -", {}},
        {"k7/8/8/8/8/8/8/K6K w - -", {"Kb1", "Kb2", "a1b1"}},
        {"k7/8/PPPPPPPP/PPPPPPPP/8/8/8/K7 w - -", {"h7", "h6h7"}},
        {"k7/8/8/8/8/NNNNNNNN/NNNNNNNN/K7 w - -", {"Ng5", "Nhg5", "h3g5", "Nh3g5", "N3g5"}},
        {"8/8/8/KPp4r/8/8/8/4k3 w - c6", {}},
        {"8/8/8/8/k1pP3R/8/8/4K3 b - d3", {}},
        {"4k3/8/8/8/1b6/8/5N2/R3K2R w KQ -", {}},
        {"r3k2r/8/8/8/8/8/8/R3K1R1 b kq -", {}},
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - -", {}},
        {"n1n4k/1P6/8/8/8/8/6p1/K4R1R b - -", {}},
        {"n1n4k/1P6/8/8/8/8/6p1/K4R1R w - -", {}},
        {"4k3/8/8/3N4/8/8/8/1N2K3 w - -", {}},
        // Chess960 castling: king and rook swapping or staying, a blocked
        // path, an attacked square, a rook whose leaving exposes the king.
        {"4k3/8/8/8/8/8/8/5KR1 w G -", {"Kxg1", "Kg1"}},
        {"4k3/8/8/8/8/8/8/RK6 w A -", {"Kxa1", "b1a1"}},
        {"rk4r1/8/8/8/8/8/8/RK4R1 b GAga -", {}},
        {"4k3/8/8/8/8/8/8/R1K4R w HA -", {}},
        {"4k3/8/8/8/8/8/8/RK1N4 w A -", {}},
        {"4r1k1/8/8/8/8/8/8/1K5R w H -", {}},
        {"4k3/8/8/8/8/8/8/rR3K2 w B -", {}},
        {"k7/8/8/8/8/8/8/3KR3 w E -", {}},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf -", {}},
        {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe -", {}},
        {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE -", {}},
    };
    long compared = 0, accepted = 0;
    for (const auto& c : cases) {
        SetFen(pos, c.fen);
        if (const auto fault = FirstDisagreement(pos, compared, accepted, c.extra))
            ADD_FAILURE() << c.fen << " " << *fault;
    }
    EXPECT_GT(accepted, 30);
}

// Games of real files set up from a FEN tag, Chess960 ones among them,
// position by position.
TEST(Differential, SetUpGamesMatchTheLongWay) {
    Position pos;
    const char* const files[] = {"mixed/world_matches.pgn", "mixed/chesscom_MagnusCarlsen_games.pgn",
                                 "peer/cutechess-fischerrandom.pgn"};
    for (const char* file : files)
        if (!std::filesystem::is_regular_file(CorpusDir() / file))
            GTEST_SKIP() << "no corpus: " << CorpusDir() / file << " is not there";
    long positions = 0, compared = 0, accepted = 0, games = 0;
    for (const char* file : files) {
        for (const auto& game : ReadGameRecords((CorpusDir() / file).string())) {
            if (game.fen.empty()) continue;
            ++games;
            ASSERT_EQ(ReadFen(pos, game.fen.c_str(), !game.variant.empty()), FEN_OK) << file << " " << game.fen;
            for (const auto& token : game.tokens) {
                if (const auto fault = FirstDisagreement(pos, compared, accepted)) {
                    ADD_FAILURE() << file << " " << game.fen << " " << *fault;
                    return;
                }
                ++positions;
                char buf[16];
                std::snprintf(buf, sizeof buf, "%s", token.c_str());
                ASSERT_EQ(MakeStringMove(pos, buf), 1) << file << " " << game.fen << " move " << token;
                ASSERT_TRUE(ListsConsistent(pos));
            }
        }
    }
    // 18 set-ups and 21 Chess960 games in mixed/, 4 from cutechess.
    EXPECT_EQ(games, 18 + 21 + 4);
    EXPECT_GT(positions, games * 40);
    RecordProperty("compared", std::to_string(compared));
}

// Short games built in, so that a clone without the corpus still compares
// the two resolvers position by position on played games: castling on
// both wings for both sides, en passant for both and from a set-up,
// promotion to each piece with and without a capture, castling rights
// lost to a captured rook, and Chess960 castling where the king stays or
// crosses the other rook's file.
struct BuiltInGame {
    const char* fen;  // null for the initial position
    bool chess960;
    const char* moves;
};

const BuiltInGame kBuiltInGames[] = {
    {nullptr, false,
     "e4 e5 Nf3 Nc6 Bc4 Bc5 O-O Nf6 d4 exd4 e5 d5 exd6 Qxd6 Re1 Be6 Ng5 O-O-O Nxe6 fxe6 Rxe6 Qxe6 Bxe6 Kb8 Bg4 "
     "Rhe8 Bf4 Re1 Qxe1 d3 Qe8 Rxe8"},
    {nullptr, false,
     "e4 d5 e5 d4 c4 dxc3 Nxc3 Nc6 Nf3 Bg4 Be2 Qd7 d4 O-O-O Be3 f6 O-O fxe5 dxe5 Nxe5 Nxe5 Bxe2 Qxe2 Qe6 f4 Rd2"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, "exd6 Kd7 Kd2 Kxd6"},
    {"r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1", false,
     "bxa8=N gxh1=B g8=R Rxg8 Kd2 b1=Q Rxb1 Bd5 Nc7 Kd7 Nxd5 Rg2 Kc3"},
    {"rkbnqnrb/pppppppp/8/8/8/8/PPPPPPPP/RKBNQNRB w GAga - 0 1", true,
     "d4 d5 Nde3 Nde6 Bd2 Bd7 O-O-O Bc6 Ng3 Qd7 Nxd5 Ng6 Nf5 O-O Nfxe7 Nxe7 Nxe7 Qxe7 e4 Rfd8"},
    {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", true,
     "e4 e5 f4 Nc6 Nf3 Nd6 Rf2 b6 O-O Qb7 Ne3 O-O-O fxe5 Nxe4 Nd5 Nxf2 Kxf2"},
};

TEST(Differential, BuiltInGamesMatchTheLongWay) {
    Position pos;
    long positions = 0, compared = 0, accepted = 0;
    for (const auto& game : kBuiltInGames) {
        SCOPED_TRACE(game.fen ? game.fen : "the initial position");
        if (game.fen)
            ASSERT_EQ(ReadFen(pos, game.fen, game.chess960), FEN_OK);
        else
            InitProgram(pos);
        // Every position, the last one's too.
        std::istringstream moves(game.moves);
        int played = 0;
        for (std::string token;; ++played) {
            if (const auto fault = FirstDisagreement(pos, compared, accepted)) {
                ADD_FAILURE() << "after " << played << " half-moves " << *fault;
                break;
            }
            if (!(moves >> token)) break;
            char buf[16];
            std::snprintf(buf, sizeof buf, "%s", token.c_str());
            ASSERT_EQ(MakeStringMove(pos, buf), 1) << token;
            ASSERT_TRUE(ListsConsistent(pos));
        }
        positions += played + 1;
    }
    EXPECT_EQ(positions, 32 + 26 + 4 + 13 + 20 + 17 + 6);
    EXPECT_GT(accepted, positions);
}
