// Runs a program as a user would: in a folder of its own, with an answer on
// standard input, and standard output either on a pipe or on a terminal.
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class StdoutKind { pipe, terminal };

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or -1 when killed or not started
    int signal = 0;   // the signal that ended the program, 0 when it exited
    bool timed_out = false;
};

// `input` is written to standard input, which is then closed. A terminal is a
// pseudo-terminal in raw mode, so the bytes read back are exactly the bytes
// the program wrote. An `exe` without a "/" is looked up on PATH. The program
// starts as from a shell, with every signal at its default action and none
// blocked, in a process group of its own that a timeout ends as a whole.
RunResult run_program(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& input, StdoutKind kind, int timeout_ms = 20000);

// How run_program() may start the program differently, for fault tests.
struct RunSetup {
    bool close_stdin = false;     // started with standard input closed (<&-); `input` is not written
    bool close_stdout = false;    // started with standard output closed (>&-)
    bool stdout_to_full = false;  // standard output is /dev/full: every write to it fails
    bool close_stderr = false;    // started with the error stream closed (2>&-)
    long long memory_limit = 0;   // bytes of address space (RLIMIT_AS), 0 for no limit
    // Bytes a file may reach (RLIMIT_FSIZE), -1 for no limit. SIGXFSZ is then
    // ignored, so a write across the limit is cut short and one past it fails.
    long long file_size_limit = -1;
    // The reader of standard output (a pipe of one page) closes its end after
    // the first line, as `| head -1` does: later writes meet a closed pipe.
    bool stdout_reader_quits = false;
    // As root, the program runs as the user nobody (see support/ordinary_user.h),
    // to whom the caller has handed the files it may write.
    bool ordinary_user = false;
    // Runs once while the program runs, as soon as its standard output or
    // error stream holds `when_output`; `input` is written only after it.
    std::string when_output;
    std::function<void()> action;
};

// run_program() with the changes of `setup`; the default setup is run_program().
RunResult run_program(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& input, StdoutKind kind, const RunSetup& setup, int timeout_ms = 20000);
