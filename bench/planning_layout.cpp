/*
 * Builds the planning archives in memory, two maps each with the same texture names; the pak name
 * derives from the same two fields as the contents.
 */
#include "planning_layout.h"

#include <cstdio>

std::string PlanningInput::pak() const
{
    // {2000, true} gives clash2000.pak, so each of the four inputs has its own file.
    return std::string(clashing ? "clash" : "plain") + std::to_string(names) + ".pak";
}

std::vector<PlanningInput> planning_inputs()
{
    return {{2000, false}, {2000, true}, {8000, false}, {8000, true}};
}

bytes planning_archive(const PlanningInput& input)
{
    std::vector<PakMember> members;
    for (int map = 0; map < 2; ++map) {
        std::vector<TextureDef> textures;
        for (int i = 0; i < input.names; ++i) {
            // Numbered names, as a texture set's are: every new name must
            // step over the names in use.
            char name[16];
            std::snprintf(name, sizeof name, "tex%05i", i);
            // Only the second map of a clashing input differs: tex00000 is 16x16 in plan0 and
            // 32x16 in plan1.
            const uint32_t width = input.clashing && map == 1 ? 32 : 16;
            textures.push_back({name, width, 16});
        }
        members.push_back({"maps/plan" + std::to_string(map) + ".bsp", make_bsp(textures).data});
    }
    return make_pak(members).data;
}
