/*
 * Builds the text shown at start-up: a fixed banner followed by one saying from a constant table.
 * The path runs from szStartUpText through fortune, which reads the system clock, to FortuneAt,
 * which turns the seconds into a table index by remainder. Nothing is remembered between calls, so
 * the same second gives the same saying as long as FortuneCount is unchanged. Only szStartUpText
 * allocates; the other two hand out pointers into the table.
 */
#include "viewer/fortune.h"

#include "version.h"

#include <cstdint>
#include <cstring>
#include <ctime>

namespace {

// The two CR LF pairs at the end finish the banner's line and add the empty one, so an entry can
// be appended with no separator of its own.
const char Banner[] = "Kavrin " KAVRIN_VERSION " by the Kavrin developers\r\n\r\n";

}  // namespace

// Adjacent literals join into one entry and only a comma ends it. A dropped comma would still
// compile: two sayings would merge and the last slot would become null, which szStartUpText would
// then pass to strlen.
const char* const FortuneArray[41] = {
    "'Every pawn dreams of the eighth rank; most of them wake up on the sixth.'\r\n"
    "-- a club saying",

    "'Castle early, and your king will thank you in the middlegame.'\r\n"
    "-- proverb",

    "'The clock has never lost a game it did not mean to win.'\r\n"
    "-- heard at a weekend open",

    "'A check is not yet mate.'\r\n"
    "--proverb",

    "'Two bishops on an open board are worth a quiet afternoon of worry\r\n"
    "for the other side.'\r\n"
    "-- coffeehouse wisdom",

    "'Before you move, ask what the last move threatened. Then ask again.'\r\n"
    "-- a club saying",

    "'Put the rook behind the passed pawn and let the pawn do the walking.'\r\n"
    "-- endgame lore",

    "'A resigned game cannot be saved, but a bad position sometimes can.'\r\n"
    "-- proverb",

    "'A knight that reaches the sixth rank pays rent to no one.'\r\n"
    "-- a club saying",

    "'A pinned piece is a soldier who has forgotten how to help his friends.'\r\n"
    "-- coffeehouse wisdom",

    "'The endgame is where the pieces finally tell the truth.'\r\n"
    "-- chess lore",

    "'An isolated pawn is a weakness on Monday and a spearhead on Tuesday.'\r\n"
    "-- a club saying",

    "'A passed pawn grows bolder with every square it crosses.'\r\n"
    "-- proverb",

    "'Write the move down, look at it, and only then touch the piece.'\r\n"
    "-- advice for juniors",

    "'A queen out too early is a queen out of breath.'\r\n"
    "-- proverb",

    "'Open files are roads; put your rooks where the traffic will be.'\r\n"
    "-- a club saying",

    "'In the opening, develop; in the middlegame, plan; in the endgame,\r\n"
    "count.'\r\n"
    "-- chess lore",

    "'Every doubled pawn has a story, and most of the stories are sad.'\r\n"
    "-- coffeehouse wisdom",

    "'The king is a coward in the middlegame and a hero in the endgame.'\r\n"
    "-- proverb",

    "'Sacrifice a pawn for the initiative, a piece for the attack, and\r\n"
    "nothing at all for a hunch.'\r\n"
    "-- a club saying",

    "'A weak square is a house that the enemy knight moves into for good.'\r\n"
    "-- endgame lore",

    "'Long games are won by patience and short games by accident.'\r\n"
    "-- heard at a weekend open",

    "'The board is the same for both players. The nerves are not.'\r\n"
    "-- coffeehouse wisdom",

    "'Every game of chess is a long conversation in which both speakers\r\n"
    "are trying very hard to have the last word. The opening is small talk,\r\n"
    "a polite exchange of well-known phrases; the middlegame is the argument,\r\n"
    "where each side presses its case and listens for the other's slip;\r\n"
    "and the endgame is the verdict, read out slowly, one careful move at\r\n"
    "a time, until nothing is left to say except the score on the sheet.'\r\n"
    "-- a club saying",

    "Chess players never grow old; they just lose the thread of the\r\n"
    "variation and castle into the evening.\r\n"
    "-- a club saying",

    "A draw offered in a lost position is a compliment; a draw offered in\r\n"
    "a won position is a trap.\r\n"
    "-- coffeehouse wisdom",

    "Move in haste, analyse at leisure.\r\n"
    "-- proverb",

    "The pieces do not know who is rated higher.\r\n"
    "-- heard at a weekend open",

    "Pawn endings are like arithmetic: simple until you get them wrong.\r\n"
    "-- endgame lore",

    "There are two kinds of players: those who have blundered a queen\r\n"
    "and those who will.\r\n"
    "-- a club saying",

    "A game is never so lost that a careless opponent cannot save it.\r\n"
    "-- proverb",

    "Take the pawn, then look for the reason you should not have.\r\n"
    "-- coffeehouse wisdom",

    "The best place to study an opening is the game you just lost in it.\r\n"
    "-- a club saying",

    "Chess is the one sport where sitting still counts as training.\r\n"
    "-- the Kavrin makers",

    "A scoresheet remembers what the player would rather forget.\r\n"
    "-- chess lore",

    "Count the pieces, then count them again, then trust the second count.\r\n"
    "-- advice for juniors",

    "Knights are short-sighted; they see only the squares a jump away,\r\n"
    "but they see round corners.\r\n"
    "-- endgame lore",

    "The quietest move on the board is often the one that decides the game.\r\n"
    "Look for it when nothing seems to be happening.",

    "Behind every strong player lies a drawer full of lost scoresheets,\r\n"
    "each one read twice.",

    "An hour of tactics puzzles a day keeps the blunders away.\r\n"
    "-- the Kavrin makers",

    // The last entry asks for comments.
    "Please send your comments and suggestions to the Kavrin makers.",
};

// This can be changed at run time, and a smaller value limits the choice to the first entries.
// FortuneAt accepts 1 to 41 and falls back to 41 for the rest, so neither a division by zero nor
// an index past the table can come from it.
short FortuneCount = 41;

const char* FortuneAt(long clock) {
    // The choice works on the clock as a 32-bit value. Past 2038 that value
    // turns negative; fold the remainder back so it still names an entry.
    const std::int32_t count = FortuneCount > 0 && FortuneCount <= 41 ? FortuneCount : 41;
    // With a count of 41, a clock of 100 gives 100 - 82 = 18. The cast keeps the low 32 bits, so
    // the second after 2147483647 counts as -2147483648.
    std::int32_t index = static_cast<std::int32_t>(clock) % count;
    // C++ remainders take the sign of the dividend: -2147483648 % 41 is -39, which becomes 2. A
    // remainder of 0 needs no folding, and adding the count to it would index one past the last
    // entry.
    if (index < 0) {
        index += count;
    }
    return FortuneArray[index];
}

// If the time is unavailable, std::time returns -1, which still picks an entry: 40 with the full
// count.
const char* fortune() { return FortuneAt(static_cast<long>(std::time(nullptr))); }

char* szStartUpText() {
    const std::size_t bannerLength = std::strlen(Banner);
    // The entry is fetched once and kept. A second call to fortune could fall in the next second
    // and return a longer text than the one measured for the buffer.
    const char* entry = fortune();
    const std::size_t entryLength = std::strlen(entry);
    // The two lengths leave out the terminating NUL, which takes one of the five extra bytes; the
    // other four stay unused.
    char* text = new char[bannerLength + entryLength + 5];
    // new char[] leaves the bytes unset, and strcat looks for a NUL to append at, so the buffer
    // has to start as an empty string.
    text[0] = '\0';
    std::strcat(text, Banner);
    std::strcat(text, entry);
    return text;
}
