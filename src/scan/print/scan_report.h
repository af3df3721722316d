// What the scanner prints about the maps it read and the clashes it found,
// for a player: the clashes that stop the engine first, then those that show
// a wrong picture, then the harmless ones in one line; each name once (the
// frames of one animation together), the maps that agree in one row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scan/clash/findings.h"
#include "scan/model/scan_model.h"

// The maps [first, last) of the scan with the name and size of each texture
// (-l), each map in one write.
void list_maps(const ScanData& scan, std::size_t first, std::size_t last);

// Each clashing name under its consequence, with its sizes or pictures; the
// maps of one size or picture in one row with their count and the first few
// (`every_map`: a row per map, every name in full). More than a few
// wrong-picture names are grouped by where their pictures differ, a line per
// group. Harmless clashes are named in one line. Counts are of names.
void report_clashes(const ScanData& scan, const Findings& found, bool every_map = false);

// The archives whose maps the plan renames textures in (the first few, or
// every one), and why that is to be avoided; nothing when there are none.
void report_archive_renames(const std::vector<std::string>& archives, bool every_archive = false);

// Each map's use of a name that the plan leaves as it is, as a warning.
void report_left_uses(const ScanData& scan, const Findings& found);

// The replacement textures that the plan's renames leave behind, as
// warnings: with `every_map`, each with the maps renamed and the copy that
// keeps it; else one line per game folder with their count and `command`,
// which makes the copies ("" : each as with `every_map`, the maps the first few).
void report_lost_replacements(const ScanData& scan, const Findings& found, bool every_map = false,
                              const std::string& command = "");

// What a scan met besides the maps it compared.
struct ScanTotals {
    int files = 0;     // files read
    int errors = 0;    // errors reported: the result is incomplete
    int left_out = 0;  // maps of another game
    // Damaged maps and archives, left out (ScanData::damaged).
    int damaged_maps = 0;
    int damaged_archives = 0;
    [[nodiscard]] int damaged() const { return damaged_maps + damaged_archives; }
};

// "1 damaged map and 2 damaged archives".
std::string damaged_text(const ScanTotals& totals);

// The totals of a scan: files read, errors, and what was left out.
ScanTotals scan_totals(const ScanData& scan, int files, int errors);

// The closing count of what was read and how many names clash. After an
// error it says that the result is incomplete, never that nothing clashes;
// with damaged files left out, that nothing clashes among the rest.
void report_totals(const ScanTotals& totals, const Findings& found);
