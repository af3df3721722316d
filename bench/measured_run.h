// Runs a program once and measures it as the kernel accounts for it:
// wall time, the I/O counters of /proc/<pid>/io and the peak resident memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RunFigures {
    int status = -1;  // exit status, -1 when the program did not exit normally
    int signal = 0;   // the signal that ended it, 0 when it exited
    double wall_seconds = 0;
    double cpu_seconds = 0;   // user and system time of the program
    int64_t rchar = 0;        // bytes passed to read calls
    int64_t wchar = 0;        // bytes passed to write calls
    int64_t read_bytes = -1;  // bytes fetched from storage; -1 when not accounted
    int64_t syscr = 0;
    int64_t syscw = 0;
    int64_t peak_rss_kib = 0;
    bool peak_exact = false;    // VmHWM of the program itself, not an upper bound
    int64_t console_bytes = 0;  // what the program wrote to standard output and error
    std::string out;            // standard output
};

// Runs `exe` with `args` in `folder`, standard input empty, standard output
// and error into files of that folder. The counters are read when the
// program has ended but still exists: under ptrace at its exit stop (where
// VmHWM still describes its own memory), else after waitid(WNOWAIT), with
// the peak memory from rusage, which then also covers the forked runner.
// A `cpu_limit_seconds` above 0 ends the program (SIGXCPU) once it has used
// that much processor time, so that a run that grows out of hand cannot hold
// up the benchmark.
RunFigures measured_run(const std::string& exe, const std::vector<std::string>& args, const std::string& folder,
                        int cpu_limit_seconds = 0);
