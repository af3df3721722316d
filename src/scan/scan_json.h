// --json: the findings as one JSON document for scripts, with the same
// labels, sizes, plan and warnings that the text report of -v shows.
#pragma once

#include <string>

#include "scan/findings.h"
#include "scan/scan_model.h"
#include "scan/scan_report.h"

// The document's format version; raised when a field changes its meaning.
constexpr int json_format_version = 1;

// The findings of a scan as a JSON document (ending with a newline).
// `status` is the exit status the run ends with; `config` the -w file as the
// user named it, empty when none was written.
std::string findings_json(const ScanData& scan, const Findings& found, const ScanTotals& totals, int status,
                          const std::string& config);
