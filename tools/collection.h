// A collection of maps as a player's folders hold them, for the test of the
// one-screen report and the benchmark of the page's cost: 240 maps in five
// folders, 8 names at two sizes (two of them the frames of one animation)
// and 350 names with two pictures.
#pragma once

#include <string>
#include <vector>

#include "mapbuilder.h"

struct CollectionMap {
    std::string path;  // "f0/m100.bsp": folder and file name
    bytes data;
};

struct Collection {
    std::vector<std::string> folders;   // "f0" ... "f4", in the order a scan names them
    std::vector<std::string> stopping;  // the names of two sizes
    std::vector<CollectionMap> maps;
};

// The first eight maps of f0 hold the names of two sizes at 64x64, those of
// f1 at 32x32. Name n of the 350 with two pictures ("pic000" ...) lies in a
// map of folder n % 5 and the same map of the next folder, 70 names for each
// pair of neighbouring folders. Every map also holds "floor".
Collection clashing_collection();
