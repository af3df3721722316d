// The messages of mipscan's run itself, apart from the steps that lead to
// them: what it refuses before a scan, what it could not write or read, and
// the closing lines of -c and --copy-replacements.
#pragma once

#include <cstddef>
#include <string>

// The start directory (-d) could not be entered, for `reason`; or it is not a folder.
void say_start_not_entered(const std::string& dir, const std::string& reason);
void say_start_not_folder(const std::string& dir);

// An output named after a map file: `what` is "configuration file" or "JSON file".
void say_output_over_map(const char* what, const std::string& path);

// Why the -w file was not written.
enum class NotWritten : unsigned char { scan_errors, text_incomplete };
void say_config_not_written(const std::string& path, NotWritten why);

void say_json_written(const std::string& path);

// A configuration file (-c, --copy-replacements) that can not be read.
void say_config_unreadable(const std::string& path);

// -c with maps alongside: whether names still clash after the renames.
void say_after_renames(std::size_t files, bool clashing);

// --copy-replacements: no copy made or removed after a read error; or none asked for.
void say_copies_refused(bool undo);
void say_nothing_to_copy(const std::string& config, bool undo);

void say_version(const char* version);

// Standard output could not take the results (`closed`: it was closed at the start).
void say_output_lost(bool closed);

// A failure that ended the run (out of memory, a name the system can not convert).
void say_run_failed(const char* what);
