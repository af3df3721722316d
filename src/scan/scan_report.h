// What the scanner prints about the maps it read and the clashes it found.
#pragma once

#include <cstddef>
#include <vector>

#include "scan/clash_finder.h"
#include "scan/scan_model.h"

// The maps [first, last) of the scan with the name and size of each texture
// (-l), each map in one write.
void list_images(const ScanData& scan, std::size_t first, std::size_t last);

// Each clashing name: the sizes it has with the maps that use each size, and
// for each size with more than one picture, the maps grouped by picture.
void report_clashes(const std::vector<ScanImage>& images, const std::vector<Clash>& clashes);

// The closing count of what was read and how many names clash.
void report_totals(int files, const std::vector<ScanImage>& images, const std::vector<Clash>& clashes);
