/*
 * Checks how ParseAndPlayEngine cuts game text into tokens and gathers comments, and how the PAPE
 * number readers treat odd and huge input. Reset loads a text and makes its first token current.
 * From then on curtok and comment hold a token and the remarks behind it until GetNextToken moves
 * on, and a null curtok marks the end. The table cases walk this path through one helper, while
 * later tests drive an engine by hand to see its state between calls.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "pgn/pape.h"

namespace {

using Steps = std::vector<std::pair<std::string, std::string>>;

// Every token of text with the comment text collected behind it.
Steps Tokens(const char* text) {
    // One engine serves every call, so each case also checks that Reset clears what the text
    // before it left behind.
    static ParseAndPlayEngine engine;
    // Reset takes a writable buffer, so the text is copied; the copy must live until the walk is
    // over.
    std::string copy = text;
    engine.Reset(copy.data());
    Steps steps;
    while (engine.curtok) {
        // Both strings are copied before GetNextToken runs, because that call moves on to the next
        // token and its comment. For "e4 {x} $1 e5" the first step is "e4" with "x\r\n$1 ".
        steps.emplace_back(engine.curtok, engine.comment);
        engine.GetNextToken();
    }
    return steps;
}

struct TokenCase {
    const char* text;
    Steps steps;
};

const TokenCase kTokenCases[] = {
    {"1. e4 e5 2. Nf3 Nc6 1-0", {{"1", ""}, {"e4", ""}, {"e5", ""}, {"2", ""}, {"Nf3", ""}, {"Nc6", ""}, {"1-0", ""}}},
    // Dots, check, mate and annotation marks fall away.
    {"1.e4 e5 2.Nf3+ Nc6?! 3.Bb5 a6 *",
     {{"1", ""},
      {"e4", ""},
      {"e5", ""},
      {"2", ""},
      {"Nf3", ""},
      {"Nc6", ""},
      {"3", ""},
      {"Bb5", ""},
      {"a6", ""},
      {"*", ""}}},
    {"12... Qxf7# e8=Q+ d1=N!!", {{"12", ""}, {"Qxf7", ""}, {"e8=Q", ""}, {"d1=N", ""}}},
    // The first token has no "+", "#" or CR among its delimiters.
    {"1\r e4+ #", {{"1\r", ""}, {"e4", ""}}},
    {"1. e4 {Best by test} e5", {{"1", ""}, {"e4", "Best by test\r\n"}, {"e5", ""}}},
    {"e4 {a\nb} e5", {{"e4", "a\r\nb\r\n"}, {"e5", ""}}},
    {"e4 ; rest of line\ne5", {{"e4", " rest of line\r\n"}, {"e5", ""}}},
    {"e4 (1. d4 (1. c4) d5) e5", {{"e4", "(1. d4 (1. c4) d5)\r\n"}, {"e5", ""}}},
    {"e4 (1. d4\nd5) e5", {{"e4", "(1. d4\r\nd5)\r\n"}, {"e5", ""}}},
    // A parenthesis inside a comment inside a variation is prose.
    {"e4 (d4 {a) b} d5) e5", {{"e4", "(d4 {a) b} d5)\r\n"}, {"e5", ""}}},
    {"e4 $1 {x} e5", {{"e4", "$1 x\r\n"}, {"e5", ""}}},
    {"e4 {x} $1 e5", {{"e4", "x\r\n$1 "}, {"e5", ""}}},
    {"e4 {x}{y} e5", {{"e4", "x\r\ny\r\n"}, {"e5", ""}}},
    {"1. {opening} e4", {{"1", "opening\r\n"}, {"e4", ""}}},
    // A full stop ends the scan, so the comment after it becomes a token.
    {"e4 . {x} e5", {{"e4", ""}, {"{x}", ""}, {"e5", ""}}},
    // A comment touching its token is part of it.
    {"e4{good} e5", {{"e4{good}", ""}, {"e5", ""}}},
    // Unterminated forms take the rest of the text.
    {"e4 {never closed e5", {{"e4", "never closed e5"}}},
    {"e4 (d4 e5", {{"e4", "(d4 e5"}}},
    {"e4 (d4 {x) e5", {{"e4", "(d4 {x) e5"}}},
    {"e4 ;end", {{"e4", "end"}}},
    {"e4 $14", {{"e4", "$14 "}}},
    {"e4", {{"e4", ""}}},
    {"", {}},
    {" .!? \n", {}},
    // Comments before the first token belong to the start position.
    {"{Opening remark} 1. e4 *", {{"1", "Opening remark\r\n"}, {"e4", ""}, {"*", ""}}},
    {"(1. d4) $2 ;x\n1. {y} e4", {{"1", "(1. d4)\r\n$2 x\r\ny\r\n"}, {"e4", ""}}},
};

TEST(Tokenizer, CutsTokensAndCollectsComments) {
    for (const auto& c : kTokenCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Tokens(c.text), c.steps);
    }
}

// Reset leaves the engine at the start position: GetCurtok gives "Start" although the curtok field
// already holds the first token, "1".
TEST(Tokenizer, LeadingCommentIsTheStartComment) {
    ParseAndPlayEngine engine;
    char text[] = "{Opening remark} 1. e4 e5 *";
    engine.Reset(text);
    EXPECT_STREQ(engine.comment, "Opening remark\r\n");
    EXPECT_STREQ(engine.GetCurtok(), "Start");
    char empty[] = "{only a remark}";
    engine.Reset(empty);
    EXPECT_EQ(engine.curtok, nullptr);
    EXPECT_STREQ(engine.comment, "only a remark\r\n");
}

// The last token's comment outlives the token, and calling GetNextToken again at the end keeps
// curtok null.
TEST(Tokenizer, CommentStaysWhenTokensRunOut) {
    ParseAndPlayEngine engine;
    char text[] = "e4 {x}";
    engine.Reset(text);
    engine.GetNextToken();
    EXPECT_EQ(engine.curtok, nullptr);
    EXPECT_STREQ(engine.comment, "x\r\n");
    engine.GetNextToken();
    EXPECT_EQ(engine.curtok, nullptr);
}

TEST(Tokenizer, ResetLeavesTheCallersTextAlone) {
    ParseAndPlayEngine engine;
    char text[] = "1. e4 {a} (1. d4) e5 $1 *";
    const std::string before = text;
    engine.Reset(text);
    while (engine.curtok) engine.GetNextToken();
    // A terminator written into the array while cutting would shorten text and make this
    // comparison fail.
    EXPECT_EQ(before, text);
    // Reset without arguments goes back to the start of the text given last.
    engine.Reset();
    EXPECT_STREQ(engine.curtok, "1");
}

TEST(Tokenizer, ResultTokensAreWholeAndExact) {
    ParseAndPlayEngine engine;
    const std::pair<const char*, int> cases[] = {
        {"1-0", 1}, {"0-1", 1},  {"1/2-1/2", 1}, {"*", 1},      {"1/2", 0},
        {"0-0", 0}, {"1-0x", 0}, {"**", 0},      {"1/2-1/", 0}, {"", 0},
    };
    for (const auto& [token, result] : cases) {
        std::string t = token;
        EXPECT_EQ(engine.PTermToken(t.data()), result) << token;
    }
}

TEST(Tokenizer, AtoiReadsLikeAtol) {
    // 99999999999 is 23 * 4294967296 + 1215752191, so 1215752191 remains. LONG_MAX has all its low
    // bits set and gives -1; LONG_MIN has none of them and gives 0.
    const std::pair<const char*, int> cases[] = {
        {"12", 12},
        {" -3", -3},
        {"+7x", 7},
        {"0-0", 0},
        {"x1", 0},
        {"", 0},
        {"40000", 40000},
        {"\v\r5", 5},
        {"+-5", 0},
        {"007", 7},
        // Past 32 bits the low bits stay; past the range of long it saturates first.
        {"4294967297", 1},
        {"99999999999", 1215752191},
        {"99999999999999999999", -1},
        {"-99999999999999999999", 0},
        {"9223372036854775807", -1},
        {"-9223372036854775808", 0},
        {"-4294967295", 1},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(PAPE::atoi(text), value) << text;
    // Move numbers are compared at the full width, which saturates.
    const std::pair<const char*, long> wide[] = {
        {"2147483648", 2147483648L},        {"4294967298", 4294967298L},         {"0000000000000000000002", 2},
        {"9223372036854775807", LONG_MAX},  {"9223372036854775808", LONG_MAX},   {"99999999999999999999", LONG_MAX},
        {"-9223372036854775808", LONG_MIN}, {"-99999999999999999999", LONG_MIN}, {"-3x", -3},
    };
    // The expected values need a long of 64 bits: 4294967298 comes through whole here, where its
    // low 32 bits alone would be 2.
    for (const auto& [text, value] : wide) EXPECT_EQ(PAPE::atol(text), value) << text;
}

TEST(Tokenizer, BigCommentIsWhole) {
    std::string remark(20000, 'x');
    // Newlines at 100, 200 and so on to 19900 make 199 of them, so the collected comment must come
    // to 20000 + 199 + 2 = 20201 characters.
    for (size_t i = 100; i < remark.size(); i += 100) remark[i] = '\n';
    std::string text = "1. e4 {" + remark + "} e5 *";
    Steps steps = Tokens(text.c_str());
    ASSERT_EQ(steps.size(), 4u);
    std::string expected;
    for (char c : remark) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(steps[1].second, expected + "\r\n");
    EXPECT_EQ(steps[2].first, "e5");
}

}  // namespace
