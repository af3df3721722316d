#include "scaling_layout.h"

#include <cstdio>

namespace {

constexpr int wide_members = 100000;
constexpr int chain_renames = 100000;
constexpr int tenth = 10;
constexpr int packheader_size = 12;
constexpr int packfile_size = 64;

std::string wide_member_name(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "maps/w%06d.bsp", index);
    return name;
}

// Lists every `every`-th member of the plan, with one rename each.
std::string wide_config(const ArchivePlan& plan, int every)
{
    std::string text = "[" + plan.pak() + "]\n";
    for (size_t i = 0; i < plan.members.size(); i += size_t(every))
        text += plan.members[i].name + " wall001 rn001\n";
    return text;
}

// Texture `texture` of the benchmark's map after `step` renames: wall005,
// then c005001, c005002, ... Each name is as long as the first, so that
// every rename keeps within the old name.
std::string chain_name(int texture, int step)
{
    char name[16];
    std::snprintf(name, sizeof name, step == 0 ? "wall%03d" : "c%03d%03d", texture, step);
    return name;
}

// `renames` renames in one map: the textures in turn, each renamed to a new
// name and later on again, so that every line finds its texture.
std::string chain_config(int renames)
{
    std::string text = "[" + std::string(chain_map_name()) + "]\n";
    for (int k = 0; k < renames; ++k) {
        const int texture = k % bench_textures_per_map;
        const int step = k / bench_textures_per_map;
        text += std::string(chain_map_name()) + " " + chain_name(texture, step) + " " + chain_name(texture, step + 1) +
                "\n";
    }
    return text;
}

}  // namespace

ArchivePlan wide_plan(int64_t map_len)
{
    ArchivePlan plan;
    plan.stem = "wide";
    plan.maps = wide_members;
    int64_t pos = packheader_size;
    for (int i = 0; i < wide_members; ++i) {
        plan.members.push_back({wide_member_name(i), pos, map_len, true});
        pos += map_len;
    }
    plan.dirofs = pos;
    plan.dirlen = int64_t(wide_members) * packfile_size;
    plan.size = plan.dirofs + plan.dirlen;
    return plan;
}

bytes wide_map()
{
    return make_bsp({{"wall000", 8, 8}, {"wall001", 8, 8}, {"wall002", 8, 8}, {"wall003", 8, 8}}).data;
}

const char* chain_map_name()
{
    return "chain.bsp";
}

std::vector<ScalingConfig> scaling_configs(const ArchivePlan& wide)
{
    return {{"wide10k.ini", wide_config(wide, tenth)},
            {"wide100k.ini", wide_config(wide, 1)},
            {"chain10k.ini", chain_config(chain_renames / tenth)},
            {"chain100k.ini", chain_config(chain_renames)}};
}

std::vector<ScalingInput> scaling_inputs()
{
    return {{"listed members of a 100,000-member archive", "wide10k.ini", "wide100k.ini", wide_members / tenth,
             wide_members},
            {"renames in one map", "chain10k.ini", "chain100k.ini", chain_renames / tenth, chain_renames}};
}
