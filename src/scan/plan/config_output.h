// The file that -w writes: put in place by the base layer's whole-file writer
// (base/whole_file.h), so that no existing file is ever lost and the new one
// is on the disk before it is reported written. Here only the checks and the
// messages.
#pragma once

#include <string>
#include <vector>

#include "base/whole_file.h"

// Checks before the scan whether `target` may be written: an existing file
// only with `replace` (-f), and either only where its folder takes a file. False after reporting; `shown` is the name
// as the user gave it; `what` names the file in messages (the -w file, or the page of --html).
bool config_target_usable(const std::string& target, const std::string& shown, bool replace,
                          const char* what = "configuration file");

// Puts `text` at `target` (an existing file only with `replace`, also one
// made meanwhile by another program). False after reporting why it is not
// there, or not certainly on the disk; `what` names the file in messages.
bool write_output_file(const std::string& target, const std::string& shown, bool replace, const std::string& text,
                       const char* what);
// The same with the bytes made by `write` as they are written (write_whole_file);
// a file that `write` withdraws is not there, and `write` tells why.
bool write_output_file(const std::string& target, const std::string& shown, bool replace, const FileWriter& write,
                       const char* what);

// The configuration of -w, and the page of --html, by the writer above (--json
// uses it directly).
bool write_config_file(const std::string& target, const std::string& shown, bool replace, const std::string& text);
bool write_page_file(const std::string& target, const std::string& shown, bool replace, const FileWriter& write);

// A file the run writes: the -w file or the page of --html.
struct OutputFile {
    std::string target;  // the path as it is opened
    std::string shown;   // the name as the user gave it
    const char* what;    // the file in messages
};

// Checks before the scan that no two of `outputs` are one file, and that
// none is the --palette file `palette` ("" for none), by what the system
// says each path is; false after reporting.
bool outputs_apart(const std::vector<OutputFile>& outputs, const std::string& palette);

// Checks, after the file search and before anything is read, that none of
// `outputs` is one of the map `files` to be scanned, nor one of the other
// loose `game_files` that the run reads (the game's lumps, replacement
// textures); false after reporting.
bool outputs_apart_from_scanned(const std::vector<OutputFile>& outputs, const std::vector<std::string>& files,
                                const std::vector<std::string>& game_files);
