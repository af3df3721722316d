// --json: the findings as one JSON document for scripts, with the same
// labels, sizes, plan and warnings that the text report of -v shows.
#pragma once

#include <string>

#include "base/whole_file.h"
#include "scan/clash/findings.h"
#include "scan/model/scan_model.h"
#include "scan/plan/config_check.h"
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

// What -c found as a JSON document (ending with a newline), written as the
// scan's is: per line of the configuration, what mipshift would do with it
// and what stands in the way; the totals and the outcome. `config`: the
// configuration file as the user named it.
void write_check_json(ByteSink& out, const ScanData& scan, const CheckResult& result, const std::string& config);

// The same document whole, as a string.
std::string check_json(const ScanData& scan, const CheckResult& result, const std::string& config);

// The same document on standard output, written as it is made.
void print_check_json(const ScanData& scan, const CheckResult& result, const std::string& config);
