/*
 * Runs mipshift for the end-to-end tests and compares a run with what a Scenario expects. The
 * environment decides which binary is started and whether a launcher such as wine stands in front
 * of it; the run, the terminal check and the native check all take that from the same word list. A
 * scenario is played in a scratch directory: its files are written, the program runs there, then
 * status, output and the files' bytes are compared.
 */
#include "e2e/scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

std::string mipshift_binary()
{
    // An empty variable counts as unset, so the path compiled in is used.
    const char* chosen = std::getenv("MIPSHIFT_BINARY");
    return chosen && *chosen ? chosen : MIPSHIFT_BINARY;
}

std::vector<std::string> mipshift_launcher()
{
    std::vector<std::string> words;
    const char* launcher = std::getenv("MIPSHIFT_LAUNCHER");
    // Splits at white space only, with no quoting, so a launcher path containing a space would
    // become two words. No words means a native run.
    std::istringstream split(launcher ? launcher : "");
    for (std::string word; split >> word;)
        words.push_back(word);
    return words;
}

RunResult run_mipshift(const std::vector<std::string>& args, const std::string& cwd, const std::string& input,
                       StdoutKind kind)
{
    std::vector<std::string> command = mipshift_launcher();
    if (command.empty())
        return run_program(mipshift_binary(), args, cwd, input, kind);
    command.push_back(mipshift_binary());
    command.insert(command.end(), args.begin(), args.end());
    // The launcher's first word becomes the program and the rest its arguments: "env wine" runs
    // env with wine, the binary, then args.
    const std::string launcher = command.front();
    command.erase(command.begin());
    // A launcher starts slowly the first time (wine brings up its server).
    RunResult run = run_program(launcher, command, cwd, input, kind, 60000);
    // mipshift writes its banner before anything else, so a run that failed
    // without a byte on either stream never started it: wine now and then
    // fails so to start a program. Started once more, and said.
    if (!run.timed_out && run.status != 0 && run.out.empty() && run.err.empty()) {
        std::fprintf(stderr, "note: %s ended with status %d before the program wrote anything; started again\n",
                     launcher.c_str(), run.status);
        run = run_program(launcher, command, cwd, input, kind, 60000);
    }
    return run;
}

// An empty result means terminal output can be compared; otherwise it is the reason why not.
std::string terminal_unavailable()
{
    if (mipshift_launcher().empty())
        return "";
    return "the bytes on a terminal are not compared through a launcher: wine turns a pseudo-terminal into a "
           "Windows console whose host redraws the screen with escape sequences, so what is read back is not "
           "what the program wrote (the undo tests still run on that console and check that it gets no echo)";
}

bool native_run()
{
    return mipshift_launcher().empty();
}

bool built_with_address_sanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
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
    // For "[Y/N] y\n" the prompt is 6 long, so the newline is at at + 7 and two characters go.
    // With -y or -Y the text stays whole.
    if (!yes && at != std::string::npos && at + prompt.size() + 2 <= out.size() && out[at + prompt.size() + 1] == '\n')
        out.erase(at + prompt.size(), 2);
    return out;
}

}  // namespace

void check_scenario(const Scenario& s, StdoutKind kind)
{
    SCOPED_TRACE(s.why);
    SCOPED_TRACE(kind == StdoutKind::terminal ? "stdout on a terminal" : "stdout redirected");
    ScratchDir dir;
    for (const auto& [name, content] : s.files)
        dir.write(name, content);
    if (!s.config.empty())
        dir.write("glfix.ini", s.config);

    const RunResult run = run_mipshift(s.args, dir.path(), s.input, kind);
    // A timeout ends the check here, before any output or file is compared.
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
        // A file without an entry in results must come back unchanged.
        const bytes& want = result == s.results.end() ? content : result->second;
        const bytes got = read_bytes(dir.file(name));
        // The size is held to the original content, so an expected result must keep the file's
        // length too.
        EXPECT_EQ(got.size(), content.size());
        EXPECT_TRUE(got == want);
    }
}
