#include "e2e/strace_faults.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "e2e/scenario.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

// One call as read from a trace, and whether the program's own code is on its stack.
struct ParsedCall {
    TracedCall call;
    bool own = false;
};

bool starts_with(const std::string& text, const std::string& head)
{
    return text.compare(0, head.size(), head) == 0;
}

// The call that a trace line starts ("1234  read(3, ...) = 4"), or false
// for other lines: "+++ exited with 0 +++", "--- SIGCHLD ...".
bool parse_call_line(const std::string& line, std::string& name, std::string& args)
{
    size_t at = 0;
    while (at < line.size() && (std::isdigit(static_cast<unsigned char>(line[at])) || line[at] == ' '))
        ++at;
    const size_t start = at;
    while (at < line.size() && (std::isalnum(static_cast<unsigned char>(line[at])) || line[at] == '_'))
        ++at;
    if (at == start || at >= line.size() || line[at] != '(')
        return false;
    name = line.substr(start, at - start);
    args = line.substr(at + 1);
    return true;
}

std::vector<ParsedCall> parse_trace(const std::string& text, const std::string& executable)
{
    std::vector<ParsedCall> calls;
    std::map<std::string, int> seen;
    std::istringstream lines(text);
    bool in_call = false;
    for (std::string line; std::getline(lines, line);) {
        if (starts_with(line, " > ")) {
            if (!in_call)
                continue;
            ParsedCall& last = calls.back();
            const std::string frame = line.substr(3);
            // Every console line is written by the same code of the console
            // module, whichever message it is: one site per stream. Elsewhere
            // the stack tells the places apart (the address after a frame is an
            // offset into its object: the same on every run).
            if (!last.call.console)
                last.call.site += "\n" + frame;
            if (starts_with(frame, executable) && frame.size() > executable.size() &&
                (frame[executable.size()] == '(' || frame[executable.size()] == ' '))
                last.own = true;
            continue;
        }
        std::string name, args;
        in_call = parse_call_line(line, name, args);
        if (!in_call)
            continue;
        ParsedCall parsed;
        parsed.call.name = name;
        parsed.call.occurrence = ++seen[name];
        parsed.call.line = line.substr(line.find(name));
        parsed.call.site = name + "(" + args.substr(0, args.find(',')) + ")";
        parsed.call.console =
            (name == "write" || name == "writev") && (starts_with(args, "1,") || starts_with(args, "2,"));
        calls.push_back(parsed);
    }
    return calls;
}

// strace with `options` running `command`. A build with AddressSanitizer
// runs without its leak check, which cannot work under a tracer.
std::vector<std::string> strace_command(std::vector<std::string> options, const std::vector<std::string>& command)
{
    options.insert(options.end(), {"-E", "ASAN_OPTIONS=detect_leaks=0"});
    options.insert(options.end(), command.begin(), command.end());
    return options;
}

// strace writes its own complaints (e.g. about an unavailable seccomp filter)
// to the error stream that it shares with the program.
std::string without_strace_lines(const std::string& err)
{
    std::string kept;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (!starts_with(line, "strace: "))
            kept += line + (lines.eof() ? "" : "\n");
    }
    return kept;
}

}  // namespace

std::string strace_unavailable()
{
    const RunResult version = run_program("strace", {"-V"}, fs::temp_directory_path().string(), "", StdoutKind::pipe);
    if (version.status != 0 || version.out.find("strace") == std::string::npos)
        return "strace is not installed: the system call faults are injected with it";
    return "";
}

std::string sweep_unavailable()
{
    if (!native_run())
        return "the system calls are the program's only when it runs natively";
    if (built_with_address_sanitizer())
        return "the sweep runs on the plain build: under AddressSanitizer the runtime's own calls (memory "
               "mappings) would be swept too, and their failure ends the run inside the runtime";
    return strace_unavailable();
}

std::vector<TracedCall> trace_calls(const std::vector<std::string>& command, const std::string& cwd, std::string& error)
{
    ScratchDir logs;
    const std::string log = logs.file("trace");
    const RunResult run = run_program("strace", strace_command({"-f", "-qq", "-k", "-o", log}, command), cwd, "",
                                      StdoutKind::pipe, RunSetup{}, 120000);
    std::error_code ec;
    const std::string executable = fs::canonical(command.front(), ec).string();
    const std::vector<ParsedCall> parsed = parse_trace(read_text(log), executable);
    std::vector<TracedCall> calls;
    bool started = false;
    for (const ParsedCall& p : parsed) {
        // The dynamic loader's calls come before the program's first one; a
        // failure there ends the start, before any code of the program runs.
        started = started || p.own;
        // The call that ends the process: when it fails the C library falls
        // through to a trap of its own, whatever the program did. And brk,
        // which never fails with an error: the kernel answers a refused
        // request with the old break, and an error number in its place would
        // be taken by the C library's allocator as the break itself.
        if (started && p.call.name != "exit_group" && p.call.name != "exit" && p.call.name != "brk")
            calls.push_back(p.call);
    }
    // 1 is mipscan's status for clashes found.
    if (run.status < 0 || run.status > 2)
        error = "the traced run ended with status " + std::to_string(run.status) + ":\n" + run.err;
    else if (parsed.empty())
        error = "strace wrote no trace";
    else if (calls.empty())
        error = "strace shows no call stacks (-k), so the program's calls cannot be told from the loader's";
    return calls;
}

std::vector<TracedCall> sample_calls(const std::vector<TracedCall>& calls, bool every)
{
    if (every)
        return calls;
    std::map<std::string, std::vector<size_t>> at_site;
    for (size_t i = 0; i < calls.size(); ++i)
        at_site[calls[i].site].push_back(i);
    std::vector<bool> chosen(calls.size(), false);
    for (const auto& [site, indices] : at_site) {
        for (size_t k = 0; k < indices.size(); ++k)
            chosen[indices[k]] = chosen[indices[k]] || k < 3 || k + 1 == indices.size();
    }
    std::vector<TracedCall> sample;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (chosen[i])
            sample.push_back(calls[i]);
    }
    return sample;
}

FaultRun run_with_fault(const std::vector<std::string>& command, const std::string& cwd, const TracedCall& call,
                        const std::string& error, int timeout_ms)
{
    ScratchDir logs;
    const std::string log = logs.file("trace");
    const std::string inject = "inject=" + call.name + ":error=" + error + ":when=" + std::to_string(call.occurrence);
    FaultRun fault;
    fault.result = run_program(
        "strace",
        strace_command({"-f", "-qq", "--seccomp-bpf", "-o", log, "-e", "trace=" + call.name, "-e", inject}, command),
        cwd, "", StdoutKind::pipe, RunSetup{}, timeout_ms);
    fault.result.err = without_strace_lines(fault.result.err);
    // The injected call must be the chosen one: the trace lists the calls of
    // that name from exec on, and the injected one is marked.
    int count = 0;
    std::istringstream lines(read_text(log));
    for (std::string line; std::getline(lines, line);) {
        std::string name, args;
        if (!parse_call_line(line, name, args) || name != call.name)
            continue;
        ++count;
        if (line.find("(INJECTED)") != std::string::npos) {
            fault.injected = count == call.occurrence;
            break;
        }
    }
    return fault;
}

RunResult run_with_delay(const std::vector<std::string>& command, const std::string& cwd, const TracedCall& call,
                         int delay_ms, const RunSetup& setup, int timeout_ms)
{
    const std::string inject = "inject=" + call.name + ":delay_enter=" + std::to_string(delay_ms * 1000LL) +
                               ":when=" + std::to_string(call.occurrence);
    RunResult run = run_program(
        "strace", strace_command({"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call.name, "-e", inject}, command),
        cwd, "", StdoutKind::pipe, setup, timeout_ms);
    run.err = without_strace_lines(run.err);
    return run;
}

RunResult run_with_signal(const std::vector<std::string>& command, const std::string& cwd, const TracedCall& call,
                          const std::string& signal, int timeout_ms)
{
    const std::string inject = "inject=" + call.name + ":signal=" + signal + ":when=" + std::to_string(call.occurrence);
    RunResult run = run_program(
        "strace", strace_command({"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call.name, "-e", inject}, command),
        cwd, "", StdoutKind::pipe, RunSetup{}, timeout_ms);
    run.err = without_strace_lines(run.err);
    return run;
}

namespace {

// Runs `work(i)` for every i below `count` on a small pool of threads.
void run_in_parallel(size_t count, const std::function<void(size_t)>& work)
{
    std::atomic<size_t> next{0};
    const unsigned threads = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (size_t i = next++; i < count; i = next++)
                work(i);
        });
    }
    for (std::thread& thread : pool)
        thread.join();
}

std::string call_label(const TracedCall& call)
{
    return call.name + (call.console ? " (console)" : "");
}

// The number of runs of each outcome per system call and error.
std::string outcome_table(const std::vector<SweepJob>& jobs, const std::vector<std::string>& errors,
                          const std::vector<const char*>& outcomes)
{
    std::map<std::string, std::map<std::string, std::vector<int>>> counts;
    for (const SweepJob& job : jobs) {
        std::vector<int>& row = counts[call_label(job.call)][job.error];
        row.resize(outcomes.size());
        ++row.at(static_cast<size_t>(job.outcome));
    }
    std::ostringstream table;
    char line[200];
    std::snprintf(line, sizeof line, "%-18s %-7s %6s", "system call", "error", "runs");
    table << line;
    for (const char* name : outcomes)
        table << " " << name;
    table << "\n";
    for (const auto& [label, by_error] : counts) {
        for (const std::string& error : errors) {
            const auto found = by_error.find(error);
            if (found == by_error.end())
                continue;
            int total = 0;
            for (int n : found->second)
                total += n;
            std::snprintf(line, sizeof line, "%-18s %-7s %6d", label.c_str(), error.c_str(), total);
            table << line;
            for (size_t o = 0; o < outcomes.size(); ++o) {
                const std::string n = std::to_string(found->second[o]);
                const size_t width = std::strlen(outcomes[o]);
                table << " " << std::string(width - std::min(n.size(), width), ' ') << n;
            }
            table << "\n";
        }
    }
    return table.str();
}

}  // namespace

SweepResult run_sweep(const Sweep& sweep)
{
    SweepResult result;
    ScratchDir trace_dir;
    sweep.prepare(trace_dir);
    const std::vector<TracedCall> calls = trace_calls(sweep.command, trace_dir.path(), result.skipped);
    if (!result.skipped.empty())
        return result;
    // MIPSHIFT_FAULT_SWEEP=full tries every call, not a sample of each site.
    const char* full = std::getenv("MIPSHIFT_FAULT_SWEEP");
    const bool every = full && std::string(full) == "full";
    const std::vector<TracedCall> sample = sample_calls(calls, every);

    const std::vector<std::string> errors = {"EIO", "EINTR", "ENOSPC", "EAGAIN"};
    std::vector<SweepJob> jobs;
    for (const TracedCall& call : sample) {
        for (const std::string& error : errors)
            jobs.push_back({call, error, 0, ""});
    }
    run_in_parallel(jobs.size(), [&](size_t i) {
        SweepJob& job = jobs[i];
        ScratchDir dir;
        sweep.prepare(dir);
        const FaultRun fault = run_with_fault(sweep.command, dir.path(), job.call, job.error, 20000);
        sweep.judge(dir, fault, job);
    });

    std::ostringstream report;
    report << sweep.title << ": " << calls.size() << " system calls after the dynamic loader's (the end of the "
           << "process and brk left out), " << sample.size() << " of them "
           << (every ? "(all)" : "(of each site its first three and its last)") << " made to fail with each of "
           << errors.size() << " errors\n"
           << outcome_table(jobs, errors, sweep.outcomes);
    result.report = report.str();
    std::ostringstream failures;
    for (const SweepJob& job : jobs) {
        if (!sweep.fails(job))
            continue;
        if (++result.failed <= 60)
            failures << sweep.outcomes.at(static_cast<size_t>(job.outcome)) << ": " << job.call.name << " #"
                     << job.call.occurrence << " " << job.error << " [" << job.call.line.substr(0, 70)
                     << "]: " << job.detail << "\n";
    }
    if (result.failed > 60)
        failures << "... and " << result.failed - 60 << " more\n";
    result.failures = failures.str();
    return result;
}
