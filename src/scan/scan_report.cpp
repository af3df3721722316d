/*
 * Prints the scanner's text report: the texture list, the clashes, the note on archives and the
 * totals. entries_of first groups the clashes into entries, joining the frames of one animation,
 * and both the counts and the printed blocks are made from that grouping, so they agree. Entries
 * point into the caller's clash vector, which must stay alive and unchanged while they are used.
 * For printing, say_entry flattens an entry into labelled rows and aligns them. Clashes refer to
 * images by position, so the two vectors must come from the same scan.
 */
#include "scan/scan_report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "scan/name_generator.h"
#include "scan/scan_console.h"

namespace {

// How many maps of a row are named before the rest are only counted.
constexpr std::size_t maps_named = 3;

using Entry = ClashEntry;

std::string quoted(const std::string& name)
{
    return "\"" + printable(name) + "\"";
}

// The maps of one row: an engine texture by its role, a map by its label.
std::vector<std::string> row_maps(const std::vector<ScanImage>& images, const std::vector<std::size_t>& members,
                                  const std::string& name)
{
    std::vector<std::string> shown;
    for (std::size_t i : members) {
        // An engine texture has no map file to show, so its role stands in the map's place.
        if (images[i].source == ImageSource::engine)
            shown.push_back(engine_texture_role(name));
        else
            shown.push_back(image_label(images[i]));
    }
    return shown;
}

// "a, b, c and 47 more": the first few of `items`, or every one.
std::string first_few(const std::vector<std::string>& items, bool every)
{
    // With three items or fewer nothing is cut and the tail is missing; four items read "a, b, c
    // and 1 more".
    const std::size_t named = every ? items.size() : std::min(items.size(), maps_named);
    std::string text;
    for (std::size_t i = 0; i < named; ++i)
        text += (i == 0 ? "" : ", ") + items[i];
    if (named < items.size())
        text += " and " + std::to_string(items.size() - named) + " more";
    return text;
}

struct Row {
    std::string label;
    std::vector<std::string> maps;
};

// The rows of one clashing name: one per size, split by picture where a
// size holds more than one. `prefix` names the frame of an animation.
void add_rows(const std::vector<ScanImage>& images, const Clash& clash, const std::string& prefix,
              std::vector<Row>& rows)
{
    // Example: a plain name with two pictures at its only size gives the labels "picture 1" and
    // "picture 2". With the prefix "+0lamp" and size 64x64 they become "+0lamp 64x64 picture 1"
    // and "+0lamp 64x64 picture 2".
    const bool sized = clash.by_size();
    for (const SizeGroup& size : clash.sizes) {
        // The engine's console background, when the game's gfx/conback.lmp was not read.
        const std::string size_label = size.known ? size_text(size.width, size.height) : "?";
        // A plain name's only size stands in its title; a frame's in its rows.
        std::string label = prefix;
        if (sized || !prefix.empty())
            label += (label.empty() ? "" : " ") + size_label;
        // Without a split by picture, one row stands for the whole size and lists all its images.
        if (size.pictures.empty()) {
            rows.push_back({label, row_maps(images, size.images, clash.name)});
            continue;
        }
        for (std::size_t p = 0; p < size.pictures.size(); ++p) {
            const std::string picture = "picture " + std::to_string(p + 1);
            // Appends to a copy, because label is used again for the next picture of this size.
            rows.push_back({std::string(label).append(label.empty() ? "" : " ").append(picture),
                            row_maps(images, size.pictures[p].images, clash.name)});
        }
    }
}

// Gives one of three forms: "+0lamp" "+1lamp": frames of one animation; "wall": 2 sizes; or "wall"
// at 64x64: 2 pictures. The last form reads the first size only, which is enough because a clash
// by size has already returned.
std::string entry_title(const Entry& entry)
{
    std::string names;
    for (const Clash* frame : entry.frames)
        names += (names.empty() ? "" : " ") + quoted(frame->name);
    if (entry.animation)
        return names + ": frames of one animation";
    const Clash& clash = *entry.frames.front();
    if (clash.by_size())
        return names + ": " + std::to_string(clash.sizes.size()) + " sizes";
    const SizeGroup& size = clash.sizes.front();
    return names + " at " + size_text(size.width, size.height) + ": " + std::to_string(size.pictures.size()) +
           " pictures";
}

void say_entry(const std::vector<ScanImage>& images, const Entry& entry, bool every_map)
{
    std::vector<Row> rows;
    for (const Clash* frame : entry.frames)
        add_rows(images, *frame, entry.animation ? printable(frame->name) : "", rows);
    // All rows are collected before any is written, since the widest label sets the column. With
    // the labels 64x64 and 128x128 the width is 7, and the shorter one gets two spaces.
    std::size_t width = 0;
    for (const Row& row : rows)
        width = std::max(width, row.label.size());
    std::string text = entry_title(entry) + "\n";
    for (const Row& row : rows) {
        std::string label = row.label;
        label.resize(width, ' ');
        // With every_map the label is repeated on each map's line, so a line can be read or
        // searched for alone. A row with a single map takes this form in both modes, as a count
        // would add nothing.
        if (every_map || row.maps.size() == 1) {
            for (const std::string& map : row.maps)
                text.append("  ").append(label).append("  ").append(map).append("\n");
            continue;
        }
        text +=
            "  " + label + "  " + count_text(row.maps.size(), "map", "maps") + ": " + first_few(row.maps, false) + "\n";
    }
    // The text goes in as an argument, not as the format, because a texture or file name may hold
    // a percent sign. The extra newline leaves a blank line between entries.
    scan_say("%s\n", text.c_str());
}

}  // namespace

// One frame with several sizes makes the whole animation stopping. Otherwise the first frame's
// name decides between harmless and picture, so frames must not be empty; entries_of gives each
// entry at least one.
Consequence ClashEntry::consequence() const
{
    const bool by_size = std::any_of(frames.begin(), frames.end(), [](const Clash* c) { return c->by_size(); });
    if (by_size)
        return Consequence::stopping;
    return is_tool_texture(frames.front()->name) ? Consequence::harmless : Consequence::picture;
}

std::vector<ClashEntry> entries_of(const std::vector<Clash>& clashes)
{
    std::vector<ClashEntry> entries;
    // Maps an animation's base name to its place in entries. An index is stored because a pointer
    // would break when the vector grows.
    std::map<std::string, std::size_t> animations;
    for (const Clash& clash : clashes) {
        if (!is_animation_frame(clash.name)) {
            entries.push_back({{&clash}, false});
            continue;
        }
        // Dropping the first two characters gives +0lamp and +1lamp the same key, "lamp". For the
        // second frame emplace inserts nothing and returns the place of the first, so the
        // animation stays where its first clashing frame appeared.
        const auto [it, added] = animations.emplace(clash.name.substr(2), entries.size());
        if (added)
            entries.push_back({{}, true});
        // clash is a reference into the caller's vector, so this is the address of the element
        // itself and not of a loop copy.
        entries[it->second].frames.push_back(&clash);
    }
    return entries;
}

void list_images(const ScanData& scan, std::size_t first, std::size_t last)
{
    // The range excludes last, which must not exceed the number of images; an empty range prints
    // nothing.
    for (std::size_t i = first; i < last; ++i) {
        const ScanImage& image = scan.images[i];
        std::string text = image_label(image) + ": " + count_text(image.textures.size(), "texture", "textures");
        text += image.source == ImageSource::bsp2 ? " (a BSP2 map)\n" : "\n";
        for (uint32_t k : image.textures) {
            const TextureKind& kind = scan.catalog.kind(k);
            // Large enough for the worst row: 16 control bytes escape to 64 characters and the
            // largest size takes 21, so with spaces, newline and NUL 90 bytes are used. A cut row
            // would lose its newline.
            char row[128];
            std::snprintf(row, sizeof row, "  %-16s %s\n", printable(scan.catalog.name(kind.name).str()).c_str(),
                          size_text(kind.width, kind.height).c_str());
            text += row;
        }
        scan_say("%s\n", text.c_str());
    }
}

// Counts entries, not names: an animation with three clashing frames adds one.
ClashCounts count_clashes(const std::vector<Clash>& clashes)
{
    ClashCounts counts;
    for (const Entry& entry : entries_of(clashes)) {
        switch (entry.consequence()) {
        case Consequence::stopping:
            ++counts.stopping;
            break;
        case Consequence::picture:
            ++counts.pictures;
            break;
        case Consequence::harmless:
            ++counts.harmless;
            break;
        }
    }
    return counts;
}

void report_clashes(const std::vector<ScanImage>& images, const std::vector<Clash>& clashes, bool every_map)
{
    const std::vector<Entry> entries = entries_of(clashes);
    const ClashCounts counts = count_clashes(clashes);
    // Each consequence gets its own pass over the same entries, so the groups come in order of
    // gravity while entries keep their order inside a group. A group with no entries prints no
    // heading.
    if (counts.stopping > 0) {
        scan_say("Names that stop GL engines with \"cache mismatch\" (more than one size): %zu\n\n", counts.stopping);
        for (const Entry& entry : entries) {
            if (entry.consequence() == Consequence::stopping)
                say_entry(images, entry, every_map);
        }
    }
    if (counts.pictures > 0) {
        scan_say("Names shown with the wrong picture (one size, other pixels): %zu\n\n", counts.pictures);
        for (const Entry& entry : entries) {
            if (entry.consequence() == Consequence::picture)
                say_entry(images, entry, every_map);
        }
    }
    // Harmless entries get one line with their names and no rows, whatever every_map says.
    if (counts.harmless > 0) {
        std::string names;
        for (const Entry& entry : entries) {
            if (entry.consequence() == Consequence::harmless)
                names += (names.empty() ? "" : ", ") + quoted(entry.frames.front()->name);
        }
        scan_say("Harmless: %s with other pictures, never drawn (%s)\n\n",
                 count_text(counts.harmless, "tool texture", "tool textures").c_str(), names.c_str());
    }
}

void report_archive_renames(const RenamePlan& plan, bool every_archive)
{
    std::vector<std::string> archives;
    for (std::size_t i = 0; i < plan.maps.size(); ++i) {
        const MapPlan& map = plan.maps[i];
        // An archive is added at the first map of its run, so maps of one archive must stand next
        // to each other in the plan. For the files pak0, pak0, pak1 this gives two names. The test
        // for i == 0 keeps the look back inside the vector.
        if (!map.member.empty() && (i == 0 || plan.maps[i - 1].file != map.file))
            archives.push_back(shown_path(map.file));
    }
    if (archives.empty())
        return;
    scan_say(
        "Note: the fix renames textures inside %s: %s.\n"
        "Other players keep their own copies of an archive and servers may check its contents,\n"
        "so name the game's archives first (mipscan id1 mymaps): the maps named after them then\n"
        "take the new names. A clash between two maps of one archive can only be fixed inside it.\n\n",
        archives.size() == 1 ? "the archive" : "the archives", first_few(archives, every_archive).c_str());
}

void report_totals(const ScanTotals& totals, const std::vector<ScanImage>& images, const std::vector<Clash>& clashes)
{
    std::size_t maps = 0;
    std::size_t textures = 0;
    for (const ScanImage& image : images) {
        // The engine's own textures take part in the comparison but are no map the user gave, so
        // they stay out of both sums.
        if (image.source == ImageSource::engine)
            continue;
        ++maps;
        textures += image.textures.size();
    }
    scan_say("Scanned %s: %s, %s\n", count_text(std::size_t(totals.files), "file", "files").c_str(),
             count_text(maps, "map", "maps").c_str(), count_text(textures, "texture", "textures").c_str());
    if (totals.left_out > 0)
        scan_say("Left out: %s of another game (see the warnings)\n",
                 count_text(std::size_t(totals.left_out), "map", "maps").c_str());
    const ClashCounts counts = count_clashes(clashes);
    if (counts.stopping > 0)
        scan_say("Texture names that stop GL engines: %zu\n", counts.stopping);
    if (counts.pictures > 0)
        scan_say("Texture names shown with the wrong picture: %zu\n", counts.pictures);
    // Returns before the lines that report no clashes: files that could not be read might hold
    // some, so that claim would not be justified.
    if (totals.errors > 0) {
        scan_say("Incomplete: %s (see above); what could not be read was not compared. Fix %s and scan again\n",
                 count_text(std::size_t(totals.errors), "error", "errors").c_str(), totals.errors == 1 ? "it" : "them");
        return;
    }
    // If harmful clashes exist, neither line is printed, as their numbers already stand above.
    // Harmless ones alone get the wording that admits they are there.
    if (counts.harmful() == 0 && counts.harmless > 0)
        scan_say("No clashing texture names that matter\n");
    else if (counts.harmful() == 0)
        scan_say("No clashing texture names\n");
}
