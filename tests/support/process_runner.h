// Runs a program as a user would: in a folder of its own, with an answer on
// standard input, and standard output either on a pipe or on a terminal.
#pragma once

#include <string>
#include <vector>

enum class StdoutKind { pipe, terminal };

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;        // exit status, or -1 when killed or not started
    bool timed_out = false;
};

// `input` is written to standard input, which is then closed. A terminal is a
// pseudo-terminal in raw mode, so the bytes read back are exactly the bytes
// the program wrote. An `exe` without a "/" is looked up on PATH.
RunResult run_program(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& input, StdoutKind kind, int timeout_ms = 20000);
