// Finds the texture names that the engine's texture cache cannot hold: one
// name used with more than one width x height across the maps scanned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scan/scan_model.h"

// The maps that use a name with one size.
struct SizeGroup {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<std::size_t> images;  // indices into the scanned images, in scan order
};

struct Clash {
    std::string name;              // exact bytes
    std::vector<SizeGroup> sizes;  // at least two, in the order they were first met
};

// Every clashing name, sorted by its bytes. Names are compared exactly, byte
// for byte, as the engine compares them: "Wall" and "wall" never clash.
std::vector<Clash> find_clashes(const std::vector<ScanImage>& images);
