/*
 * Plays the rename lines of a configuration on the scanned maps in memory and reports the lines
 * that could not take effect or that break up a texture animation. Each rename swaps a texture's
 * catalog entry in place, so a texture keeps its index and its old and new names can be compared.
 * The first rename in an image saves the old texture list, and each rename records the line that
 * made it. The animation check reads both records, so it belongs after the renames.
 */
#include "scan/rename_check.h"

#include <algorithm>

#include "base/names.h"
#include "scan/name_generator.h"

namespace {

bool same_name(const std::string& a, const std::string& b)
{
    return names_equal(a.c_str(), a.size(), b.c_str(), b.size());
}

std::string quoted(const std::string& text)
{
    return "\"" + printable(text) + "\"";
}

// The first texture of the image whose name equals `name` without regard to
// case, as the renamer looks for it; the image's size when there is none.
std::size_t find_texture(const ScanImage& image, const TextureCatalog& catalog, const std::string& name)
{
    for (std::size_t i = 0; i < image.textures.size(); ++i) {
        if (same_name(catalog.name_of(image.textures[i]), name))
            return i;
    }
    return image.textures.size();
}

// Drops the two leading characters, so "+0lava" gives "lava". The name needs at least two
// characters, since substr throws on a shorter one.
std::string stem_of(const std::string& frame)
{
    return frame.substr(2);
}

}  // namespace

// Lines are played in order, each on the result of those before it. The map name is compared only
// for an archive, where one line can reach several members; otherwise the line applies to every
// image given. With no images, each line that is not a duplicate gets the "is not in" finding.
void RenameCheck::apply(const ConfigPath& path, bool archive, const std::vector<std::size_t>& images,
                        std::vector<Finding>& findings)
{
    for (const ConfigRename& rename : path.renames) {
        if (rename.duplicate_of != 0) {
            findings.push_back({rename.line, "mipshift skips this line: line " + std::to_string(rename.duplicate_of) +
                                                 " already renames " + quoted(rename.oldname) + " in this map"});
            continue;
        }
        bool map_found = false;
        for (std::size_t i : images) {
            if (archive && !names_equal(scan_.images[i].member.c_str(), rename.map.c_str()))
                continue;
            map_found = true;
            rename_in(i, rename, findings);
        }
        if (!map_found)
            findings.push_back({rename.line, "map " + quoted(rename.map) + " is not in " + quoted(path.path)});
    }
}

void RenameCheck::rename_in(std::size_t image, const ConfigRename& rename, std::vector<Finding>& findings)
{
    ScanImage& map = scan_.images[image];
    const TextureCatalog& catalog = scan_.catalog;
    const std::size_t old_at = find_texture(map, catalog, rename.oldname);
    if (old_at == map.textures.size()) {
        findings.push_back(
            {rename.line, "no texture " + quoted(rename.oldname) + " (in any case) in " + image_label(map)});
        return;
    }
    const std::size_t new_at = find_texture(map, catalog, rename.newname);
    // This also catches a change of case alone: renaming "lava" to "LAVA" finds the texture itself
    // and is refused. A name freed by an earlier line can be taken, as that line has already
    // changed the list.
    if (new_at != map.textures.size()) {
        findings.push_back(
            {rename.line, image_label(map) + " already holds " + quoted(catalog.name_of(map.textures[new_at])) +
                              ": mipshift would refuse to rename " + quoted(catalog.name_of(map.textures[old_at]))});
        return;
    }
    // emplace keeps an existing entry, so the list saved is the one before the image's first
    // rename. It has to come before the assignment below.
    before_.emplace(image, map.textures);
    map.textures[old_at] = scan_.catalog.renamed(map.textures[old_at], rename.newname);
    // If a later line renames the same texture again, as in a to b and then b to c, the later line
    // replaces the earlier one here.
    written_[{image, old_at}] = rename.line;
}

void RenameCheck::check_animations(std::vector<Finding>& findings) const
{
    for (const auto& [image, before] : before_) {
        // The animations as they were: frames grouped by their exact stem, as the engine groups them.
        std::map<std::string, std::vector<std::size_t>> animations;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const std::string name = scan_.catalog.name_of(before[i]);
            if (is_animation_frame(name))
                animations[stem_of(name)].push_back(i);
        }
        for (const auto& entry : animations)
            check_animation(image, before, entry.second, findings);
    }
}

// Reports at most one finding per animation, the first rule broken. An animation passes untouched,
// or with every frame renamed to one new stem under its old frame character.
void RenameCheck::check_animation(std::size_t image, const std::vector<uint32_t>& before,
                                  const std::vector<std::size_t>& frames, std::vector<Finding>& findings) const
{
    const ScanImage& map = scan_.images[image];
    const TextureCatalog& catalog = scan_.catalog;
    const auto now = [&](std::size_t i) { return catalog.name_of(map.textures[i]); };
    const auto was = [&](std::size_t i) { return catalog.name_of(before[i]); };
    int line = 0;
    std::size_t first_renamed = 0;
    for (std::size_t i : frames) {
        const int by = line_of(image, i);
        if (by != 0 && (line == 0 || by < line)) {
            line = by;
            first_renamed = i;
        }
    }
    if (line == 0)
        return;
    const std::string lead = "this splits the animation of " + quoted(was(first_renamed)) + " in " + image_label(map);
    for (std::size_t i : frames) {
        if (line_of(image, i) == 0) {
            findings.push_back({line, lead + ": " + quoted(was(i)) + " keeps its name"});
            return;
        }
        if (!is_animation_frame(now(i))) {
            findings.push_back(
                {line, lead + ": " + quoted(was(i)) + " becomes " + quoted(now(i)) + ", which is no animation frame"});
            return;
        }
        // The frame character may change case, but the stems below are compared exactly, as in the
        // grouping.
        if (ascii_lower(static_cast<unsigned char>(now(i)[1])) != ascii_lower(static_cast<unsigned char>(was(i)[1]))) {
            findings.push_back({line, lead + ": " + quoted(was(i)) + " becomes " + quoted(now(i)) + ", another frame"});
            return;
        }
        if (stem_of(now(i)) != stem_of(now(first_renamed))) {
            findings.push_back(
                {line, lead + ": " + quoted(now(first_renamed)) + " and " + quoted(now(i)) + " have different stems"});
            return;
        }
    }
    // The new stem must be the animation's own: other frames of it would join in.
    const std::string stem = stem_of(now(first_renamed));
    // Searches the whole image, since a frame that no line touched can already carry the new stem.
    for (std::size_t i = 0; i < map.textures.size(); ++i) {
        if (is_animation_frame(now(i)) && stem_of(now(i)) == stem &&
            std::find(frames.begin(), frames.end(), i) == frames.end()) {
            findings.push_back({line, "this joins the animation of " + quoted(was(first_renamed)) + " in " +
                                          image_label(map) + " to the frame " + quoted(now(i))});
            return;
        }
    }
}

// Returns 0 for a texture that no line renamed, which callers use as "unchanged".
int RenameCheck::line_of(std::size_t image, std::size_t texture) const
{
    const auto it = written_.find({image, texture});
    return it == written_.end() ? 0 : it->second;
}
