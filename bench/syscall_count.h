// Counts the system calls that a run makes on one file, with strace: every
// call that names the file or uses a descriptor opened on it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The full path of `name` in PATH, or an empty text when it is not there.
std::string find_in_path(const char* name);

struct SyscallCount {
    bool traced = false;  // the run ended with status 0 and its trace was read
    int64_t calls = 0;
    std::map<std::string, int64_t> by_name;
    std::string summary() const;  // "pread64 51400, pwrite64 1600, ..." (most first)
};

// Runs `exe args` under `strace` in `folder` and counts its calls on the file
// `file` of that folder.
SyscallCount count_file_calls(const std::string& strace, const std::string& exe, const std::vector<std::string>& args,
                              const std::string& folder, const std::string& file);
