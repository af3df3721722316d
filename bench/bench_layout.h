// The benchmark's archives, planned once and shared by the generator and the
// runner: which members lie where, what each map holds, which textures the
// configuration renames, and how many bytes of records a run has to read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapbuilder.h"

constexpr int bench_textures_per_map = 256;
constexpr int bench_renames_per_map = 8;

struct BenchRename {
    std::string from;  // second column: the name the generator writes
    std::string to;    // third column
};

// The renames of every map, in configuration order.
std::vector<BenchRename> bench_renames();

// The textures of every map: pristine, or as a normal run leaves them.
std::vector<TextureDef> bench_textures(bool renamed);

struct BenchMember {
    std::string name;
    int64_t pos = 0;
    int64_t len = 0;
    bool is_map = false;  // a listed BSP image; every other member is a hole of zeros
};

struct ArchivePlan {
    std::string stem;  // "big" gives big.pak and big.ini
    int maps = 0;
    std::vector<BenchMember> members;  // directory order, which is also file order
    int64_t dirofs = 0;
    int64_t dirlen = 0;
    int64_t size = 0;  // file length, past the directory when a tail member follows it
    std::string pak() const { return stem + ".pak"; }
    std::string ini() const { return stem + ".ini"; }
};

// The three archives: "big" (2,000 maps, over 2 GiB), "small" (the same
// directory and maps with a hundredth of the other member data) and "m200"
// (the first 200 maps of "big", laid out like it). `map_len` is the length of
// one map image.
std::vector<ArchivePlan> bench_plans(int64_t map_len);

// The configuration that renames `bench_renames()` in every map of the plan.
std::string bench_config(const ArchivePlan& plan);

// Bytes of the records that a run over the plan cannot avoid reading: the
// signature (read by the configuration reader's probe and again by the walk),
// the archive header and directory, and per map its BSP header, the texture
// count, the count with the offsets, and every texture header.
int64_t must_read_bytes(const ArchivePlan& plan);

// The folder, inside the bench folder, of the collection of loose maps
// (tools/collection.h: 240 maps in five folders) that the page's cost is
// measured on.
constexpr const char* bench_collection_folder = "collection";
