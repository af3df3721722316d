// --html from the driver's side: the checks before the scan, the palette
// and the written page, with their messages.
#pragma once

#include <string>
#include <vector>

#include "scan/clash/findings.h"
#include "scan/model/scan_model.h"
#include "scan/model/scan_options.h"
#include "scan/print/scan_report.h"
#include "scan/read/palette.h"

// Checks before the scan that the page of --html (at the absolute path
// `target`) may be written and that a --palette file can be read into
// `palette`; false after reporting.
bool page_usable(const ScanOptions& options, const std::string& target, Palette& palette);

// Writes the page: the clash report, or with -l the texture browser. The
// colours are `palette` when one was given, else the last usable
// gfx/palette.lmp among the scan's lumps.
// `with_plan`: show the plan that `found` holds (the renames of -w, once
// written), and `next_command`, which checks it; without it, `write_file`
// is the file that -w should write (empty when no rename can help). False
// after reporting.
bool write_page(const ScanOptions& options, const std::string& target, const ScanData& scan, const Findings& found,
                bool with_plan, Palette palette, const ScanTotals& totals, const std::string& next_command,
                const std::string& write_file);
