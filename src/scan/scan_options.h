// The scanner's command line.
#pragma once

#include <string>
#include <vector>

struct ScanOptions {
    bool help = false;          // -?, -h, -help
    bool list = false;          // -l
    std::string config_out;     // -w <file>; empty: no configuration is written
    std::string start_dir;      // -d <directory>; empty: the current folder
    std::vector<std::string> inputs;  // files and folders to scan
};

// Reads the command line into `options`. Options may be written in any case;
// "--" makes every later argument a file or folder. False after reporting a
// bad option or a missing value.
bool parse_scan_options(int argc, char** argv, ScanOptions& options);
