// --json: the findings as one JSON document for scripts, with the same
// labels, sizes, plan and warnings that the text report of -v shows.
#pragma once

#include <string>

#include "base/whole_file.h"
#include "scan/clash/findings.h"
#include "scan/model/scan_model.h"
#include "scan/print/scan_report.h"

// The document's format version; raised when a field changes its meaning.
constexpr int json_format_version = 1;

// The findings of a scan as a JSON document (ending with a newline), into
// `out` as it is made: no more of it is held at once than one entry's
// frames or one map's plan. `status` is the exit status the run ends with;
// `config` the -w file as the user named it, empty when none was written.
void write_findings_json(ByteSink& out, const ScanData& scan, const Findings& found, const ScanTotals& totals,
                         int status, const std::string& config);

// The same document whole, as a string.
std::string findings_json(const ScanData& scan, const Findings& found, const ScanTotals& totals, int status,
                          const std::string& config);

// The same document on standard output, written as it is made.
void print_findings_json(const ScanData& scan, const Findings& found, const ScanTotals& totals, int status,
                         const std::string& config);
