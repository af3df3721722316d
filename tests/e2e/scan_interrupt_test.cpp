// mipscan interrupted (Ctrl-C, SIGTERM, a closed terminal) while it makes a file: strace sends
// the signal as the program enters a chosen system call (the write of the
// page's temporary file, the creation of the folder's probe), so that the
// moment is the same on every run. The run ends with "Interrupted" and status
// 130, no probe or temporary file stays, and an older file that the run
// would have replaced is as it was. mipshift keeps the system's default.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>

#include "e2e/scenario.h"
#include "e2e/strace_faults.h"
#include "mapbuilder.h"
#include "support/process_runner.h"
#include "support/scratch.h"

namespace {

// Maps of clashing pictures: a page of some size, pictures and all.
void write_maps(const ScratchDir& dir)
{
    std::vector<TextureDef> first;
    std::vector<TextureDef> second;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "wall" + std::to_string(i);
        first.push_back({name, 128, 128, false, "", static_cast<unsigned char>(i + 1)});
        second.push_back({name, 64, 64, false, "", static_cast<unsigned char>(i + 40)});
    }
    dir.write("maps/a.bsp", make_bsp(first).data);
    dir.write("maps/b.bsp", make_bsp(second).data);
}

std::vector<std::string> mipscan_command(const std::vector<std::string>& args)
{
    std::vector<std::string> command = {MIPSCAN_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// The first call of the traced run named `name` whose trace line holds `holding`.
const TracedCall* first_call(const std::vector<TracedCall>& calls, const std::string& name, const std::string& holding)
{
    for (const TracedCall& call : calls) {
        if (call.name == name && !call.console && call.line.find(holding) != std::string::npos)
            return &call;
    }
    return nullptr;
}

std::string skip_reason()
{
    if (!native_run())
        return "strace needs the program started natively";
    return strace_unavailable();
}

}  // namespace

TEST(ScanInterrupt, RemovesWhatItMadeAndKeepsTheOldFile)
{
    const std::string why = skip_reason();
    if (!why.empty())
        GTEST_SKIP() << why;
    struct Case {
        const char* why;
        std::vector<std::string> args;
        const char* old;   // the output's content before the run; nullptr: none
        const char* call;  // the system call during which the signal comes
        const char* holding;
        const char* signal;
    };
    const Case cases[] = {
        {"Ctrl-C while the page is written over an old one",
         {"-f", "--html", "page.html", "maps"},
         "<p>the old page</p>\n",
         "pwrite64",
         "",
         "SIGINT"},
        {"SIGTERM while the browser page is written to a new file",
         {"-l", "--html", "page.html", "maps"},
         nullptr,
         "pwrite64",
         "",
         "SIGTERM"},
        {"SIGTERM while the configuration is written over an old one",
         {"-f", "-w", "page.html", "maps"},
         "; the old configuration\n",
         "pwrite64",
         "",
         "SIGTERM"},
        {"the terminal closed (SIGHUP) while the configuration is written",
         {"-w", "c.ini", "maps"},
         nullptr,
         "pwrite64",
         "",
         "SIGHUP"},
        {"the terminal closed (SIGHUP) as the configuration's folder is tried",
         {"-w", "d.ini", "maps"},
         nullptr,
         "openat",
         ".probe",
         "SIGHUP"},
        {"Ctrl-C as the page's folder is tried",
         {"--html", "page.html", "maps"},
         nullptr,
         "openat",
         ".probe",
         "SIGINT"},
        {"Ctrl-C as the page's temporary file is made",
         {"--html", "page.html", "maps"},
         nullptr,
         "openat",
         ".tmp",
         "SIGINT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir trace_dir;
        write_maps(trace_dir);
        std::string error;
        const std::vector<TracedCall> calls = trace_calls(mipscan_command(c.args), trace_dir.path(), error);
        ASSERT_EQ(error, "");
        const TracedCall* const call = first_call(calls, c.call, c.holding);
        ASSERT_NE(call, nullptr) << "no " << c.call << " of " << c.holding;

        ScratchDir dir;
        write_maps(dir);
        if (c.old)
            dir.write("page.html", std::string(c.old));
        const std::string before = folder_listing(dir.path());
        const RunResult run = run_with_signal(mipscan_command(c.args), dir.path(), *call, c.signal, 30000);

        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.signal, 0) << strsignal(run.signal);
        EXPECT_EQ(run.status, 130) << run.err;
        EXPECT_NE(run.err.find("Interrupted\n"), std::string::npos) << run.err;
        EXPECT_EQ(folder_listing(dir.path()), before);
        if (c.old) {
            EXPECT_EQ(read_text(dir.file("page.html")), c.old);
        }
    }
}

// mipshift has no handler of its own: Ctrl-C ends it as the system does.
TEST(ScanInterrupt, MipshiftKeepsTheSystemsDefault)
{
    const std::string why = skip_reason();
    if (!why.empty())
        GTEST_SKIP() << why;
    ScratchDir dir;
    const BspImage map = make_bsp({{"wall1"}});
    dir.write("start.bsp", map.data);
    dir.write("glfix.ini", std::string("[start.bsp]\nstart.bsp wall1 wall9\n"));
    std::string error;
    const std::vector<TracedCall> calls = trace_calls({mipshift_binary(), "-t", "-y"}, dir.path(), error);
    ASSERT_EQ(error, "");
    const TracedCall* const call = first_call(calls, "openat", "start.bsp");
    ASSERT_NE(call, nullptr);
    const RunResult run = run_with_signal({mipshift_binary(), "-t", "-y"}, dir.path(), *call, "SIGINT", 30000);
    EXPECT_EQ(run.signal, SIGINT) << run.status << run.out;
    EXPECT_EQ(run.err.find("Interrupted"), std::string::npos);
}
