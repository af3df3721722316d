// The scanner's command line.
#pragma once

#include <string>
#include <vector>

struct ScanOptions {
    bool help = false;                // -?, /?, -h, -help, --help
    bool version = false;             // --version
    bool list = false;                // -l
    bool every_map = false;           // -v: the report names every map of a clash
    bool quiet = false;               // -q: no progress line
    bool sizes_only = false;          // -s: pictures are not read
    std::string config_out;           // -w <file>; empty: no configuration is written
    bool replace = false;             // -f: -w and --html may replace an existing file
    std::string html_out;             // --html <file>; empty: no page is written
    std::string json_out;             // --json <file>, "-": standard output; empty: no JSON is written
    std::string palette;              // --palette <file>: the colours of the page
    std::string config_in;            // -c <file>; empty: no configuration is checked
    std::string copy_config;          // --copy-replacements <file>: the copies that its renames need
    bool undo = false;                // -u: -c checks the undo direction; --copy-replacements removes the copies
    std::string start_dir;            // -d <directory>; empty: the current folder
    std::vector<std::string> inputs;  // files and folders to scan
};

// Reads the command line into `options`. Options may be written in any case;
// "/?" asks for help as "-?" does, as Windows users type it, and "--help" as
// other programs take it;
// "--" makes every later argument a file or folder. False after reporting a
// bad option, a missing value or options that do not go together.
bool parse_scan_options(int argc, char** argv, ScanOptions& options);
