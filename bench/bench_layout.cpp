/*
 * Computes where each member of the benchmark archives lies, and which textures and renames their
 * maps hold, without touching a file. bench_plans derives one Layout from the size goals of the
 * big archive and passes it to plan_archive for all three plans. The texture list, the rename list
 * and the configuration text agree because they all pick textures through renamed_index.
 */
#include "bench_layout.h"

#include <cstdio>

namespace {

constexpr int big_maps = 2000;
constexpr int few_maps = 200;
constexpr int64_t mib = int64_t(1) << 20;
constexpr int64_t gib = int64_t(1) << 30;
// The directory ends a little below 2 GiB, where a PAK offset still reaches;
// a last member behind it takes the file past 2 GiB.
constexpr int64_t big_dirofs_goal = 1945 * mib;
constexpr int64_t big_file_goal = 2 * gib + 128 * mib;
constexpr int small_divisor = 100;
constexpr int packheader_size = 12;
constexpr int packfile_size = 64;

// Renamed textures are spread over the lump: one in every 32.
int renamed_index(int rename)
{
    // Gives 5, 37, 69 and so on at a spacing of 32; the 5 must stay below the spacing, or the last
    // index would leave the texture list.
    return rename * (bench_textures_per_map / bench_renames_per_map) + 5;
}

// `prefix`, the number with `digits` digits (zero-padded), then `suffix`.
std::string numbered(const char* prefix, int number, int digits, const char* suffix = "")
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", digits, number);
    return prefix + std::string(text) + suffix;
}

// Other member kinds of a game archive, in turn, for the holes between maps.
std::string filler_name(int index)
{
    static const char* const kinds[][2] = {{"progs/bench", ".mdl"}, {"sound/bench/amb", ".wav"}, {"gfx/bench", ".lmp"}};
    // The number is the running index, not one per kind: index 4 gives sound/bench/amb0004.wav.
    return numbered(kinds[index % 3][0], index, 4, kinds[index % 3][1]);
}

// Filler lengths vary a little so that no member starts on a round offset.
int64_t filler_length(int index, int64_t average, int divisor)
{
    // Stays within -8192 to 8191: index 0 gives -8192, index 1 gives -273, index 2 gives 7646. The
    // average must therefore be at least 8192 to keep lengths from going negative.
    const int64_t jitter = (int64_t(index) * 7919) % 16384 - 8192;
    return (average + jitter) / divisor;
}

struct Layout {
    int64_t filler_average = 0;
    int64_t tail = 0;
};

// The member sizes of the big archive, from which the others are derived.
Layout big_layout(int64_t map_len)
{
    Layout layout;
    // Each pair of filler and map gets an equal share of the space before the directory, 1019740
    // bytes, so a longer map means shorter fillers.
    layout.filler_average = (big_dirofs_goal - packheader_size) / big_maps - map_len;
    // Two entries per map and one for the tail: 4001 entries of 64 bytes, 256064 bytes.
    const int64_t dirlen = int64_t(2 * big_maps + 1) * packfile_size;
    layout.tail = big_file_goal - big_dirofs_goal - dirlen;
    return layout;
}

// Packs the members without gaps, a filler before each map. The divisor shrinks fillers and tail
// but never the maps.
ArchivePlan plan_archive(const char* stem, int maps, int divisor, const Layout& layout, int64_t map_len)
{
    ArchivePlan plan;
    plan.stem = stem;
    plan.maps = maps;
    int64_t pos = packheader_size;
    for (int i = 0; i < maps; ++i) {
        const int64_t filler = filler_length(i, layout.filler_average, divisor);
        plan.members.push_back({filler_name(i), pos, filler, false});
        pos += filler;
        plan.members.push_back({numbered("maps/bench", i, 4, ".bsp"), pos, map_len, true});
        pos += map_len;
    }
    plan.dirofs = pos;
    // The tail is not in the list yet, hence the one added; its position depends on this length.
    plan.dirlen = int64_t(plan.members.size() + 1) * packfile_size;
    const int64_t tail = layout.tail / divisor;
    plan.members.push_back({"music/bench.ogg", plan.dirofs + plan.dirlen, tail, false});
    plan.size = plan.dirofs + plan.dirlen + tail;
    return plan;
}

}  // namespace

std::vector<BenchRename> bench_renames()
{
    std::vector<BenchRename> renames;
    for (int r = 0; r < bench_renames_per_map; ++r) {
        const int index = renamed_index(r);
        renames.push_back({numbered("wall", index, 3), numbered("rn", index, 3)});
    }
    return renames;
}

std::vector<TextureDef> bench_textures(bool renamed)
{
    std::vector<TextureDef> textures;
    for (int i = 0; i < bench_textures_per_map; ++i)
        textures.push_back({numbered("wall", i, 3), 16, 16});
    // Only names change, each at its old index, so both variants have the same texture count and
    // sizes.
    if (renamed) {
        for (int r = 0; r < bench_renames_per_map; ++r)
            textures[size_t(renamed_index(r))].name = numbered("rn", renamed_index(r), 3);
    }
    return textures;
}

std::vector<ArchivePlan> bench_plans(int64_t map_len)
{
    const Layout layout = big_layout(map_len);
    return {plan_archive("big", big_maps, 1, layout, map_len),
            plan_archive("small", big_maps, small_divisor, layout, map_len),
            plan_archive("m200", few_maps, 1, layout, map_len)};
}

std::string bench_config(const ArchivePlan& plan)
{
    std::string text = "; benchmark: " + std::to_string(bench_renames_per_map) + " renames in each map\n";
    text += "[" + plan.pak() + "]\n";
    const std::vector<BenchRename> renames = bench_renames();
    for (const BenchMember& member : plan.members) {
        if (!member.is_map)
            continue;
        for (const BenchRename& rename : renames)
            text += member.name + " " + rename.from + " " + rename.to + "\n";
    }
    return text;
}

int64_t must_read_bytes(const ArchivePlan& plan)
{
    constexpr int64_t signature = 4;
    constexpr int64_t bsp_header = 124;
    constexpr int64_t count = 4;
    constexpr int64_t offsets = 4 * (bench_textures_per_map + 1);
    constexpr int64_t headers = 40 * bench_textures_per_map;
    // Fillers and tail count only through their directory entries, since their contents need not
    // be read.
    return 2 * signature + packheader_size + plan.dirlen + plan.maps * (bsp_header + count + offsets + headers);
}
