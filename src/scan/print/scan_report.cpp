#include "scan/print/scan_report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "scan/clash/name_generator.h"
#include "scan/model/scan_console.h"
#include "scan/plan/rename_plan.h"

namespace {

// How many maps of a row are named before the rest are only counted.
constexpr std::size_t maps_named = 3;

std::string quoted(const std::string& name)
{
    return "\"" + printable(name) + "\"";
}

// The maps of one row: the engine's texture by its role, a map by its label.
std::vector<std::string> row_maps(const ScanData& scan, const FindingRow& row, const std::string& name)
{
    std::vector<std::string> shown;
    if (row.engine)
        shown.push_back(engine_texture_role(name));
    for (const std::size_t i : row.maps)
        shown.push_back(map_label(scan.maps[i]));
    return shown;
}

// `items` joined by `between`, the first `shown` of them and "and N more".
std::string joined(const std::vector<std::string>& items, const char* between, std::size_t shown)
{
    const std::size_t named = std::min(items.size(), shown);
    std::string text;
    for (std::size_t i = 0; i < named; ++i)
        text += (i == 0 ? "" : between) + items[i];
    if (named < items.size())
        text += " and " + std::to_string(items.size() - named) + " more";
    return text;
}

// "a, b, c and 47 more": the first few of `items`, or every one.
std::string first_few(const std::vector<std::string>& items, bool every)
{
    return joined(items, ", ", every ? items.size() : maps_named);
}

struct Row {
    std::string label;
    std::vector<std::string> maps;
};

// The rows of one clashing name: one per size, split by picture where a
// size holds more than one. `prefix` names the frame of an animation.
void add_rows(const ScanData& scan, const FindingFrame& frame, const std::string& prefix, std::vector<Row>& rows)
{
    for (const FindingRow& row : frame.rows) {
        const std::string size_label = row.size_known ? size_text(row.width, row.height) : "?";
        // A plain name's only size stands in its title; a frame's in its rows.
        std::string label = prefix;
        if (frame.by_size || !prefix.empty())
            label += (label.empty() ? "" : " ") + size_label;
        if (row.picture > 0)
            label.append(label.empty() ? "" : " ").append("picture " + std::to_string(row.picture));
        else if (row.unread)
            label.append(label.empty() ? "" : " ").append("picture unread");
        rows.push_back({label, row_maps(scan, row, frame.name)});
    }
}

// The sizes of a frame: its rows split a size by picture, so each size counts once.
std::size_t size_count(const FindingFrame& frame)
{
    std::set<std::tuple<bool, uint32_t, uint32_t>> sizes;
    for (const FindingRow& row : frame.rows)
        sizes.insert({row.size_known, row.width, row.height});
    return sizes.size();
}

std::string entry_title(const FindingEntry& entry)
{
    std::string names;
    for (const FindingFrame& frame : entry.frames)
        names += (names.empty() ? "" : " ") + quoted(frame.name);
    if (entry.animation)
        return names + ": frames of one animation";
    const FindingFrame& frame = entry.frames.front();
    if (frame.by_size)
        return names + ": " + std::to_string(size_count(frame)) + " sizes";
    const FindingRow& row = frame.rows.front();
    const auto pictures =
        std::count_if(frame.rows.begin(), frame.rows.end(), [](const FindingRow& r) { return r.picture > 0; });
    return names + " at " + size_text(row.width, row.height) + ": " + std::to_string(pictures) + " pictures";
}

void say_entry(const ScanData& scan, const FindingEntry& entry, bool every_map)
{
    std::vector<Row> rows;
    for (const FindingFrame& frame : entry.frames)
        add_rows(scan, frame, entry.animation ? printable(frame.name) : "", rows);
    std::size_t width = 0;
    for (const Row& row : rows)
        width = std::max(width, row.label.size());
    std::string text = entry_title(entry) + "\n";
    for (const Row& row : rows) {
        std::string label = row.label;
        label.resize(width, ' ');
        if (every_map || row.maps.size() == 1) {
            for (const std::string& map : row.maps)
                text.append("  ").append(label).append("  ").append(map).append("\n");
            continue;
        }
        text +=
            "  " + label + "  " + count_text(row.maps.size(), "map", "maps") + ": " + first_few(row.maps, false) + "\n";
    }
    scan_say("%s\n", text.c_str());
}

// How many groups of wrong-picture names get a line of their own, and how
// many names each line shows, before the rest are only counted.
constexpr std::size_t groups_shown = 12;
// Up to this many wrong-picture entries are shown in full: a few fit the
// screen with their maps, and say more than their groups would.
constexpr std::size_t pictures_in_full = 5;
constexpr std::size_t names_shown = 5;

// How many places of one side, and how many sides, a group's line names
// before the rest are only counted: a scan of many folders would make the
// line run to thousands of characters.
constexpr std::size_t places_shown = 3;
constexpr std::size_t sides_shown = 3;

// Where a map lies for the reader: its archive, or a loose map's folder.
std::string place_of(const ScannedMap& map)
{
    if (!map.member.empty())
        return shown_path(map.file);
    const std::size_t slash = map.file.find_last_of("/\\");
    return slash == std::string::npos ? "." : shown_path(map.file.substr(0, slash));
}

// What disagrees in one entry: for each of its variants (a side) the places
// of its maps, sorted; one place holding two pictures shows on both sides.
// It groups the entries, so it holds every place.
using Sides = std::set<std::vector<std::string>>;

Sides places_of(const ScanData& scan, const FindingEntry& entry)
{
    Sides sides;
    for (const FindingVariant& variant : entry.variants) {
        std::vector<std::string> places;
        if (variant.engine)
            places.emplace_back("the engine");
        std::set<std::string> seen;
        for (const std::size_t map : variant.maps) {
            std::string place = place_of(scan.maps[map]);
            if (seen.insert(place).second)
                places.push_back(std::move(place));
        }
        std::sort(places.begin(), places.end());
        sides.insert(std::move(places));
    }
    return sides;
}

// A group's places as the reader sees them, "id1/pak0.pak | copper/maps",
// the first few of each side and the first few sides. Every picture among
// the maps of the same places: "inside" them.
std::string shown_places(const Sides& sides)
{
    std::vector<std::string> shown;
    for (const std::vector<std::string>& side : sides)
        shown.push_back(joined(side, " + ", places_shown));
    if (shown.size() == 1)
        return "inside " + shown.front();
    return joined(shown, " | ", sides_shown);
}

// The wrong-picture names grouped by where their pictures disagree, a line
// per group with its count and first names, the largest groups first.
void say_picture_groups(const ScanData& scan, const Findings& found)
{
    std::map<Sides, std::vector<std::string>> by_places;
    for (const FindingEntry& entry : found.entries) {
        if (entry.consequence != Consequence::picture)
            continue;
        std::vector<std::string>& names = by_places[places_of(scan, entry)];
        for (const FindingFrame& frame : entry.frames)
            names.push_back(quoted(frame.name));
    }
    std::vector<const std::pair<const Sides, std::vector<std::string>>*> groups;
    for (const auto& group : by_places)
        groups.push_back(&group);
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto* a, const auto* b) { return a->second.size() > b->second.size(); });
    std::string text = "By where the pictures differ (mipscan -v shows each name with its maps):\n";
    std::size_t rest = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::vector<std::string>& names = groups[g]->second;
        if (g >= groups_shown) {
            rest += names.size();
            continue;
        }
        text += "  " + shown_places(groups[g]->first) + ": " + count_text(names.size(), "name", "names") + ": " +
                joined(names, ", ", names_shown) + "\n";
    }
    if (rest > 0)
        text += "  " + count_text(rest, "name", "names") + " more, in " +
                count_text(groups.size() - groups_shown, "other group", "other groups") + "\n";
    scan_say("%s\n", text.c_str());
}

// "8 more frames of their animations": frames of one size that only go with
// an animation that stops the engine.
std::string frames_along_text(std::size_t along)
{
    return along == 1 ? "1 more frame of its animation" : std::to_string(along) + " more frames of their animations";
}

// "8", or "8 (in 6 entries, ...)" where an animation's frames make the
// names more than the entries; `along`: the frames of one size of the
// animations that stop the engine, which are not among the names.
std::string names_count(std::size_t names, std::size_t entries, std::size_t along = 0)
{
    std::string notes;
    if (names + along != entries)
        notes = "in " + count_text(entries, "entry", "entries") + ", the frames of an animation together";
    if (along > 0)
        notes += (notes.empty() ? "" : ", with ") + frames_along_text(along);
    return notes.empty() ? std::to_string(names) : std::to_string(names) + " (" + notes + ")";
}

// Every entry of one consequence in full, in name order.
void say_entries(const ScanData& scan, const Findings& found, Consequence consequence, bool every_map)
{
    for (const FindingEntry& entry : found.entries) {
        if (entry.consequence == consequence)
            say_entry(scan, entry, every_map);
    }
}

// The tool textures with other pictures, in one line: the engine never draws them.
void say_harmless(const Findings& found, bool every_name)
{
    std::vector<std::string> names;
    for (const FindingEntry& entry : found.entries) {
        if (entry.consequence == Consequence::harmless)
            names.push_back(quoted(entry.frames.front().name));
    }
    scan_say("Harmless: %s with other pictures, never drawn (%s)\n\n",
             count_text(found.names.harmless, "tool texture", "tool textures").c_str(),
             joined(names, ", ", every_name ? names.size() : names_shown).c_str());
}

}  // namespace

void list_maps(const ScanData& scan, std::size_t first, std::size_t last)
{
    for (std::size_t i = first; i < last; ++i) {
        const ScannedMap& map = scan.maps[i];
        std::string text = map_label(map) + ": " + count_text(map.textures.size(), "texture", "textures");
        text += map.source == MapSource::bsp2 ? " (a BSP2 map)\n" : "\n";
        for (uint32_t k : map.textures) {
            const TextureKind& kind = scan.catalog.kind(k);
            char row[128];
            std::snprintf(row, sizeof row, "  %-16s %s\n", printable(scan.catalog.name(kind.name).str()).c_str(),
                          size_text(kind.width, kind.height).c_str());
            text += row;
        }
        scan_say("%s\n", text.c_str());
    }
}

void report_clashes(const ScanData& scan, const Findings& found, bool every_map)
{
    const ClashCounts& counts = found.counts;
    if (counts.stopping > 0) {
        scan_say("Names that stop GL engines with \"cache mismatch\" (more than one size): %s\n\n",
                 names_count(found.names.stopping, counts.stopping, found.frames_along).c_str());
        say_entries(scan, found, Consequence::stopping, every_map);
    }
    if (counts.pictures > 0) {
        const bool grouped = !every_map && counts.pictures > pictures_in_full;
        scan_say("Names shown with the wrong picture (one size, other pixels): %s\n%s",
                 names_count(found.names.pictures, counts.pictures).c_str(), grouped ? "" : "\n");
        if (grouped)
            say_picture_groups(scan, found);
        else
            say_entries(scan, found, Consequence::picture, every_map);
    }
    if (counts.harmless > 0)
        say_harmless(found, every_map);
}

void report_left_uses(const ScanData& scan, const Findings& found)
{
    for (const LeftUse& use : found.left)
        scan_warning("%s\n", left_text(map_label(scan.maps[use.map]), use.name, use.why).c_str());
}

void report_lost_replacements(const ScanData& scan, const Findings& found, bool every_map, const std::string& command)
{
    if (!every_map && !command.empty()) {
        // By the game folder that takes the copies, in the order met.
        std::vector<std::pair<std::string, std::size_t>> folders;
        for (const LostReplacement& lost : found.lost) {
            const std::string folder = folder_path_of(scan, scan.maps[lost.maps.front()]);
            const std::string shown = folder.empty() ? "." : shown_path(folder);
            const auto it =
                std::find_if(folders.begin(), folders.end(), [&](const auto& entry) { return entry.first == shown; });
            if (it == folders.end())
                folders.emplace_back(shown, 1);
            else
                ++it->second;
        }
        for (const auto& [folder, count] : folders)
            scan_warning(
                "%s: the renames leave %s behind (-v lists them);\n"
                "after mipshift, this copies them under their new names:\n"
                "  %s\n",
                folder.c_str(), count_text(count, "replacement texture", "replacement textures").c_str(),
                command.c_str());
        return;
    }
    for (const LostReplacement& lost : found.lost) {
        std::vector<std::string> maps;
        for (const std::size_t map : lost.maps)
            maps.push_back(map_label(scan.maps[map]));
        const std::string where =
            maps.size() == 1 ? maps.front()
                             : count_text(maps.size(), "map", "maps") + " (" + first_few(maps, every_map) + ")";
        scan_warning("%s: %s\n", where.c_str(), lost_text(lost.oldname, lost.newname, lost.copy).c_str());
    }
}

void report_archive_renames(const std::vector<std::string>& archives, bool every_archive)
{
    if (archives.empty())
        return;
    std::vector<std::string> shown;
    for (const std::string& archive : archives)
        shown.push_back(shown_path(archive));
    scan_say(
        "Note: the fix renames textures inside %s: %s. Other players keep their own copies of an archive and "
        "servers may check its contents, so name the game's archives first (mipscan id1 mymaps): the maps named "
        "after them then take the new names. A clash between two maps of one archive can only be fixed inside "
        "it.\n\n",
        shown.size() == 1 ? "the archive" : "the archives", first_few(shown, every_archive).c_str());
}

std::string damaged_text(const ScanTotals& totals)
{
    std::string damaged;
    if (totals.damaged_maps > 0)
        damaged = count_text(std::size_t(totals.damaged_maps), "damaged map", "damaged maps");
    if (totals.damaged_archives > 0)
        damaged += (damaged.empty() ? "" : " and ") +
                   count_text(std::size_t(totals.damaged_archives), "damaged archive", "damaged archives");
    return damaged;
}

ScanTotals scan_totals(const ScanData& scan, int files, int errors)
{
    ScanTotals totals{files, errors, scan.maps_left_out};
    for (const DamagedFile& file : scan.damaged)
        ++(file.archive ? totals.damaged_archives : totals.damaged_maps);
    return totals;
}

void report_totals(const ScanTotals& totals, const Findings& found)
{
    const std::size_t maps = found.maps;
    const std::size_t textures = found.textures;
    scan_say("Scanned %s: %s, %s\n", count_text(std::size_t(totals.files), "file", "files").c_str(),
             count_text(maps, "map", "maps").c_str(), count_text(textures, "texture", "textures").c_str());
    if (totals.left_out > 0)
        scan_say("Left out: %s of another game (see the warnings)\n",
                 count_text(std::size_t(totals.left_out), "map", "maps").c_str());
    if (totals.damaged() > 0)
        scan_say("Left out: %s (see the warnings)\n", damaged_text(totals).c_str());
    const ClashCounts& counts = found.counts;
    if (counts.stopping > 0)
        scan_say("Texture names that stop GL engines: %zu%s\n", found.names.stopping,
                 found.frames_along == 0 ? "" : (" (and " + frames_along_text(found.frames_along) + ")").c_str());
    if (counts.pictures > 0)
        scan_say("Texture names shown with the wrong picture: %zu\n", found.names.pictures);
    if (totals.errors > 0) {
        scan_say("Incomplete: %s (see above); what could not be read was not compared. Fix %s and scan again\n",
                 count_text(std::size_t(totals.errors), "error", "errors").c_str(), totals.errors == 1 ? "it" : "them");
        return;
    }
    const char* const among = totals.damaged() > 0 ? " among the maps read" : "";
    if (counts.harmful() == 0 && counts.harmless > 0)
        scan_say("No clashing texture names that matter%s\n", among);
    else if (counts.harmful() == 0)
        scan_say("No clashing texture names%s\n", among);
}
