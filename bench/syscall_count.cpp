/*
 * Runs a program under strace and counts the calls in the trace that touch one file. The trace is
 * read in order, since a line can be judged only by the opens and closes before it: a call counts
 * when its text names the file or its first argument is a descriptor then open on it.
 */
#include "syscall_count.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "measured_run.h"

namespace {

const char* const trace_name = "bench-strace.txt";

struct TraceLine {
    std::string name;  // the call
    std::string args;  // between its parentheses
    long result = -1;
};

// "pread64(3, ""..., 40, 1234)    = 40" and the like; false for what is not
// a finished call (exit notes, interrupted calls).
bool parse_line(const std::string& line, TraceLine& call)
{
    const size_t open = line.find('(');
    const size_t equals = line.rfind(" = ");
    // Searches backwards from the last " = ", so a parenthesis inside a file name doesn't end the
    // arguments early.
    const size_t close = equals == std::string::npos ? std::string::npos : line.rfind(')', equals);
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    call.name = line.substr(0, open);
    call.args = line.substr(open + 1, close - open - 1);
    // Stops at the first character after the number: "-1 ENOENT" gives -1, and a "?" gives 0.
    call.result = std::strtol(line.c_str() + equals + 3, nullptr, 10);
    return true;
}

// The first argument as a descriptor, or -1.
long first_descriptor(const std::string& args)
{
    const size_t end = args.find_first_of(",)");
    const std::string first = args.substr(0, end);
    // AT_FDCWD, a quoted path or no argument gives -1, which is never in open_on_file because only
    // results of 0 and up go in.
    if (first.empty() || first.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::strtol(first.c_str(), nullptr, 10);
}

bool names_file(const std::string& args, const std::string& file)
{
    return args.find("\"" + file + "\"") != std::string::npos || args.find("/" + file + "\"") != std::string::npos;
}

SyscallCount count_in_trace(const std::string& path, const std::string& file)
{
    SyscallCount count;
    std::ifstream trace(path);
    std::set<long> open_on_file;
    std::string line;
    TraceLine call;
    while (std::getline(trace, line)) {
        if (!parse_line(line, call))
            continue;
        const long fd = first_descriptor(call.args);
        const bool on_file = open_on_file.count(fd) != 0;
        if (!on_file && !names_file(call.args, file))
            continue;
        ++count.calls;
        ++count.by_name[call.name];
        if ((call.name == "openat" || call.name == "open") && call.result >= 0)
            open_on_file.insert(call.result);
        // The number is given up at the close because the kernel may hand it out again for another
        // file.
        if (call.name == "close" && on_file)
            open_on_file.erase(fd);
    }
    return count;
}

}  // namespace

std::string find_in_path(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t at = 0;
    // The <= lets an empty entry at the end count: "/usr/bin:" also tries the current folder, as
    // does an unset or empty PATH.
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = (end > at ? dirs.substr(at, end - at) : ".") + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return "";
}

std::string SyscallCount::summary() const
{
    std::vector<std::pair<int64_t, std::string>> sorted;
    for (const auto& [name, made] : by_name)
        sorted.emplace_back(made, name);
    // Reverse iterators put the highest count first and equal counts in reverse order of name:
    // "read 3, openat 3, close 1".
    std::sort(sorted.rbegin(), sorted.rend());
    std::string text;
    for (const auto& [made, name] : sorted)
        text += (text.empty() ? "" : ", ") + name + " " + std::to_string(made);
    return text;
}

SyscallCount count_file_calls(const std::string& strace, const std::string& exe, const std::vector<std::string>& args,
                              const std::string& folder, const std::string& file)
{
    const std::string trace = folder + "/" + trace_name;
    // Only finished calls, no signals, no string contents: a short line per call.
    std::vector<std::string> strace_args = {"-o", trace, "-qq", "-s", "0", "-e", "signal=none", exe};
    strace_args.insert(strace_args.end(), args.begin(), args.end());
    const RunFigures run = measured_run(strace, strace_args, folder);
    SyscallCount count;
    // strace ends with the status of the program it ran, so a failed run leaves the count empty
    // and traced false. So does a trace without a call on the file.
    if (run.status == 0) {
        count = count_in_trace(trace, file);
        count.traced = count.calls > 0;
    }
    std::remove(trace.c_str());
    return count;
}
