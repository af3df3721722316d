// Turns the command line's files and folders into the list of map files to read.
#pragma once

#include <string>
#include <vector>

// The ".bsp" and ".pak" files named by `args`, in a fixed order: the
// arguments in the order given; a folder stands for every .bsp and .pak file
// under it (any case, sub-folders included), sorted by path. A file reached
// twice is kept once, where it was first reached. A missing argument, an
// unreadable folder or a named file of another type is reported, counted in
// `errors`, and skipped.
std::vector<std::string> find_map_files(const std::vector<std::string>& args, int& errors);

// One name for one file however it was reached (through links, "..", or
// another spelling of its folder); the path itself when the system can not tell.
std::string file_identity(const std::string& path);
