// What -c found, as the text report words it: each line's findings and the
// replacement textures its renames leave behind.
#pragma once

#include <vector>

#include "scan/model/scan_model.h"
#include "scan/plan/rename_check.h"

// Prints `findings` (in line order) on standard output, an empty line after them.
void report_findings(const std::vector<Finding>& findings);

// Warns about each replacement texture left behind (in line order).
void report_left_behind(const ScanData& scan, const std::vector<LeftBehind>& left_behind);
