/*
 * Folds a finished rename plan into the findings that a scan produced, so that their readers need
 * not search the plan. add_plan first sets the parts that concern the whole plan; for a summary it
 * ends there. Otherwise it builds one PlanIndex and asks fate_of about each map of the entries
 * that are not harmless. The index points into the plan, which must stay unchanged during the
 * call, and map numbers in plan and findings must come from the same scan.
 */
#include "scan/plan/plan_findings.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// With a plan: per scanned map, its renames (by the plan's map) and what was left.
struct PlanIndex {
    std::map<std::size_t, const MapPlan*> plans;
    std::map<std::pair<const MapPlan*, std::string>, std::vector<const PlannedRename*>> renames;  // by old name
    std::map<std::pair<std::size_t, std::string>, LeftReason> left;
};

PlanIndex index_plan(const RenamePlan& plan)
{
    PlanIndex index;
    for (const MapPlan& map : plan.maps) {
        for (const std::size_t i : map.maps)
            index.plans[i] = &map;
        for (const PlannedRename& rename : map.renames)
            index.renames[{&map, rename.oldname}].push_back(&rename);
    }
    // emplace keeps the first reason if the plan lists the same map and name twice.
    for (const LeftUse& use : plan.left)
        index.left.emplace(std::make_pair(use.map, use.name), use.why);
    return index;
}

// A rename outweighs a use left behind: the left names are searched only when no frame of the
// entry is renamed in this map. Names are matched exactly, case included. With neither, the
// default fate is returned.
MapFate fate_of(const FindingEntry& entry, std::size_t map, const PlanIndex& index)
{
    MapFate fate;
    const auto plan = index.plans.find(map);
    if (plan != index.plans.end()) {
        for (const FindingFrame& frame : entry.frames) {
            const auto renamed = index.renames.find({plan->second, frame.name});
            if (renamed == index.renames.end())
                continue;
            // Copies of all renames go into one flat list, so a copy's position does not tell
            // which new name it belongs to.
            for (const PlannedRename* rename : renamed->second) {
                fate.new_names.push_back(rename->newname);
                fate.copies.insert(fate.copies.end(), rename->copies.begin(), rename->copies.end());
            }
        }
    }
    if (!fate.new_names.empty()) {
        fate.kind = MapFate::renamed;
        return fate;
    }
    for (const FindingFrame& frame : entry.frames) {
        const auto left = index.left.find({map, frame.name});
        if (left != index.left.end()) {
            fate.kind = MapFate::left;
            fate.why = left->second;
            return fate;
        }
    }
    return fate;
}

// The replacement textures that the plan's renames leave behind, each once
// with every map renamed, in scan order.
std::vector<LostReplacement> lost_replacements(const RenamePlan& plan)
{
    std::vector<LostReplacement> lost;
    std::map<std::pair<std::string, std::string>, std::size_t> index;  // by the file's place and the copy
    for (const MapPlan& map : plan.maps) {
        for (const PlannedRename& rename : map.renames) {
            for (const ReplacementCopy& copy : rename.copies) {
                // The '\0' keeps file and member apart: without it "ab" with "c" and "a" with "bc"
                // would share a key. lost.size() is the position the entry takes if it is pushed
                // right away.
                const auto [it, added] =
                    index.emplace(std::make_pair(copy.file + '\0' + copy.member, copy.copy), lost.size());
                if (added)
                    lost.push_back({rename.oldname, rename.newname, copy, {}});
                std::vector<std::size_t>& maps = lost[it->second].maps;
                maps.insert(maps.end(), map.maps.begin(), map.maps.end());
            }
        }
    }
    // Sorting comes first because unique removes only neighbouring duplicates.
    for (LostReplacement& one : lost) {
        std::sort(one.maps.begin(), one.maps.end());
        one.maps.erase(std::unique(one.maps.begin(), one.maps.end()), one.maps.end());
    }
    return lost;
}

}  // namespace

void add_plan(Findings& found, const RenamePlan& plan, PlanDetail detail)
{
    found.planned = true;
    found.left = plan.left;
    found.archives.clear();
    for (std::size_t i = 0; i < plan.maps.size(); ++i) {
        const MapPlan& map = plan.maps[i];
        // Only the previous map is compared, so maps of one archive must stand together in the
        // plan for it to be listed once. Loose maps have no member and are passed over.
        if (!map.member.empty() && (i == 0 || plan.maps[i - 1].file != map.file))
            found.archives.push_back(map.file);
    }
    found.lost = lost_replacements(plan);
    if (detail == PlanDetail::summary)
        return;
    const PlanIndex index = index_plan(plan);
    for (FindingEntry& entry : found.entries) {
        // A harmless clash is never planned.
        if (entry.consequence == Consequence::harmless)
            continue;
        for (FindingVariant& variant : entry.variants) {
            // Fates run parallel to variant.maps: the fate at position 2 belongs to the map at
            // position 2. Clearing keeps that true when a plan is added again.
            variant.fates.clear();
            for (const std::size_t map : variant.maps)
                variant.fates.push_back(fate_of(entry, map, index));
        }
    }
}
