#include "e2e/scenario.h"

#include <gtest/gtest.h>

#include "support/process_runner.h"

std::string mipshift_binary()
{
    return MIPSHIFT_BINARY;
}

bytes with_name(bytes data, int64_t field, const std::string& name, int width)
{
    for (int i = 0; i <= width; ++i)
        data[static_cast<size_t>(field + i)] = i < static_cast<int>(name.size()) ? name[i] : 0;
    return data;
}

namespace {

// On a terminal a typed answer is not written back, and nothing is echoed.
std::string terminal_out(const Scenario& s)
{
    std::string out = s.out;
    bool yes = false;
    for (const std::string& arg : s.args)
        yes = yes || arg == "-y" || arg == "-Y";
    const std::string prompt = "[Y/N] ";
    const size_t at = out.find(prompt);
    if (!yes && at != std::string::npos && at + prompt.size() + 2 <= out.size() &&
        out[at + prompt.size() + 1] == '\n')
        out.erase(at + prompt.size(), 2);
    return out;
}

void run_once(const Scenario& s, StdoutKind kind)
{
    SCOPED_TRACE(kind == StdoutKind::terminal ? "stdout on a terminal" : "stdout redirected");
    ScratchDir dir;
    for (const auto& [name, content] : s.files)
        dir.write(name, content);
    if (!s.config.empty())
        dir.write("glfix.ini", s.config);

    const RunResult run = run_program(mipshift_binary(), s.args, dir.path(), s.input, kind);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, s.status);
    if (kind == StdoutKind::terminal) {
        EXPECT_EQ(run.out, terminal_out(s));
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.out, s.out);
        EXPECT_EQ(run.err, s.err);
    }
    for (const auto& [name, content] : s.files) {
        SCOPED_TRACE(name);
        const auto result = s.results.find(name);
        const bytes& want = result == s.results.end() ? content : result->second;
        const bytes got = read_bytes(dir.file(name));
        EXPECT_EQ(got.size(), content.size());
        EXPECT_TRUE(got == want);
    }
}

}  // namespace

void check_scenario(const Scenario& s)
{
    SCOPED_TRACE(s.why);
    run_once(s, StdoutKind::pipe);
    run_once(s, StdoutKind::terminal);
}
