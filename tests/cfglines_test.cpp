// The end of the configuration file: a Ctrl-Z ends it also on a stream that
// never ends, and a failed read is an error, never a silent end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "renamelist/cfgfile.h"
#include "renamelist/cfgreader.h"
#include "renamelist/renamelist.h"
#include "run/runstate.h"
#include "support/console_capture.h"
#include "support/scratch.h"

// The pipe stays open with more lines waiting behind the Ctrl-Z; its reading
// end does not wait, so a reader that went on would meet an error, not hang.
TEST(CfgLines, CtrlZEndsAStreamThatNeverEnds)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    std::string text = "; comment\n\x1a";
    for (int i = 0; i < 1000; ++i)
        text += "y\n";
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));

    ConsoleCapture capture;
    cfg = fdopen(ends[0], "rb");
    ASSERT_NE(cfg, nullptr);
    pathentry* list = read_cfgfile();
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(capture.out(), "");
    EXPECT_EQ(flag_error, 0);
    close(ends[1]);
}

TEST(CfgLines, AFailedReadIsAnError)
{
    ScratchDir dir;
    // A directory opens as a stream on POSIX, and every read of it fails.
    ConsoleCapture capture;
    cfg = std::fopen(dir.path().c_str(), "rb");
    ASSERT_NE(cfg, nullptr);
    pathentry* list = read_cfgfile();
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(capture.out(), "Error in line 1: couldn't read configuration file\n");
    EXPECT_EQ(capture.err(), "Error in line 1: couldn't read configuration file\n");
    EXPECT_EQ(flag_error, 2);
}
