/*
 * Checks which of the two output streams each kind of text reaches, how a yes/no question is
 * answered, and where the small text helpers stop. Each stream test first builds a ConsoleCapture,
 * which sets whether output counts as redirected and what input is waiting, then makes the calls
 * and compares the captured text. The text helpers are tried on plain buffers without a capture.
 * flag_yes and console_in are shared with the code under test, so both are set for the row before
 * confirm() is called.
 */
#include <gtest/gtest.h>

#include "run/confirm.h"
#include "run/report.h"
#include "run/runstate.h"
#include "run/text.h"
#include "support/console_capture.h"

// Standard output gets every text but the echo copy; the error stream gets
// the echo only when standard output is redirected.
TEST(EchoRule, ErrorStreamGetsTheEchoOnlyWhenRedirected)
{
    struct Case {
        int redirected;
        const char* err;
    };
    for (const Case& c : {Case{0, ""}, Case{1, "Error: x 7\necho copy\nblock\n"}}) {
        SCOPED_TRACE(c.redirected);
        ConsoleCapture console(c.redirected);
        report("Error: %s %i\n", "x", 7);
        report_out("only out\n");
        report_echo("echo copy\n");
        report_block("block\n");
        EXPECT_EQ(console.out(), "Error: x 7\nonly out\nblock\n");
        EXPECT_EQ(console.err(), c.err);
    }
}

TEST(EchoRule, UserDataIsNeverAFormat)
{
    ConsoleCapture console(1);
    report("\"%s\"\n", "%s%n%x");
    EXPECT_EQ(console.out(), "\"%s%n%x\"\n");
}

TEST(Confirm, Answers)
{
    struct Case {
        const char* why;
        int redirected;
        int yes;
        const char* input;
        int expected;
        const char* out;
        const char* err;
        // What confirm() must leave in console_in: it reads up to the deciding letter and no
        // further. From x, n, newline it skips the x, stops at the n and leaves the newline.
        const char* left_unread;
    };
    const Case cases[] = {
        {"y typed, terminal", 0, 0, "y\n", 1, "Go? [Y/N] ", "", "\n"},
        {"n typed, terminal", 0, 0, "n\n", 0, "Go? [Y/N] ", "", "\n"},
        {"junk skipped, redirected", 1, 0, "x\nn\n", 0, "Go? [Y/N] N\n", "Go? [Y/N] ", "\n"},
        {"upper-case Y redirected", 1, 0, "abcY", 1, "Go? [Y/N] Y\n", "Go? [Y/N] ", ""},
        {"end of input is N", 1, 0, "xz", 0, "Go? [Y/N] N\n", "Go? [Y/N] ", ""},
        {"empty input is N", 1, 0, "", 0, "Go? [Y/N] N\n", "Go? [Y/N] ", ""},
        {"junk then end is N, terminal", 0, 0, "q\n", 0, "Go? [Y/N] ", "", ""},
        {"-y reads nothing, redirected", 1, 1, "n\n", 1, "Go? [Y/N] Y\n", "Go? [Y/N] Y\n", "n\n"},
        {"-y on a terminal", 0, 1, "", 1, "Go? [Y/N] Y\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ConsoleCapture console(c.redirected, c.input);
        flag_yes = c.yes;
        EXPECT_EQ(confirm("Go?"), c.expected);
        EXPECT_EQ(console.out(), c.out);
        EXPECT_EQ(console.err(), c.err);
        std::string rest;
        for (int ch; (ch = std::fgetc(console_in)) != EOF;)
            rest += static_cast<char>(ch);
        EXPECT_EQ(rest, c.left_unread);
    }
}

TEST(TextHelpers, Strtrim)
{
    struct Case {
        const char* in;
        const char* out;
        int len;
    };
    const Case cases[] = {
        {"\t  abc \r\n", "abc", 3}, {"   ", "", 0},        {"", "", 0},
        {"a b", "a b", 3},          {"\va\f", "\va\f", 3}, {"x\n", "x", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string buf = c.in;
        // The trimming is done in place: the text moves to the start of the buffer and ends there
        // with a NUL, and the new length is returned.
        EXPECT_EQ(strtrim(buf.data()), c.len);
        EXPECT_STREQ(buf.c_str(), c.out);
    }
}

TEST(TextHelpers, StrlowerOnlyTouchesAtoZ)
{
    // @ and [ are the ASCII neighbours of A and Z, so a range that is one too wide would change
    // them.
    char text[] = "-HeLP\xC4Z@[";
    strlower(text);
    EXPECT_STREQ(text, "-help\xC4z@[");
}

TEST(TextHelpers, NamesEqualStopsAtFieldWidth)
{
    const char field[4] = {'A', 'b', 'C', 'd'};  // no NUL
    EXPECT_TRUE(names_equal(field, 4, "abcd", 16));
    EXPECT_FALSE(names_equal(field, 4, "abcde", 16));
    EXPECT_TRUE(names_equal(field, 3, "ABC", 3));
    // Only A to Z are matched in any case; two different bytes above ASCII stay different.
    EXPECT_FALSE(names_equal("wall\xE4", "WALL\xC4"));
}
