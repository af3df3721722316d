// A whole mipscan run inside the test process, on an argument list, with its
// console text captured.
#pragma once

#include <string>
#include <vector>

#include "scan/scan_driver.h"
#include "support/console_capture.h"

struct ScanRun {
    int status;
    std::string out;
    std::string err;
};

// Runs mipscan with `args` (the program name is added in front).
inline ScanRun run_scan(std::vector<std::string> args)
{
    ConsoleCapture capture;
    args.insert(args.begin(), "mipscan");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int status = mipscan_main(static_cast<int>(args.size()), argv.data());
    return {status, capture.out(), capture.err()};
}
