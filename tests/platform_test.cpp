// The platform layer's decisions that hold on every system, tested natively:
// when a console window would close with the program, and the line ends of
// a text file written for Windows.
#include <gtest/gtest.h>

#include "base/platform.h"

TEST(Platform, WindowIsKeptOpenOnlyWhenItIsTheProgramsOwn)
{
    struct Case {
        const char* why;
        ConsoleFacts facts;
        bool closes;
    } cases[] = {
        {"started from Explorer: a double click or a dropped folder", {1, true, true}, true},
        {"started from a console: the shell shares it", {2, true, true}, false},
        {"a script in a console window, a batch file's cmd.exe beside", {3, true, true}, false},
        {"the only process, but its input is redirected", {1, false, true}, false},
        {"the only process, but its output goes to a file", {1, true, false}, false},
        {"no console at all", {0, false, false}, false},
        {"the count could not be told", {0, true, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(window_closes_with_program(c.facts), c.closes);
    }
    EXPECT_FALSE(window_closes_with_program(console_facts())) << "a POSIX terminal belongs to its shell";
}

TEST(Platform, WindowsLineEnds)
{
    EXPECT_EQ(crlf_line_ends("; comment\n[a.pak]\nmaps/a.bsp  w1  w2\n\n"),
              "; comment\r\n[a.pak]\r\nmaps/a.bsp  w1  w2\r\n\r\n");
    EXPECT_EQ(crlf_line_ends("no end"), "no end");
    EXPECT_EQ(text_with_system_line_ends("a\nb\n"), "a\nb\n") << "POSIX text files end their lines with \\n";
}
