// What an interrupt does once mipscan has set it up, in a child process
// that interrupts itself: the marked files are removed and no other, the
// status line is blanked, "Interrupted" is said, and the status is 130. A
// signal that comes while InterruptsHeld holds it back takes effect at its
// end, after the file made meanwhile was marked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "base/platform.h"
#include "scan/model/scan_console.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

struct Ended {
    int status = -1;  // exit status, -1 when a signal ended it
    std::string err;  // what it wrote to the error stream
};

// Runs `body` in a child whose error stream (and console_err, unbuffered)
// is a pipe, after `started` (what the process was started with) and
// mipscan's set-up of interrupts; the child ends with 99 when `body` returns.
Ended run_child(const std::function<void()>& body, const std::function<void()>& started = {})
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        console_err = fdopen(fds[1], "w");
        std::setvbuf(console_err, nullptr, _IONBF, 0);
        if (started)
            started();
        scan_end_on_interrupt();
        body();
        _exit(99);
    }
    close(fds[1]);
    Ended ended;
    char buffer[256];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        ended.err.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ended;
}

}  // namespace

TEST(Interrupt, RemovesTheMarkedFilesAndBlanksTheStatusLine)
{
    ScratchDir dir;
    const std::string made = dir.write("page.html.tmp1-0", std::string("part of a page"));
    const std::string taken_back = dir.write("page.html", std::string("moved into place"));
    const std::string other = dir.write("maps.bsp", std::string("a map"));
    const Ended ended = run_child([&] {
        remove_on_interrupt(made);
        keep_on_interrupt(remove_on_interrupt(taken_back));
        scan_status("reading e1m1.bsp");
        std::raise(SIGINT);
    });
    EXPECT_EQ(ended.status, 130);
    EXPECT_EQ(ended.err, "\rreading e1m1.bsp\r                \rInterrupted\n");
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::exists(taken_back));
    EXPECT_TRUE(fs::exists(other));
}

TEST(Interrupt, HeldBackUntilTheFileIsMarked)
{
    ScratchDir dir;
    const std::string probe = dir.file("cfg.ini.probe");
    const Ended ended = run_child([&] {
        const InterruptsHeld held;
        std::raise(SIGTERM);
        // Still running: the file is made and marked before the signal comes.
        std::FILE* file = std::fopen(probe.c_str(), "wb");
        std::fclose(file);
        remove_on_interrupt(probe);
        scan_status("");
    });
    EXPECT_EQ(ended.status, 130);
    EXPECT_EQ(ended.err, "Interrupted\n");
    EXPECT_FALSE(fs::exists(probe));
}

// A closed terminal (SIGHUP) ends the run as Ctrl-C does; a run started to
// outlive its terminal (nohup: SIGHUP ignored) goes on.
TEST(Interrupt, AClosedTerminalEndsTheRunUnlessIgnored)
{
    ScratchDir dir;
    const std::string made = dir.write("c.ini.tmp1-0", std::string("part of a configuration"));
    const Ended ended = run_child([&] {
        remove_on_interrupt(made);
        std::raise(SIGHUP);
    });
    EXPECT_EQ(ended.status, 130);
    EXPECT_EQ(ended.err, "Interrupted\n");
    EXPECT_FALSE(fs::exists(made));

    const std::string kept = dir.write("d.ini.tmp1-0", std::string("part of a configuration"));
    const Ended ignored = run_child(
        [&] {
            remove_on_interrupt(kept);
            std::raise(SIGHUP);
        },
        [] { std::signal(SIGHUP, SIG_IGN); });
    EXPECT_EQ(ignored.status, 99);
    EXPECT_EQ(ignored.err, "");
    EXPECT_TRUE(fs::exists(kept));
}
