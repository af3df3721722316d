// Reads the texture directories of the BSP images in one map file.
#pragma once

#include <string>
#include <vector>

#include "scan/scan_model.h"

// Appends every BSP image of `file` to `images`: the file itself for a
// ".bsp" file, every member named "*.bsp" for a ".pak" archive (in directory
// order). Nothing is written. A file or member that cannot be read, or is
// not a version-29 map, is reported as an error and skipped; the other
// members of an archive are still read. True when the file was read: a
// loose map whole, an archive's directory (whatever became of its members).
bool read_map_file(const std::string& file, std::vector<ScanImage>& images);
