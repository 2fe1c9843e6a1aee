// The fast resolver against the long-way matching rule, on every position
// of real games and on every text the renderer knows plus its near misses.
#include "corpus_reader.h"
#include "dsp.h"
#include "engine.h"
#include "position.h"
#include "reference_rule.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <string>

using namespace enginetest;

namespace {

std::string CorpusDir()
{
    if (const char* env = std::getenv("KAVRIN_CORPUS"))
        return env;
    return KAVRIN_CORPUS_DIR;
}

// Rendered forms of every pseudo-legal move, with the usual ways of getting
// one wrong.
std::set<std::string> TextsFor()
{
    ComputeAttacks(WHITE);
    ComputeAttacks(BLACK);
    const int n = GenerateMoves(sideToMove);
    std::set<std::string> texts = {"", "O-O", "0-0-0", "e8Q", "o-o", "O-O-O", "0-0", "=Q", "exd", "e1g1", "ee"};
    for (int i = 0; i < n; ++i) {
        algbrGnu(moveList[i].from, moveList[i].to);
        for (int f = 0; f < 5; ++f) {
            const std::string form = mvstr[f];
            if (form.empty())
                continue;
            texts.insert(form);
            // Mutations on one form per move keep the set a manageable size.
            if (f != (i % 4) + 1 && !(f == 0 && mvstr[i % 4 + 1][0] == '\0'))
                continue;
            std::string t = form;
            t[0] = static_cast<char>(std::isupper(static_cast<unsigned char>(t[0])) ? std::tolower(t[0])
                                                                                    : std::toupper(t[0]));
            texts.insert(t);
            const size_t x = form.find('x');
            if (x != std::string::npos)
                texts.insert(form.substr(0, x) + form.substr(x + 1));
            else if (form.size() >= 3)
                texts.insert(form.substr(0, form.size() - 2) + "x" + form.substr(form.size() - 2));
            for (const char* suffix : {"=Q", "=n", "=K"})
                texts.insert(form + suffix);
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

}  // namespace

TEST(Differential, FastResolverMatchesTheLongWay)
{
    const auto games = ReadGames(CorpusDir() + "/real-games/twic0920.pgn", kGames);
    ASSERT_GE(games.size(), kGames) << "corpus not found under " << CorpusDir();
    long positions = 0, compared = 0, accepted = 0;
    for (size_t g = 0; g < games.size(); ++g) {
        InitProgram();
        for (const auto& token : games[g]) {
            const Snapshot start = Snapshot::Take();
            static ReferenceCandidates candidates;
            const auto texts = TextsFor();
            start.Restore();
            PrepareCandidates(candidates);
            for (const auto& text : texts) {
                char fast[16], slow[16];
                std::snprintf(fast, sizeof fast, "%s", text.c_str());
                std::snprintf(slow, sizeof slow, "%s", text.c_str());
                start.Restore();
                const short a = MakeStringMove(fast);
                const Snapshot afterFast = Snapshot::Take();
                start.Restore();
                const short b = ResolveWith(candidates, slow);
                const Snapshot afterSlow = Snapshot::Take();
                ++compared;
                accepted += a;
                if (a != b || !afterFast.SamePosition(afterSlow) || std::string(fast) != slow) {
                    ADD_FAILURE() << "game " << g + 1 << " text \"" << text << "\": fast " << a << " reference " << b;
                    return;
                }
                start.Restore();
            }
            ++positions;
            char buf[16];
            std::snprintf(buf, sizeof buf, "%s", token.c_str());
            ASSERT_EQ(MakeStringMove(buf), 1) << "game " << g + 1 << " move " << token;
            ASSERT_TRUE(ListsConsistent());
        }
    }
    EXPECT_GT(positions, static_cast<long>(kGames) * 60);
    EXPECT_GT(accepted, positions);  // plenty of texts were played, not just refused
    RecordProperty("compared", std::to_string(compared));
}
