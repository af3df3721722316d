// What mipscan tells a person to run next, and the closing lines that lead
// there: the commands as a shell takes them back, the summary of the -w
// file, the next step after a scan and after -c.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scan/model/scan_options.h"
#include "scan/plan/config_check.h"
#include "scan/plan/config_writer.h"

// The configuration file that the next step suggests: "glfix.ini", or the
// first of "glfix2.ini", "glfix3.ini", ... that is not there, in the folder
// mipscan was started in (where -w names its file). An existing one may be
// the only way back from the renames it made: -w must never replace it.
struct SuggestedConfig {
    std::string name;
    std::vector<std::string> existing;  // the names before it, which are taken
};

// An argument as a shell takes it back: shown as every output shows it, but
// a "\" is left as it is: it separates folders on Windows, and a POSIX path
// seldom holds one.
std::string shell_word(const std::string& arg);

// The start directory and what was scanned, as the next command repeats them.
std::string scanned_args(const ScanOptions& options);

// The command that checks the -w file on the maps scanned.
std::string check_command(const ScanOptions& options);

// The command that makes the copies of the replacement textures that the
// renames of the -w file (else `suggested`, the one the next step names) leave behind.
std::string copies_command(const ScanOptions& options, const std::string& suggested);

// The summary of the -w file `config` once written: its renames, the uses
// left as they are, and the replacement copies that `command` makes.
void say_config_written(const std::string& config, const WrittenConfig& written, std::size_t left, std::size_t copies,
                        const std::string& command);

// What to do with the result: write the renames (into a file not there yet),
// or check and apply those written. `renames`: the plan renames in some map;
// without a rename no configuration can help.
void say_next_step(const ScanOptions& options, bool written, bool renames, const SuggestedConfig& suggested);

// After a scan of the start folder that found no map: how to give mipscan
// the game. A window of its own was opened by a double click or a drop.
void say_where_to_start();

// The closing line of -c, and the next step when nothing stands in the way.
void report_check_outcome(const ScanOptions& options, const CheckResult& result);
