// The inputs of the scaling runs. Each is one file and two configurations:
// one that asks for a tenth of the work, and one that asks for all of it.
#pragma once

#include <string>
#include <vector>

#include "bench_layout.h"

struct ScalingInput {
    std::string what;  // the work, for the verdict lines
    std::string small_ini;
    std::string large_ini;
    int small_count = 0;  // textures the configuration finds
    int large_count = 0;
};

// "wide.pak": 100,000 small maps, each of which a configuration may list
// with one rename. `map_len` is the length of `wide_map()`.
ArchivePlan wide_plan(int64_t map_len);
bytes wide_map();

// "chain.bsp": the benchmark's map, renamed many times over.
const char* chain_map_name();

// The configurations of both inputs, by file name.
struct ScalingConfig {
    std::string name;
    std::string text;
};
std::vector<ScalingConfig> scaling_configs(const ArchivePlan& wide);

// What the runs on the configurations above are to show.
std::vector<ScalingInput> scaling_inputs();
