// What the scanner prints about the maps it read and the clashes it found,
// for a player: the clashes that stop the engine first, then those that show
// a wrong picture, then the harmless ones in one line; each name once (the
// frames of one animation together), the maps that agree in one row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scan/clash_finder.h"
#include "scan/rename_plan.h"
#include "scan/scan_model.h"

// What a clashing name does in the engine.
enum class Consequence {
    stopping,  // more than one size: "cache mismatch"
    picture,   // one size, other pixels: the wrong picture is shown
    harmless,  // picture clashes of tool textures, which are never drawn
};

// One reported name: a plain name, or every clashing frame of one animation.
struct ClashEntry {
    std::vector<const Clash*> frames;  // one for a plain name, sorted by name
    bool animation = false;

    [[nodiscard]] Consequence consequence() const;
};

// The clashes as entries, in name order (an animation where its first frame
// stands); the text report and the page show them so.
std::vector<ClashEntry> entries_of(const std::vector<Clash>& clashes);

// The maps [first, last) of the scan with the name and size of each texture
// (-l), each map in one write.
void list_images(const ScanData& scan, std::size_t first, std::size_t last);

// The clashing names by what they do, an animation counting once.
struct ClashCounts {
    std::size_t stopping = 0;  // more than one size: "cache mismatch"
    std::size_t pictures = 0;  // one size, other pixels: the wrong picture is shown
    std::size_t harmless = 0;  // picture clashes of tool textures, which are never drawn
    [[nodiscard]] std::size_t harmful() const { return stopping + pictures; }
};
ClashCounts count_clashes(const std::vector<Clash>& clashes);

// Each clashing name under its consequence, with its sizes or pictures; the
// maps of one size or picture in one row with their count and the first few
// (`every_map`: a row per map). Harmless clashes are named in one line.
void report_clashes(const std::vector<ScanImage>& images, const std::vector<Clash>& clashes, bool every_map = false);

// The archives whose maps the plan renames textures in (the first few, or
// every one), and why that is to be avoided; nothing when it renames none.
void report_archive_renames(const RenamePlan& plan, bool every_archive = false);

// What a scan met besides the maps it compared.
struct ScanTotals {
    int files = 0;     // files read
    int errors = 0;    // errors reported: the result is incomplete
    int left_out = 0;  // maps of another game
};

// The closing count of what was read and how many names clash. After an
// error it says that the result is incomplete, never that nothing clashes.
void report_totals(const ScanTotals& totals, const std::vector<ScanImage>& images, const std::vector<Clash>& clashes);
