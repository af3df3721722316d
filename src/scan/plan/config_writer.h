// Writes a rename plan as a configuration file for the renamer.
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "scan/plan/rename_plan.h"

struct WrittenConfig {
    int files = 0;
    int maps = 0;
    int renames = 0;
    int skipped = 0;      // renames left out because their file's path can not be written
    bool failed = false;  // a path could not be made (reported): the text is incomplete
};

// The path line text for `file`: an absolute `file` as given (folders
// separated by "/"), else relative to `start_dir`, or absolute where no
// relative path leads there; it ends in the
// file's own name, also when that is a link. Empty when the
// renamer could not read it back as the same path (too long, a ";" or a
// control character, blanks at either end, or a "\" in a name), or when the
// folders could not be looked at (`ec` tells why).
std::string config_path(const std::string& file, const std::string& start_dir, std::error_code& ec);

// `plan` in the configuration format: one path line per file, one line
// "map  old  new" per rename, comments giving each texture's size. A plan
// without renames gives a file of comments only. Paths are written relative
// to `start_dir`. Each damaged map or archive that the scan left out is
// named in a comment with the reason: the plan does not cover it.
std::string config_text(const RenamePlan& plan, const std::string& start_dir, WrittenConfig& written,
                        const std::vector<DamagedFile>& damaged = {});
