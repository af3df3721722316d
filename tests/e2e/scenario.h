// Runs the real program in a scratch folder, once with standard output on a
// pipe and once on a terminal, and checks both against one expectation.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mapbuilder.h"
#include "support/scratch.h"

struct Scenario {
    const char* why;
    std::map<std::string, bytes> files;      // created in the scratch folder
    std::string config;                      // glfix.ini ("" = none written)
    std::vector<std::string> args;
    std::string input;                       // standard input
    std::string out;                         // expected standard output (stdout redirected)
    std::string err;                         // expected error stream (stdout redirected)
    int status;
    std::map<std::string, bytes> results;    // expected file contents; unlisted files stay unchanged
};

// Runs the scenario both ways in fresh folders and checks output, status and files.
void check_scenario(const Scenario& s);

// Path of the program under test.
std::string mipshift_binary();

// `data` with the 16-byte name field at `field` holding `name` padded as the
// renamer pads it: NUL bytes up to and including index `width`, the rest kept.
bytes with_name(bytes data, int64_t field, const std::string& name, int width);
