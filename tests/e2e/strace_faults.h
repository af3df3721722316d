// Runs the real program under strace: once to list every system call that
// a run makes (with the call stack of each), then again with one chosen call
// made to fail with a chosen error (strace's -e inject=NAME:error=ERR:when=N).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/scratch.h"

// One system call of a traced run.
struct TracedCall {
    std::string name;      // e.g. "read"
    int occurrence = 0;    // its number among the calls of that name since exec, as strace's when= counts
    std::string line;      // the trace line: arguments and result
    std::string site;      // first argument and call stack: one place in the code, one descriptor
    bool console = false;  // a write to standard output or the error stream
};

// Why strace cannot run the program here, or "" when it can.
std::string strace_unavailable();

// Why a sweep of the program's system calls cannot run here (not started
// natively, built with AddressSanitizer, no strace), or "" when it can.
std::string sweep_unavailable();

// Runs `command` (the program and its arguments) in `cwd` under strace with
// call stacks, and returns the calls that the program makes from its own
// first call on: the dynamic loader's calls before it are left out. `error`
// tells why the trace could not be taken, "" on success.
std::vector<TracedCall> trace_calls(const std::vector<std::string>& command, const std::string& cwd,
                                    std::string& error);

// The calls worth a fault run: all of them when `every` is set, else of each
// site its first three occurrences and its last. A site is one place in the
// code (the call stack) on one descriptor, or for console writes one stream:
// a site repeated many times (a record read for each texture of a map, a
// line written for each rename) repeats the same code on the same
// descriptor, and its first, its early repeats and its last are the
// distinct cases.
std::vector<TracedCall> sample_calls(const std::vector<TracedCall>& calls, bool every);

struct FaultRun {
    RunResult result;       // the program's: strace passes its status and signal on
    bool injected = false;  // the chosen call did fail as asked
};

// Runs `command` in `cwd` under strace, making the `call.occurrence`th call
// named `call.name` fail with `error` (e.g. "EIO"). strace's own messages
// are taken out of the error stream.
FaultRun run_with_fault(const std::vector<std::string>& command, const std::string& cwd, const TracedCall& call,
                        const std::string& error, int timeout_ms);

// Runs `command` in `cwd` under strace, holding the `call.occurrence`th call
// named `call.name` for `delay_ms` before it enters the kernel; `setup` as
// for run_program().
RunResult run_with_delay(const std::vector<std::string>& command, const std::string& cwd, const TracedCall& call,
                         int delay_ms, const RunSetup& setup, int timeout_ms);

// Runs `command` in `cwd` under strace, sending the program `signal` (e.g.
// "SIGINT") as it enters the `call.occurrence`th call named `call.name`.
RunResult run_with_signal(const std::vector<std::string>& command, const std::string& cwd, const TracedCall& call,
                          const std::string& signal, int timeout_ms);

// One fault run of a sweep: the call made to fail, its error, and the
// verdict (an index into the sweep's outcomes, and what it saw).
struct SweepJob {
    TracedCall call;
    std::string error;
    int outcome = 0;
    std::string detail;
};

// A sweep over the system calls of one run: `command` runs in a fresh folder
// that `prepare` fills, first undisturbed under a tracer, then once per
// sampled call and error with that call failed; `judge` gives each fault run
// its verdict from the folder it left; `fails` tells a verdict that fails the
// test; `outcomes` names the verdicts in the table.
struct Sweep {
    std::string title;
    std::vector<std::string> command;
    std::function<void(const ScratchDir& dir)> prepare;
    std::function<void(const ScratchDir& dir, const FaultRun& fault, SweepJob& job)> judge;
    std::function<bool(const SweepJob& job)> fails;
    std::vector<const char*> outcomes;
};

struct SweepResult {
    std::string skipped;   // why the run could not be traced, else ""
    std::string report;    // what was tried, and a table of outcomes per system call and error
    int failed = 0;        // runs that fail the test
    std::string failures;  // the first 60 of them
};

// Runs the sweep: of each site its first three calls and its last, or every
// call with MIPSHIFT_FAULT_SWEEP=full, each failed with EIO, EINTR, ENOSPC
// and EAGAIN, on two threads.
SweepResult run_sweep(const Sweep& sweep);
