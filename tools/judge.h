// How kavrin-check judges one game: the diagnosis the window's Find Errors
// gives, and with --positions the FEN of where the replay stops.
#pragma once

#include "pgn/gamescan.h"
#include "pgn/pape.h"

class CheckJudge : public GameJudge {
public:
    // With positions, every game gets a line: its FEN; else a faulty game
    // gets its diagnosis, and with lines the line feeds before its token.
    CheckJudge(bool positions, bool lines) : positions(positions), lines(lines) {}
    void Judge(char* text, size_t length, size_t movetext, GameVerdict& verdict) override;

private:
    ParseAndPlayEngine engine;
    bool positions;
    bool lines;
};
