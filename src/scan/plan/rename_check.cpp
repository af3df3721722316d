/*
 * Plays the renames of a configuration on the scanned maps in memory and collects the lines whose
 * result would differ from what they ask. apply changes the shared scan data itself and keeps each
 * changed map's earlier texture list in before_, so the later checks can compare both states and
 * must run after the last apply. apply_undo then plays the reverse renames on separate name lists,
 * and check_reversible compares its records with those of the forward run. Textures are identified
 * by their position in a map's list, which a rename never moves.
 */
#include "scan/plan/rename_check.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>

#include "base/names.h"
#include "mapfiles/rename_rule.h"
#include "mapfiles/renamer_rules.h"
#include "scan/clash/findings.h"
#include "scan/clash/name_generator.h"
#include "scan/plan/rename_plan.h"
#include "scan/read/replacement_textures.h"

namespace {

// One text from its pieces, each appended in place.
std::string joined(std::initializer_list<std::string> pieces)
{
    std::string text;
    for (const std::string& piece : pieces)
        text += piece;
    return text;
}

std::string quoted(const std::string& text)
{
    return "\"" + printable(text) + "\"";
}

// Cuts off the "+" and the frame sign: "+0lava" gives "lava". The name needs at least two
// characters, since substr throws when the start lies past the end.
std::string stem_of(const std::string& frame)
{
    return frame.substr(2);
}

}  // namespace

namespace {

// What mipshift ends with on a map that it can not edit.
std::string renamer_ends(texdir_result result)
{
    return std::string(" (mipshift ends with \"") + map_error_text(result) + "\")";
}

// What becomes of the lines for a map that the file holds but the scan
// could not read; empty when the file holds no such map.
std::string unread_text(const pathentry& path, bool archive, const char* name, const std::vector<UnreadMap>& unread)
{
    for (const UnreadMap& map : unread) {
        // A record about the whole file answers for every map name, so it is tested before any
        // member name is compared.
        if (map.file_unread)
            return quoted(path.full) + " can not be read (see above)";
        if (archive && !names_equal(map.member.c_str(), name))
            continue;
        // A ScannedMap with only its place filled in, made so that map_label words an unread map
        // like a scanned one.
        ScannedMap shown;
        shown.file = path.full;
        shown.member = map.member;
        const std::string label = map_label(shown);
        if (map.other_game)
            return label + " is not a map of Classic Quake" + renamer_ends(texdir_bsp_version);
        // A record can be in the unread list although its result is ok: the map was opened, but
        // its pictures were not read.
        if (map.result == texdir_ok)
            return label + ": its pictures can not be read (see above); the line was not checked";
        return label + " can not be read (see above; mipshift ends with \"" + map_error_text(map.result) + "\")";
    }
    return {};
}

}  // namespace

bool RenameCheck::apply(const pathentry& path, bool archive, const std::vector<std::size_t>& maps,
                        const std::vector<UnreadMap>& unread, std::vector<Finding>& findings)
{
    // written_ has one entry per map and texture, so its growth counts textures renamed for the
    // first time. Renaming the same texture again replaces an entry and adds none.
    const std::size_t renamed = written_.size();
    for (const mapentry* map = path.maps; map; map = map->next) {
        bool map_found = false;
        for (std::size_t i : maps) {
            // A loose map is not compared by name here. In an archive the loop goes on after a
            // match, so every member whose name is equal gets the renames.
            if (archive && !names_equal(scan_.maps[i].member.c_str(), map->name))
                continue;
            map_found = true;
            rename_in(i, *map, findings);
        }
        if (map_found)
            continue;
        // Asked before the map is called missing, so that a map which is in the file but could not
        // be read gets its real reason.
        const std::string not_read = unread_text(path, archive, map->name, unread);
        if (!not_read.empty()) {
            // Each texture entry comes from its own configuration line, so each gets a finding
            // even though the text is the same.
            for (const texentry* tex = map->textures; tex; tex = tex->next)
                findings.push_back({tex->line, FindingKind::map_unread, not_read});
            continue;
        }
        // Inside an archive, folders are separated by "/" only; a "\" is part of the name.
        std::string hint;
        if (archive && std::strchr(map->name, '\\')) {
            std::string slashed = map->name;
            std::replace(slashed.begin(), slashed.end(), '\\', '/');
            hint = " (names inside an archive use \"/\": write " + quoted(slashed) + ")";
        }
        for (const texentry* tex = map->textures; tex; tex = tex->next)
            findings.push_back({tex->line, FindingKind::no_map,
                                "map " + quoted(map->name) + " is not in " + quoted(path.full) + hint});
    }
    return written_.size() > renamed;
}

bool RenameCheck::holds(const ScannedMap& map, const std::string& name) const
{
    // Reads the map as renamed so far, so a name given by an earlier line counts as held.
    return std::any_of(map.textures.begin(), map.textures.end(), [&](uint32_t texture) {
        const std::string held = scan_.catalog.name_of(texture);
        return names_equal(held.c_str(), held.size(), name.c_str(), name.size());
    });
}

namespace {

// How many of `names` are `name` in any case.
std::size_t count_in_any_case(const std::vector<std::string>& names, const std::string& name)
{
    return std::size_t(std::count_if(names.begin(), names.end(), [&](const std::string& held) {
        return names_equal(held.c_str(), held.size(), name.c_str(), name.size());
    }));
}

}  // namespace

void RenameCheck::rename_in(std::size_t map, const mapentry& entry, std::vector<Finding>& findings)
{
    ScannedMap& target = scan_.maps[map];
    TextureCatalog& catalog = scan_.catalog;
    // mipshift stops at a map it can not edit, whatever the line asks.
    if (!target.editable()) {
        // The reason also decides which error the renamer would end with: the version for a BSP2
        // map, the texture headers for the others. Returning here leaves such a map out of before_
        // and forward_, so the later checks do not look at it.
        const LeftReason why = not_editable_reason(target.source);
        const std::string ends = renamer_ends(why == LeftReason::bsp2 ? texdir_bsp_version : texdir_texture_headers);
        for (const texentry* tex = entry.textures; tex; tex = tex->next)
            findings.push_back(
                {tex->line, FindingKind::map_left, left_text(map_label(target), tex->oldname, why) + ends, map, why});
        return;
    }
    // names runs parallel to target.textures, so the positions in an outcome are valid in both.
    std::vector<std::string> names;
    for (uint32_t texture : target.textures)
        names.push_back(catalog.name_of(texture));
    // Played one by one, in order, on the map's own names, so that each
    // message names the textures as that rename finds them.
    for (const texentry* tex = entry.textures; tex; tex = tex->next) {
        const std::string oldname = tex->oldname;
        // Must be counted before decide_renames, which puts the new name into names: two textures
        // "lava" would otherwise count as one after the first is renamed.
        const std::size_t held = count_in_any_case(names, oldname);
        const RenameOutcome outcome = decide_renames(names, {{tex->oldname, tex->newname}}).front();
        switch (outcome.kind) {
        case RenameOutcome::absent:
            // The new name there and the old one gone: mipshift has run with this line before.
            if (holds(target, tex->newname)) {
                ++already_applied_;
                applied_.push_back({map, tex->line, tex->oldname, tex->newname});
                applied_at_.emplace(tex->line, map);
                break;
            }
            findings.push_back({tex->line, FindingKind::no_texture,
                                "no texture " + quoted(tex->oldname) + " (in any case) in " + map_label(target), map});
            break;
        // Nothing was changed, so both positions still lead to the names as the map holds them.
        case RenameOutcome::refused:
            findings.push_back(
                {tex->line, FindingKind::name_taken,
                 map_label(target) + " already holds " + quoted(catalog.name_of(target.textures[outcome.holder])) +
                     ": mipshift would refuse to rename " + quoted(catalog.name_of(target.textures[outcome.texture])),
                 map});
            break;
        case RenameOutcome::renamed:
            // The first is renamed; the other still holds the old name, so
            // the reverse run finds it there and refuses to give it back.
            if (held > 1)
                findings.push_back({tex->line, FindingKind::held_twice,
                                    left_text(map_label(target), oldname, LeftReason::held_twice) +
                                        ": mipshift renames the first, and mipshift -u could not rename it back",
                                    map, LeftReason::held_twice});
            // Must come before the texture is replaced below. emplace does nothing for a map
            // already stored, so a second rename in it does not overwrite the original list.
            before_.emplace(map, target.textures);
            // The old name is taken from the map and not from the line, because the two may differ
            // in case: for a line "lava" and a texture "LAVA", the undo has to give back "LAVA".
            forward_[{tex->line, map}] = {outcome.texture, catalog.name_of(target.textures[outcome.texture]),
                                          tex->newname, held > 1};
            // The map's slot gets another texture number, while the old number keeps its old name.
            // before_ relies on this, as it stores numbers and looks up their names later.
            target.textures[outcome.texture] = catalog.renamed(target.textures[outcome.texture], tex->newname);
            written_[{map, outcome.texture}] = tex->line;
            break;
        }
    }
}

void RenameCheck::check_animations(std::vector<Finding>& findings) const
{
    // before_ holds just the maps where a rename was made, so untouched maps cost nothing here.
    for (const auto& [map, before] : before_) {
        // The animations as they were: frames grouped by their exact stem, as the engine groups them.
        std::map<std::string, std::vector<std::size_t>> animations;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const std::string name = scan_.catalog.name_of(before[i]);
            if (is_animation_frame(name))
                animations[stem_of(name)].push_back(i);
        }
        for (const auto& entry : animations)
            check_animation(map, before, entry.second, findings);
    }
}

// Reports at most one problem per animation: each test returns after its finding. The textures in
// frames are positions, valid in before as well as in the map as it is now.
void RenameCheck::check_animation(std::size_t map, const std::vector<uint32_t>& before,
                                  const std::vector<std::size_t>& frames, std::vector<Finding>& findings) const
{
    const ScannedMap& scanned = scan_.maps[map];
    const TextureCatalog& catalog = scan_.catalog;
    const auto now = [&](std::size_t i) { return catalog.name_of(scanned.textures[i]); };
    const auto was = [&](std::size_t i) { return catalog.name_of(before[i]); };
    int line = 0;
    std::size_t first_renamed = 0;
    for (std::size_t i : frames) {
        const int by = line_of(map, i);
        if (by != 0 && (line == 0 || by < line)) {
            line = by;
            first_renamed = i;
        }
    }
    // No frame was renamed, so the animation is as it was.
    if (line == 0)
        return;
    const std::string lead = "this splits the animation of " + quoted(was(first_renamed)) + " in " + map_label(scanned);
    for (std::size_t i : frames) {
        // Some frame was renamed, since line is not 0, so one that was not stays behind under the
        // old stem.
        if (line_of(map, i) == 0) {
            findings.push_back(
                {line, FindingKind::animation_split, lead + ": " + quoted(was(i)) + " keeps its name", map});
            return;
        }
        // Has to precede the next test, which reads the second character and takes it for a frame
        // sign.
        if (!is_animation_frame(now(i))) {
            findings.push_back(
                {line, FindingKind::animation_split,
                 lead + ": " + quoted(was(i)) + " becomes " + quoted(now(i)) + ", which is no animation frame", map});
            return;
        }
        // The frame sign must survive, in any case: "+0lava" may become "+0fire" but not "+1fire",
        // and "+a" equals "+A". The casts keep bytes above 127 from becoming negative where char
        // is signed.
        if (ascii_lower(static_cast<unsigned char>(now(i)[1])) != ascii_lower(static_cast<unsigned char>(was(i)[1]))) {
            findings.push_back({line, FindingKind::animation_split,
                                lead + ": " + quoted(was(i)) + " becomes " + quoted(now(i)) + ", another frame", map});
            return;
        }
        // Stems are compared exactly, so "+0Fire" and "+1fire" count as two animations.
        if (stem_of(now(i)) != stem_of(now(first_renamed))) {
            findings.push_back(
                {line, FindingKind::animation_split,
                 lead + ": " + quoted(now(first_renamed)) + " and " + quoted(now(i)) + " have different stems", map});
            return;
        }
    }
    // The new stem must be the animation's own: other frames of it would join in.
    const std::string stem = stem_of(now(first_renamed));
    // Goes through all textures of the map under their present names, so a frame that another line
    // renamed to this stem is found too. The animation's own frames are excluded by position.
    for (std::size_t i = 0; i < scanned.textures.size(); ++i) {
        if (is_animation_frame(now(i)) && stem_of(now(i)) == stem &&
            std::find(frames.begin(), frames.end(), i) == frames.end()) {
            findings.push_back({line, FindingKind::animation_joined,
                                "this joins the animation of " + quoted(was(first_renamed)) + " in " +
                                    map_label(scanned) + " to the frame " + quoted(now(i)),
                                map});
            return;
        }
    }
}

void RenameCheck::check_replacements(std::vector<Finding>& findings, std::vector<LeftBehind>& left_behind,
                                     std::vector<LineCopy>* wanted) const
{
    // Without replacement files there is nothing to copy or to draw, and the output lists stay as
    // they were passed.
    if (scan_.replacements.empty())
        return;
    const ReplacementIndex index = index_replacements(scan_);
    // Each rename to be made, then each made before, by map and line.
    std::vector<Applied> renames;
    // The old name comes from before_ and the new one from the map as it is now, so a chain counts
    // as one rename: "a" to "b" to "c" is checked as "a" to "c", under the line that came last.
    // at() finds its map because rename_in fills before_ ahead of written_.
    for (const auto& [place, line] : written_)
        renames.push_back({place.first, line, scan_.catalog.name_of(before_.at(place.first)[place.second]),
                           scan_.catalog.name_of(scan_.maps[place.first].textures[place.second])});
    // These maps already hold the new name, so their names have to come from the line itself.
    renames.insert(renames.end(), applied_.begin(), applied_.end());
    std::set<std::string> told;  // by file, member and copy
    for (const Applied& rename : renames) {
        const ScannedMap& map = scan_.maps[rename.map];
        const std::string folder = folder_path_of(scan_, map);
        std::vector<LineCopy> copies;
        // Each file that serves the old name gives one wanted copy, which remembers its source so
        // that the bytes can be compared below.
        for (const ReplacementIndex::Hit& hit : serving_files(scan_, index, rename.oldname, map))
            copies.push_back({rename.line, rename.map, rename.oldname, rename.newname,
                              replacement_copy(scan_.replacements[hit.id], hit.name, rename.newname, folder), hit.id});
        // A file of the new name is the old one's kept copy (a file of the
        // copy's path with the old one's bytes), or a picture of another
        // texture that the map would show.
        std::set<std::string> kept;  // lower-cased: the engines find a file in any case
        const ReplacementFile* foreign = nullptr;
        for (const ReplacementIndex::Hit& hit : serving_files(scan_, index, rename.newname, map)) {
            const ReplacementFile& file = scan_.replacements[hit.id];
            // Only a loose file can be the kept copy; one inside an archive never matches,
            // whatever its name.
            const auto copy = std::find_if(copies.begin(), copies.end(), [&](const LineCopy& one) {
                return file.member.empty() && ascii_lowered(one.copy.copy) == ascii_lowered(file.file);
            });
            // The path alone is not enough: a file at the copy's place with other bytes is a
            // different picture and counts as foreign. The bytes are compared only after a path
            // has matched.
            if (copy != copies.end() && same_bytes(scan_.replacements[copy->source], file.file))
                kept.insert(ascii_lowered(file.file));
            else if (!foreign)
                foreign = &file;
        }
        // Only the first foreign file is named, so a rename gets at most one such finding per map.
        if (foreign)
            findings.push_back({rename.line, FindingKind::replacement_drawn,
                                "the engines that load replacement textures would draw " +
                                    replacement_label({foreign->file, foreign->member, ""}) + " for " +
                                    quoted(rename.oldname) + " in " + map_label(map) + ": choose another new name",
                                rename.map});
        // A copy that exists already is not left behind, but it still goes into wanted. told drops
        // repeats from left_behind only, for example when two maps would need the same copy;
        // wanted gets one entry for each map.
        for (const LineCopy& one : copies) {
            if (kept.count(ascii_lowered(one.copy.copy)) == 0 &&
                told.insert(one.copy.file + '\0' + one.copy.member + '\0' + one.copy.copy).second)
                left_behind.push_back({rename.line, rename.map, rename.oldname, rename.newname, one.copy});
            if (wanted)
                wanted->push_back(one);
        }
    }
}

void RenameCheck::apply_undo(const pathentry& path, bool archive, const std::vector<std::size_t>& maps)
{
    for (const mapentry* map = path.maps; map; map = map->next) {
        for (std::size_t i : maps) {
            const ScannedMap& target = scan_.maps[i];
            // Skipped without a finding, because rename_in has already reported the lines of a map
            // that can not be edited.
            if ((archive && !names_equal(target.member.c_str(), map->name)) || !target.editable())
                continue;
            // The names are taken from the renamed map on its first visit and then kept, so that
            // later paths continue from what earlier undo steps left. All calls of apply must
            // therefore be done before the first call here. The scan data itself is not changed.
            auto [at, first] = undo_names_.try_emplace(i);
            std::vector<std::string>& names = at->second;
            if (first) {
                for (uint32_t texture : target.textures)
                    names.push_back(scan_.catalog.name_of(texture));
            }
            // Follows the order in which the undo reading lists the renames; another order could
            // turn a rename into a refusal.
            for (const texentry* tex = map->textures; tex; tex = tex->next) {
                Undone step;
                step.outcome = decide_renames(names, {{tex->oldname, tex->newname}}).front();
                // Both names are copied as text at once, since later steps go on changing the
                // list. In the renamed case the position already holds the new name, so given is
                // what this step wrote.
                if (step.outcome.kind == RenameOutcome::refused)
                    step.holder = names[step.outcome.holder];
                else if (step.outcome.kind == RenameOutcome::renamed)
                    step.given = names[step.outcome.texture];
                undone_[{tex->line, i}] = step;
            }
        }
    }
}

void RenameCheck::check_reversible(const std::map<int, int>& undo_dropped, std::vector<Finding>& findings) const
{
    // Goes through the forward renames and looks for the undo step of the same line and map, so
    // findings come out ordered by line, then by map.
    for (const auto& [place, written] : forward_) {
        if (written.held_twice)
            continue;
        const int line = place.first;
        const std::string lead = map_label(scan_.maps[place.second]) + ": not reversible: mipshift -u ";
        const std::string back = " back to " + quoted(written.oldname);
        const auto step = undone_.find(place);
        // The undo reading played nothing for this line in this map. If it dropped the line in
        // favour of another, the message names the line that it kept.
        if (step == undone_.end()) {
            const auto dropped = undo_dropped.find(line);
            const std::string kept = dropped == undo_dropped.end()
                                         ? ""
                                         : " (line " + std::to_string(dropped->second) + " already renames " +
                                               quoted(written.newname) + " in this map)";
            findings.push_back(
                {line, FindingKind::not_reversible, joined({lead, "skips this line", kept}), place.second});
            continue;
        }
        const Undone& undo = step->second;
        switch (undo.outcome.kind) {
        case RenameOutcome::absent:
            findings.push_back({line, FindingKind::not_reversible,
                                joined({lead, "would find no ", quoted(written.newname), " to rename", back}),
                                place.second});
            break;
        case RenameOutcome::refused:
            findings.push_back({line, FindingKind::not_reversible,
                                joined({lead, "would find ", quoted(undo.holder), " there and not rename ",
                                        quoted(written.newname), back}),
                                place.second});
            break;
        case RenameOutcome::renamed:
            // A successful undo has to pass two tests: it renamed the same texture, and the name
            // it gave is the old one to the letter. If the map held "LAVA" and the undo gives
            // "lava", the line is reported.
            if (undo.outcome.texture != written.texture)
                findings.push_back(
                    {line, FindingKind::not_reversible,
                     joined({lead, "would rename another texture named ", quoted(written.newname), back}),
                     place.second});
            else if (undo.given != written.oldname)
                findings.push_back(
                    {line, FindingKind::not_reversible,
                     joined({lead, "would name it ", quoted(undo.given), ", not ", quoted(written.oldname)}),
                     place.second});
            break;
        }
    }
}

int RenameCheck::line_of(std::size_t map, std::size_t texture) const
{
    // 0 can stand for "not renamed" because real lines have higher numbers. After several renames
    // of one texture this is the last line.
    const auto it = written_.find({map, texture});
    return it == written_.end() ? 0 : it->second;
}

std::vector<std::size_t> RenameCheck::renamed_by(int line) const
{
    std::vector<std::size_t> maps;
    // Keys are ordered by line, then map, and no map number is below 0, so the search starts at
    // the line's first entry and yields ascending map numbers. A line is found here even when a
    // later one renamed its texture again.
    for (auto at = forward_.lower_bound({line, 0}); at != forward_.end() && at->first.first == line; ++at)
        maps.push_back(at->first.second);
    return maps;
}

std::vector<std::size_t> RenameCheck::applied_by(int line) const
{
    std::vector<std::size_t> maps;
    // The same walk over a multiset: equal pairs are kept, so a map appears once for each time it
    // was recorded.
    for (auto at = applied_at_.lower_bound({line, 0}); at != applied_at_.end() && at->first == line; ++at)
        maps.push_back(at->second);
    return maps;
}

const char* finding_kind_word(FindingKind kind)
{
    // Without a default case, compilers can warn when a new kind has no word here. The words are
    // part of the JSON output, so changing one changes what its readers get.
    switch (kind) {
    case FindingKind::no_file:
        return "no_file";
    case FindingKind::not_readable:
        return "not_readable";
    case FindingKind::unknown_type:
        return "unknown_type";
    case FindingKind::wrong_type:
        return "wrong_type";
    case FindingKind::read_only:
        return "read_only";
    case FindingKind::line_skipped:
        return "line_skipped";
    case FindingKind::no_map:
        return "no_map";
    case FindingKind::map_unread:
        return "map_unread";
    case FindingKind::map_left:
        return "map_left";
    case FindingKind::no_texture:
        return "no_texture";
    case FindingKind::name_taken:
        return "name_taken";
    case FindingKind::held_twice:
        return "held_twice";
    case FindingKind::animation_split:
        return "animation_split";
    case FindingKind::animation_joined:
        return "animation_joined";
    case FindingKind::replacement_drawn:
        return "replacement_drawn";
    case FindingKind::not_reversible:
        return "not_reversible";
    case FindingKind::clash:
        return "clash";
    }
    // Reached only for a value that is none of the listed kinds.
    return "";
}
