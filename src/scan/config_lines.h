// The lines of a configuration that the renamer's reader has accepted, read a
// second time with the same line and field rules, so that every rename keeps
// the number of the line it came from.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct ConfigRename {
    int line = 0;
    std::string map;
    std::string oldname;  // the name looked for: the second column, the third in undo mode
    std::string newname;
    int duplicate_of = 0;  // an earlier line of the same map and old name (the reader drops this one), or 0
};

struct ConfigPath {
    int line = 0;
    std::string path;  // as between the brackets, trimmed
    std::vector<ConfigRename> renames;
};

// Reads `cfg` from its start. Meant for a file that read_cfgfile() read
// without an error; a line that it would refuse is skipped here. False when
// the stream can not be read from its start again (a pipe).
bool read_config_lines(std::FILE* cfg, bool undo, std::vector<ConfigPath>& paths);
