// What the scanner prints about the maps it read and the clashes it found.
#pragma once

#include <vector>

#include "scan/clash_finder.h"
#include "scan/scan_model.h"

// Every map with the name and size of each texture, in scan order (-l).
void list_images(const std::vector<ScanImage>& images);

// Each clashing name with every size it has and the maps that use that size.
void report_clashes(const std::vector<ScanImage>& images, const std::vector<Clash>& clashes);

// The closing count of what was read and how many names clash.
void report_totals(int files, const std::vector<ScanImage>& images, const std::vector<Clash>& clashes);
