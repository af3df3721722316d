// mipscan's plan against mipshift's reader and renamer, on random maps.
//
// Input: a recipe for a few map files (loose maps and archives) whose
// textures are drawn from a small set of names (in both cases, animation
// frames, sky names, names a configuration line can not carry), a few sizes
// and a few pictures, at times with a damaged picture offset. Each input:
// scan -> clashes -> plan -> configuration written through the -w steps ->
// the renamer's reader -> the renames applied -> a rescan; then the undo.
// Broken promises:
// - the reader refuses or warns about a line that the writer wrote, or
//   builds a list other than the plan;
// - a byte changes outside a texture name field, a file changes its length,
//   or a name field changes other than as the plan says;
// - the rescan finds a clash (of sizes or of pictures) that the plan did not
//   give up on with a warning: one that a line could have fixed;
// - the undo does not give back the original bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "base/platform.h"
#include "fuzz_support.h"
#include "mapfiles/pak_walk.h"
#include "renamelist/cfgfile.h"
#include "renamelist/cfgreader.h"
#include "run/runstate.h"
#include "scan/clash/clash_finder.h"
#include "scan/clash/name_generator.h"
#include "scan/model/scan_console.h"
#include "scan/plan/config_writer.h"
#include "scan/plan/rename_plan.h"
#include "scan/read/file_finder.h"
#include "scan/read/map_reader.h"

namespace fs = std::filesystem;

namespace {

const char* const texture_names[] = {
    "wall1",  "WALL1", "wall2", "sky1",     "Sky1",   "+0lava", "+1lava",           "+alava", "+0LAVA", "*lava1",
    "{grate", "a",     "w",     "metal1_2", "my tex", "semi;c", "abcdefghijklmnop", "wall",   "x1",
};
const char* const member_names[] = {"maps/a.bsp", "MAPS/A.BSP", "maps/b.bsp", "maps/c d.bsp", "maps/e.bsp"};
const char* const file_names[] = {"a.bsp", "b.pak", "sub/c.bsp", "d.pak", "e f.bsp", "g;h.bsp"};

std::string text_of(const std::string& path)
{
    const bytes content = read_file(path);
    return std::string(content.begin(), content.end());
}

TextureDef pick_texture(FuzzedDataProvider& recipe)
{
    TextureDef tex;
    const uint8_t how = recipe.ConsumeIntegral<uint8_t>();
    if (how < 8) {
        tex.name = recipe.ConsumeRandomLengthString(16);
        tex.name = tex.name.substr(0, std::strlen(tex.name.c_str()));
        if (tex.name.empty())
            tex.name = "e";
    } else {
        tex.name = texture_names[how % std::size(texture_names)];
    }
    const uint8_t size = recipe.ConsumeIntegral<uint8_t>();
    tex.width = 8u << (size & 1);
    tex.height = 8u << ((size >> 1) & 1);
    tex.fill = static_cast<unsigned char>(0x50 + ((size >> 2) & 3));
    tex.absent = (size >> 4) == 15;
    return tex;
}

// A map of up to six textures; at times one picture offset points outside the lump.
bytes make_map(FuzzedDataProvider& recipe)
{
    std::vector<TextureDef> textures(recipe.ConsumeIntegralInRange(0, 6));
    for (TextureDef& tex : textures)
        tex = pick_texture(recipe);
    BspImage map = make_bsp(textures);
    if (!map.header_offsets.empty() && recipe.ConsumeIntegral<uint8_t>() < 16) {
        const std::size_t which = recipe.ConsumeIntegralInRange<std::size_t>(0, map.header_offsets.size() - 1);
        put_le32(map.data, map.header_offsets[which] + 24, 1 << 20);
    }
    return map.data;
}

// Writes up to four map files into the current folder; their names.
std::vector<std::string> make_files(FuzzedDataProvider& recipe)
{
    std::vector<std::string> files;
    std::set<std::string> used;
    const int count = recipe.ConsumeIntegralInRange(1, 4);
    for (int f = 0; f < count; ++f) {
        const std::string name = file_names[recipe.ConsumeIntegralInRange<std::size_t>(0, std::size(file_names) - 1)];
        const bool archive = chk_extension(name.c_str()) == type_pak;
        if (!used.insert(name).second)
            continue;
        if (!archive) {
            write_file(fs::absolute(name).string(), make_map(recipe));
        } else {
            std::vector<PakMember> members;
            const int n = recipe.ConsumeIntegralInRange(0, 3);
            for (int m = 0; m < n; ++m) {
                members.push_back(
                    {member_names[recipe.ConsumeIntegralInRange<std::size_t>(0, std::size(member_names) - 1)],
                     make_map(recipe)});
            }
            if (recipe.ConsumeBool())
                members.push_back({"progs/x.mdl", bytes(20, 7)});
            write_file(fs::absolute(name).string(), make_pak(members).data);
        }
        files.push_back(name);
    }
    return files;
}

// The maps of the current folder; the errors reported in `errors`.
ScanData scan_folder(int& errors)
{
    ScanData scan;
    MapReader reader(scan, true);
    errors = 0;
    for (const std::string& file : find_map_files({"."}, errors))
        reader.read_map_file(file);
    errors += reader.errors();
    return scan;
}

// The path line of `file`, relative to the folder of the run; "" when it has none.
std::string path_line(const std::string& file)
{
    std::error_code ec;
    return config_path(file, "", ec);
}

// The plan's lines as the reader should build them: "[path] map: old->new ...".
std::string expected_list(const RenamePlan& plan)
{
    std::string text;
    std::string last_path;
    for (const MapPlan& map : plan.maps) {
        const std::string path = path_line(map.file);
        if (path.empty())
            continue;
        if (path != last_path)
            text += "[" + path + "]\n";
        last_path = path;
        text += map_column(map.file, map.member) + ":";
        for (const PlannedRename& r : map.renames)
            text += " " + r.oldname + "->" + r.newname;
        text += "\n";
    }
    return text;
}

std::string rendered(const pathentry* list)
{
    std::string text;
    for (const pathentry* path = list; path; path = path->next) {
        text += "[" + std::string(path->full) + "]\n";
        for (const mapentry* map = path->maps; map; map = map->next) {
            text += std::string(map->name) + ":";
            for (const texentry* tex = map->textures; tex; tex = tex->next)
                text += " " + std::string(tex->oldname) + "->" + tex->newname;
            text += "\n";
        }
    }
    return text;
}

pathentry* read_list(bool undo)
{
    begin_run();
    flag_undo = undo ? 1 : 0;
    cfg = open_config_file("plan.ini");
    if (!cfg)
        violation("cannot open the written configuration");
    pathentry* list = read_cfgfile();
    std::fclose(cfg);
    cfg = nullptr;
    if (flag_error != 0 || flag_warning != 0)
        violation("the reader refused what the writer wrote", console_text());
    return list;
}

// The renames the plan makes in one map of `file` (by member, any case; "" for a loose map).
std::map<std::string, std::string> planned_for(const RenamePlan& plan, const std::string& file,
                                               const std::string& member)
{
    std::map<std::string, std::string> renames;
    for (const MapPlan& map : plan.maps) {
        if (map.file == file && same_name(map.member, member) && !path_line(map.file).empty()) {
            for (const PlannedRename& r : map.renames)
                renames[r.oldname] = r.newname;
        }
    }
    return renames;
}

// The file's promise, judged by the shared check: nothing changed but name
// fields, and each name field that changed holds the planned new name of the
// name it held, in the map it belongs to.
void check_file(const RenamePlan& plan, const std::string& file, const bytes& before, const bytes& after)
{
    std::map<int64_t, std::map<std::string, std::string>> renames_at;  // name field -> the renames of its map
    const auto add_map = [&](int64_t start, const std::string& member) {
        for (const NameField& field : file_promise::bsp_fields(before, start))
            renames_at[field.pos] = planned_for(plan, file, member);
    };
    if (chk_extension(file.c_str()) == type_pak) {
        for (const PakEntry& member : file_promise::pak_entries(before))
            add_map(member.filepos, member.name);
    } else {
        add_map(0, "");
    }
    const auto name_at = [](const bytes& data, int64_t pos) {
        const char* text = reinterpret_cast<const char*>(data.data() + pos);
        return std::string(text, strnlen(text, file_promise::name_size));
    };
    const file_promise::FieldJudge as_planned = [&](int64_t pos, const bytes& old_bytes, const bytes& new_bytes) {
        const auto& renames = renames_at[pos];
        const auto planned = renames.find(name_at(old_bytes, pos));
        if (planned == renames.end() || planned->second != name_at(new_bytes, pos))
            return name_at(old_bytes, pos) + " became " + name_at(new_bytes, pos) + ", which the plan does not say";
        return std::string();
    };
    const std::string breach = file_promise::first_violation(
        before, after, file_promise::positions(file_promise::name_fields(before)), as_planned);
    if (!breach.empty())
        violation("the renames broke the file's promise", file + ": " + breach);
}

// What a clash is about, as the planner groups it: a name, or an animation's stem.
std::string key_of(const std::string& name)
{
    return is_animation_frame(name) ? "+" + name.substr(2) : name;
}

// A clash after the renames is allowed only where the plan gave up with a
// warning: a use it could not rename, or a file no path line can name.
void check_rescan(const RenamePlan& plan, const ScanData& rescan)
{
    std::set<std::string> given_up;
    for (const LeftUse& use : plan.left)
        given_up.insert(key_of(use.name));
    std::set<std::string> unnamed_files;
    for (const MapPlan& map : plan.maps) {
        if (path_line(map.file).empty())
            unnamed_files.insert(map.file);
    }
    for (const Clash& clash : find_clashes(rescan)) {
        // A tool texture's other picture is never drawn: the plan leaves it.
        if (given_up.count(key_of(clash.name)) != 0 || (!clash.by_size() && is_tool_texture(clash.name)))
            continue;
        bool unnamed = false;
        for (const SizeGroup& size : clash.sizes) {
            for (std::size_t i : size.maps)
                unnamed = unnamed || unnamed_files.count(rescan.maps[i].file) != 0;
        }
        if (!unnamed)
            violation("a clash that a line could have fixed is left", clash.name + "\n" + text_of("plan.ini"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider recipe(data, size);
    const fs::path folder = fs::path(scratch_dir()) / "scan";
    const fs::path previous = fs::current_path();
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);

    const std::vector<std::string> files = make_files(recipe);
    std::map<std::string, bytes> before;
    for (const std::string& file : files)
        before[file] = read_file(file);

    begin_run();
    int scan_errors = 0;
    const ScanData scan = scan_folder(scan_errors);
    const RenamePlan plan = plan_renames(scan, find_clashes(scan));
    // mipscan writes no configuration after a scan error.
    if (scan_errors > 0) {
        fs::current_path(previous);
        return 0;
    }
    {
        // Written as -w words it, less the flush to the disk, which would cost more than the rest.
        WrittenConfig written;
        const std::string text = config_text(plan, "", written);
        std::FILE* out = std::fopen("plan.ini", "wb");
        const bool whole = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
        if (written.failed || !out || std::fclose(out) != 0 || !whole)
            violation("the configuration could not be written", console_text());
    }

    pathentry* list = read_list(false);
    if (rendered(list) != expected_list(plan))
        violation("the reader built another list than the plan", rendered(list) + "---\n" + expected_list(plan));
    begin_run();
    process_list(list);
    freemen(list);
    if (flag_error != 0)
        violation("the renames failed", console_text());
    bool changed = false;
    for (const std::string& file : files) {
        const bytes after = read_file(file);
        check_file(plan, file, before[file], after);
        changed = changed || after != before[file];
    }

    begin_run();
    int rescan_errors = 0;
    check_rescan(plan, scan_folder(rescan_errors));

    list = read_list(true);
    begin_run();
    flag_undo = 1;
    process_list(list);
    freemen(list);
    for (const std::string& file : files) {
        if (read_file(file) != before[file])
            violation("the undo did not give back the original bytes", file + "\n" + text_of("plan.ini"));
    }
    if (changed)
        note_undo_checked();
    fs::current_path(previous);
    return 0;
}
