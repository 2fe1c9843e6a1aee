// Any text given to MakeStringMove in positions reached from a few real games.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "pgn/pape.h"

namespace {

// Game scores: Paris 1858 (the opera game), London 1851, two games of The
// Week in Chess 920 with promotions for both sides, and two made up from
// set-ups, one of them Chess960 with both castlings.
const char* const kGames[] = {
    "1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7 8. Nc3 c6 "
    "9. Bg5 b5 10. Nxb5 cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7 14. Rd1 Qe6 "
    "15. Bxd7+ Nxd7 16. Qb8+ Nxb8 17. Rd8# 1-0",
    "1. e4 e5 2. f4 exf4 3. Bc4 Qh4+ 4. Kf1 b5 5. Bxb5 Nf6 6. Nf3 Qh6 7. d3 Nh5 8. Nh4 Qg5 "
    "9. Nf5 c6 10. g4 Nf6 11. Rg1 cxb5 12. h4 Qg6 13. h5 Qg5 14. Qf3 Ng8 15. Bxf4 Qf6 "
    "16. Nc3 Bc5 17. Nd5 Qxb2 18. Bd6 Bxg1 19. e5 Qxa1+ 20. Ke2 Na6 21. Nxg7+ Kd8 "
    "22. Qf6+ Nxf6 23. Be7# 1-0",
    "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 Nc6 6. Bg5 e6 7. Qd2 a6 8. O-O-O Bd7 "
    "9. f3 b5 10. Nxc6 Bxc6 11. Bd3 Be7 12. Kb1 O-O 13. h4 b4 14. Ne2 a5 15. Nd4 Bd7 "
    "16. g4 a4 17. Be3 b3 18. cxb3 axb3 19. a3 Ba4 20. h5 Nd7 21. g5 Qa5 22. Qg2 Ne5 "
    "23. g6 Bf6 24. h6 fxg6 25. hxg7 Rfe8 26. Be2 Rac8 27. Qh3 h5 28. f4 Nc4 29. e5 Nxe3 "
    "30. exf6 Nxd1 31. Rxd1 Qd8 32. Qh4 Kf7 33. f5 Qxf6 34. g8=Q+ Rxg8 35. fxg6+ Qxg6+ "
    "36. Ka1 Qg5 37. Bxh5+ Ke7 38. Qe1 Bd7 39. Bf3 Rgf8 0-1",
    "1. d4 d5 2. c4 e6 3. Nc3 c6 4. e3 Nf6 5. Nf3 Nbd7 6. Qc2 Bd6 7. Bd3 O-O 8. O-O dxc4 "
    "9. Bxc4 a6 10. e4 e5 11. Rd1 Qc7 12. h3 exd4 13. Nxd4 Re8 14. Nf5 Bh2+ 15. Kh1 Nb6 "
    "16. Bb3 Bxf5 17. exf5 Bf4 18. g3 Bxc1 19. Raxc1 Rad8 20. Rxd8 Rxd8 21. Re1 c5 "
    "22. a4 c4 23. Ba2 Qc5 24. Ne4 Qb4 25. Nxf6+ gxf6 26. Qe2 Qxa4 27. Bb1 Qb4 28. Kg2 Kh8 "
    "29. Qe4 Nd5 30. Re2 a5 31. Qf3 c3 32. Qh5 Qc4 33. b3 Qxb3 34. Ba2 Qb5 35. Re4 c2 "
    "36. Rc4 Ne3+ 37. fxe3 Rd2+ 38. Kf3 c1=Q 0-1",
    // From set-ups: a Chess960 start, and Black to move first.
    "1. O-O O-O-O 2. Kh1 d5 *",
    "40... Kg7 41. b4 Nd4 42. b5 Nf5 43. O-O *",
};
// Each game's header: where it starts.
const char* const kHeaders[] = {
    "",
    "",
    "",
    "",
    "[Variant \"Chess960\"]\n[FEN \"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1\"]\n",
    "[FEN \"2r5/5k2/4n3/8/8/8/1P6/4K2R b K - 0 40\"]\n",
};
constexpr int kGameCount = sizeof kGames / sizeof kGames[0];

}  // namespace

// First byte: the game; second byte: the half-move to reach; the rest: move text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ParseAndPlayEngine engine;
    static std::string games[kGameCount];
    if (size < 2) return 0;
    int which = data[0] % kGameCount;
    games[which] = kGames[which];
    engine.Reset(games[which].data(), kHeaders[which], std::strlen(kHeaders[which]));
    short err = 0;
    int count = engine.CountMoves(&err);
    if (err != 0 || count < 2) std::abort();
    // Every half-move of these games can be reached.
    engine.Reset();
    if (engine.SetPositionToMove(data[1] % count) != 0) std::abort();
    std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    const Position before = engine.GetPosition();
    Position pos = before;
    short played = MakeStringMove(pos, text.data());
    if (played != 0 && played != 1) std::abort();
    if (played == 0 && (std::memcmp(pos.board, before.board, sizeof pos.board) != 0 ||
                        std::memcmp(pos.color, before.color, sizeof pos.color) != 0 ||
                        pos.sideToMove != before.sideToMove || pos.opponent != before.opponent))
        std::abort();
    if (played == 1 && pos.sideToMove == before.sideToMove) std::abort();
    // A second move text in the new position.
    std::string again(reinterpret_cast<const char*>(data) + 2, size - 2);
    MakeStringMove(pos, again.data());
    return 0;
}
