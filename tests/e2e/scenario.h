// Runs the real program in a scratch folder, with standard output on a pipe
// or on a terminal, and checks either run against one expectation.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "file_promise.h"
#include "mapbuilder.h"
#include "support/process_runner.h"
#include "support/scratch.h"

struct Scenario {
    const char* why;
    std::map<std::string, bytes> files;  // created in the scratch folder
    std::string config;                  // glfix.ini ("" = none written)
    std::vector<std::string> args;
    std::string input;  // standard input
    std::string out;    // expected standard output (stdout redirected)
    std::string err;    // expected error stream (stdout redirected)
    int status;
    std::map<std::string, bytes> results;  // expected file contents; unlisted files stay unchanged
};

// Runs the scenario in a fresh folder with standard output on `kind` and
// checks output, status and files.
void check_scenario(const Scenario& s, StdoutKind kind);

// Path of the program under test: the environment variable MIPSHIFT_BINARY
// when set (e.g. a Windows build), else the program built beside the tests.
std::string mipshift_binary();

// The command that starts the program: MIPSHIFT_LAUNCHER split at blanks
// (e.g. "wine" for a Windows build), or nothing when it runs natively.
std::vector<std::string> mipshift_launcher();

// Runs the program under test as run_program() does, through the launcher.
RunResult run_mipshift(const std::vector<std::string>& args, const std::string& cwd, const std::string& input,
                       StdoutKind kind);

// Why runs with standard output on a terminal cannot be compared here, or ""
// when they can.
std::string terminal_unavailable();

// True when the program under test starts natively. Fault tests need that:
// through a launcher the streams, limits and system calls are the launcher's.
bool native_run();

// True when the tests, and so the programs beside them, are built with
// AddressSanitizer, whose runtime reserves terabytes of address space and
// makes system calls of its own.
bool built_with_address_sanitizer();

using file_promise::with_name;
