/*
 * Turns the findings of a scan into one indented JSON text. findings_json builds the value from
 * the inside out: frame_json and map_json feed entry_json, which adds the planned fates of the
 * maps, and the finished arrays go into a single object that is serialised at the end. The helpers
 * keep no state and return their part by value. Maps are referred to by their position in
 * scan.maps, so the scan and the findings passed in must belong together. The ordered JSON type
 * keeps keys in the order they are inserted.
 */
#include "scan/scan_json.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

const char* consequence_word(Consequence consequence)
{
    switch (consequence) {
    case Consequence::stopping:
        return "stopping";
    case Consequence::picture:
        return "picture";
    case Consequence::harmless:
        return "harmless";
    }
    // Reached only by a value outside the three cases. The switch has no default, so a compiler
    // can warn when an enumerator is added.
    return "";
}

// A 64-bit hash as 16 hex digits: a number that large loses digits in
// JavaScript and in many JSON readers.
std::string hash_text(uint64_t hash)
{
    // Sixteen digits and the closing NUL. Leading zeros are kept, so 255 becomes 00000000000000ff
    // and every hash has the same length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

json map_json(const ScanData& scan, std::size_t index)
{
    const ScannedMap& map = scan.maps[index];
    json shown = {{"label", map_label(map)}, {"file", shown_path(map.file)}};
    // The key is left out for a loose map, so a script can tell an archive's map by its presence.
    if (!map.member.empty())
        shown["member"] = printable(map.member);
    return shown;
}

// One frame of a variant: its size and picture; null where the maps lack it.
json frame_json(const FindingEntry& entry, const FindingVariant& variant, std::size_t f)
{
    // The null still takes the frame's place in the array, so position f in "frames" matches
    // position f in "names".
    if (variant.rows[f] < 0)
        return nullptr;
    const FindingRow& row = entry.frames[f].rows[std::size_t(variant.rows[f])];
    json frame = {{"name", printable(entry.frames[f].name)}};
    if (row.size_known) {
        frame["width"] = row.width;
        frame["height"] = row.height;
    } else {
        frame["width"] = nullptr;
        frame["height"] = nullptr;
    }
    json picture = nullptr;
    // pictures may be shorter than the frame list, so the length is tested before the element is
    // read. A missing or unknown picture stays null.
    if (f < variant.pictures.size() && variant.pictures[f].known)
        picture = hash_text(variant.pictures[f].hash);
    frame["picture"] = picture;
    return frame;
}

// A replacement texture's file and the copy that keeps it.
json copy_json(const ReplacementCopy& copy)
{
    json file = {{"file", shown_path(copy.file)}};
    if (!copy.member.empty())
        file["member"] = printable(copy.member);
    file["copy"] = shown_path(copy.copy);
    return file;
}

// The "action" word tells a reader which keys follow: new names and replacement copies for
// "renamed", a reason for "left", nothing more for "keeps".
json fate_json(const MapFate& fate)
{
    switch (fate.kind) {
    case MapFate::keeps:
        return {{"action", "keeps"}};
    case MapFate::renamed: {
        json names = json::array();
        for (const std::string& name : fate.new_names)
            names.push_back(printable(name));
        json copies = json::array();
        for (const ReplacementCopy& copy : fate.copies)
            copies.push_back(copy_json(copy));
        return {{"action", "renamed"}, {"new_names", names}, {"replacements", copies}};
    }
    case MapFate::left:
        return {{"action", "left"}, {"why", left_reason_text(fate.why)}};
    }
    return nullptr;
}

json entry_json(const ScanData& scan, const FindingEntry& entry)
{
    json names = json::array();
    for (const FindingFrame& frame : entry.frames)
        names.push_back(printable(frame.name));
    json variants = json::array();
    for (const FindingVariant& variant : entry.variants) {
        json frames = json::array();
        for (std::size_t f = 0; f < entry.frames.size(); ++f)
            frames.push_back(frame_json(entry, variant, f));
        json maps = json::array();
        for (std::size_t m = 0; m < variant.maps.size(); ++m) {
            json map = map_json(scan, variant.maps[m]);
            // fates can hold fewer items than maps; a map without one gets no "plan" key.
            if (m < variant.fates.size())
                map["plan"] = fate_json(variant.fates[m]);
            maps.push_back(std::move(map));
        }
        json shown = {{"frames", frames}, {"maps", maps}};
        // The role is looked up by the first frame's name, so an entry must have at least one
        // frame here.
        if (variant.engine)
            shown["engine"] = engine_texture_role(entry.frames.front().name);
        variants.push_back(std::move(shown));
    }
    return {{"names", names},
            {"animation", entry.animation},
            {"consequence", consequence_word(entry.consequence)},
            {"variants", variants}};
}

// The keys are the words consequence_word gives, so a script can use an entry's consequence to
// find its count.
json counts_json(const ClashCounts& counts)
{
    return {{"stopping", counts.stopping}, {"picture", counts.pictures}, {"harmless", counts.harmless}};
}

}  // namespace

std::string findings_json(const ScanData& scan, const Findings& found, const ScanTotals& totals, int status,
                          const std::string& config)
{
    json entries = json::array();
    for (const FindingEntry& entry : found.entries)
        entries.push_back(entry_json(scan, entry));
    json warnings = json::array();
    for (const LeftUse& use : found.left) {
        const std::string map = map_label(scan.maps[use.map]);
        warnings.push_back({{"map", map},
                            {"name", printable(use.name)},
                            {"why", left_reason_text(use.why)},
                            {"text", left_text(map, use.name, use.why)}});
    }
    json lost = json::array();
    for (const LostReplacement& one : found.lost) {
        json maps = json::array();
        for (const std::size_t map : one.maps)
            maps.push_back(map_label(scan.maps[map]));
        json warning = {{"maps", maps}, {"old_name", printable(one.oldname)}, {"new_name", printable(one.newname)}};
        // Merges the file, member and copy keys into the warning itself. None of them equals a key
        // set before, so nothing is overwritten.
        warning.update(copy_json(one.copy));
        warning["text"] = lost_text(one.oldname, one.newname, one.copy);
        lost.push_back(std::move(warning));
    }
    json archives = json::array();
    for (const std::string& archive : found.archives)
        archives.push_back(shown_path(archive));
    json damaged = json::array();
    for (const DamagedFile& file : scan.damaged)
        damaged.push_back({{"label", file.label}, {"archive", file.archive}, {"why", file.why}});
    // The first match wins. Status 2 outranks clashes, because a run with errors may not have
    // compared everything. Without harmful clashes, status 1 reads "damaged" and status 0 "clean".
    const char* outcome = status == 2                  ? "incomplete"
                          : found.counts.harmful() > 0 ? "clashes"
                          : status == 1                ? "damaged"
                                                       : "clean";
    // In the configuration field both branches are made json values, since nullptr and a string
    // have no common type for the ?: operator.
    json document = {
        {"format", "mipscan findings"},
        {"version", json_format_version},
        {"result", {{"outcome", outcome}, {"exit_status", status}}},
        {"totals",
         {{"files", totals.files},
          {"maps", found.maps},
          {"textures", found.textures},
          {"errors", totals.errors},
          {"left_out", totals.left_out},
          {"damaged", totals.damaged()},
          {"frames_along", found.frames_along},
          {"names", counts_json(found.names)},
          {"entries", counts_json(found.counts)}}},
        {"entries", entries},
        {"plan",
         {{"planned", found.planned},
          {"configuration", config.empty() ? json(nullptr) : json(shown_path(config))},
          {"archives_renamed_inside", archives}}},
        {"warnings", warnings},
        {"damaged", damaged},
        {"replacements_left_behind", lost},
    };
    // Names are shown as the text report shows them, so every string is
    // valid UTF-8; a byte that is not still must not end the run.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}
