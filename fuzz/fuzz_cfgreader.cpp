// The configuration reader on arbitrary configuration text, and the walk
// over the list it builds.
//
// The scratch folder holds a few target files (archives and single maps that
// can be renamed, and files that are no target at all). Each input is read in
// normal and in undo mode; the lists must keep the reader's rules. When it
// reads without error, the list is walked in test mode, in normal mode and in
// undo mode, and the promise about every target file is checked after each.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/platform.h"
#include "fuzz_support.h"
#include "mapfiles/formats.h"
#include "mapfiles/pak_walk.h"
#include "renamelist/cfgfile.h"
#include "renamelist/cfgreader.h"
#include "run/runstate.h"

namespace fs = std::filesystem;

namespace {

// The target files that a run may edit, by name in the scratch folder.
const std::map<std::string, bytes>& editable_targets()
{
    static const std::map<std::string, bytes> targets = [] {
        const BspImage e1m1 = make_bsp({{"wall1", 64, 64}, {"metal1_2", 32, 32}, {"+0lava"}, {"+1lava"}, {"sky4"}});
        const BspImage e1m2 = make_bsp({{"", 0, 0, true}, {"wall1", 32, 32}, {"floor1"}, {"WALL2"}});
        const BspImage broken = make_bsp({{"wall1"}}, 30);
        const BspImage custom = make_bsp({{"sky1", 64, 32}, {"metal1_2"}, {"met12"}});
        const BspImage odd =
            make_bsp({{"sixteen_chars_xx"}, {"tail", 16, 16, false, "junk"}, {"", 0, 0, true}, {"Mixed"}, {"mixed"}});
        return std::map<std::string, bytes>{
            {"pak0.pak", make_pak({{"maps/e1m1.bsp", e1m1.data},
                                   {"progs/player.mdl", bytes(40, 7)},
                                   {"maps/e1m2.bsp", e1m2.data},
                                   {"maps/broken.bsp", broken.data},
                                   {"maps/e1m1.bsp", e1m2.data}})
                             .data},
            {"maps/custom.bsp", custom.data},
            {"e1m3.bsp", odd.data},
        };
    }();
    return targets;
}

// Fills the scratch folder once: the editable targets and files that are no
// target (wrong signature, too short, wrong version, a directory, another
// extension). Later calls put the editable targets back as they were.
void set_up_folder()
{
    static const bool done = [] {
        write_file(scratch_file("notpak.pak"), bytes{'h', 'e', 'l', 'l', 'o'});
        write_file(scratch_file("tiny.bsp"), bytes{29, 0, 0});
        write_file(scratch_file("v30.bsp"), make_bsp({{"wall1"}}, 30).data);
        write_file(scratch_file("dir.pak/readme.txt"), bytes{'x'});
        write_file(scratch_file("readme.txt"), bytes{'x'});
        return true;
    }();
    (void)done;
    for (const auto& [name, content] : editable_targets())
        write_file(scratch_file(name), content);
}

// The configuration's paths are relative to the scratch folder, but the
// fuzzer itself reads its corpus relative to where it was started: the
// folder is entered for one input only.
class InScratchFolder {
public:
    InScratchFolder() : previous_(fs::current_path()) { fs::current_path(scratch_dir()); }
    ~InScratchFolder() { fs::current_path(previous_); }
    InScratchFolder(const InScratchFolder&) = delete;
    InScratchFolder& operator=(const InScratchFolder&) = delete;

private:
    fs::path previous_;
};

// Reads the configuration file in one mode.
pathentry* read_list(bool undo)
{
    begin_run();
    flag_undo = undo ? 1 : 0;
    cfg = open_config_file("glfix.ini");
    if (!cfg)
        violation("cannot open the configuration file");
    pathentry* list = read_cfgfile();
    std::fclose(cfg);
    cfg = nullptr;
    return list;
}

bool has_config_space(const char* name)
{
    return std::strpbrk(name, " \t\v\f;") != nullptr;
}

// The rules that every list the reader returns keeps.
void check_texture(const texentry* tex, bool undo)
{
    const std::size_t old_len = strnlen(tex->oldname, sizeof tex->oldname);
    const std::size_t new_len = strnlen(tex->newname, sizeof tex->newname);
    const std::size_t column_two = undo ? new_len : old_len;
    if (old_len == 0 || old_len > 15 || new_len == 0 || new_len > 15)
        violation("a texture name that is empty or too long");
    if (int(column_two) != tex->orgnamelength || new_len > std::size_t(tex->orgnamelength) ||
        (undo && old_len > new_len))
        violation("a rename whose lengths break the reader's rules");
    if (has_config_space(tex->oldname) || has_config_space(tex->newname))
        violation("a texture name holding a separator");
    if (tex->found || tex->changed)
        violation("a new texentry with a flag set");
}

void check_map(const pathentry* path, const mapentry* map, bool undo)
{
    const std::size_t len = strnlen(map->name, sizeof map->name);
    if (len == 0 || len > 127 || has_config_space(map->name) || map->found)
        violation("a map record that breaks the reader's rules");
    if (path->type == type_bsp && (map != path->maps || map->next || !same_name(map->name, path->file)))
        violation("a single map file with a foreign map");
    for (const mapentry* other = path->maps; other != map; other = other->next) {
        if (same_name(other->name, map->name))
            violation("two maps of one path with one name");
    }
    for (const texentry* tex = map->textures; tex; tex = tex->next) {
        check_texture(tex, undo);
        for (const texentry* other = map->textures; other != tex; other = other->next) {
            if (same_name(other->oldname, tex->oldname))
                violation("two renames of one map with one old name");
        }
    }
}

void check_list(const pathentry* list, bool undo)
{
    for (const pathentry* path = list; path; path = path->next) {
        if (strnlen(path->full, sizeof path->full) > 127 || path->found)
            violation("a path record that breaks the reader's rules");
        if (path->type != type_unusable && chk_extension(path->full) != path->type)
            violation("a path whose type does not fit its extension");
        if ((path->type == type_bsp) != (path->file != nullptr))
            violation("a file name part on a path that is no single map");
        for (const mapentry* map = path->maps; map; map = map->next)
            check_map(path, map, undo);
    }
}

void check_same_paths(const pathentry* normal, const pathentry* undo)
{
    for (; normal && undo; normal = normal->next, undo = undo->next) {
        if (std::strcmp(normal->full, undo->full) != 0 || normal->type != undo->type)
            violation("the undo list names other paths");
    }
    if (normal || undo)
        violation("the undo list has another number of paths");
}

// The editable target that a usable path names, or "" when it names a file
// outside the scratch folder, which the walk must then never be let loose on.
std::string target_of(const pathentry* path)
{
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(native_path(path->full), ec);
    for (const auto& [name, content] : editable_targets()) {
        if (!ec && file == fs::weakly_canonical(scratch_file(name), ec))
            return name;
    }
    return "";
}

std::map<std::string, bytes> current_targets()
{
    std::map<std::string, bytes> now;
    for (const auto& [name, content] : editable_targets())
        now[name] = read_file(scratch_file(name));
    return now;
}

std::string walk(pathentry* list, bool undo, bool test)
{
    begin_run();
    flag_undo = undo ? 1 : 0;
    flag_test = test ? 1 : 0;
    process_list(list);
    return console_text();
}

// The three runs over a list read without error, with the checks after each.
void check_runs(pathentry* normal, pathentry* undo)
{
    std::map<std::string, FilePlan> plans;
    for (const auto& [name, content] : editable_targets())
        plans.emplace(name, FilePlan(content));
    for (const pathentry *n = normal, *u = undo; n && u; n = n->next, u = u->next) {
        if (n->type == type_unusable)
            continue;
        const std::string target = target_of(n);
        if (target.empty())
            return;
        plans.at(target).add_path(n->type, n->maps, u->maps);
    }
    const std::map<std::string, bytes> original = current_targets();

    walk(normal, false, true);
    if (current_targets() != original)
        violation("test mode changed a file");

    pathentry* fresh = read_list(false);
    const std::string renamed = walk(fresh, false, false);
    freemen(fresh);
    const std::map<std::string, bytes> after_normal = current_targets();
    const std::string undone = walk(undo, true, false);
    const std::map<std::string, bytes> after_undo = current_targets();
    for (const auto& [name, plan] : plans)
        check_round_trip(plan, original.at(name), after_normal.at(name), renamed, after_undo.at(name), undone, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_up_folder();
    const InScratchFolder inside;
    write_file(scratch_file("glfix.ini"), bytes(data, data + size));

    pathentry* normal = read_list(false);
    const int normal_error = flag_error;
    check_list(normal, false);
    pathentry* undo = read_list(true);
    if (flag_error != normal_error)
        violation("the undo mode read judged the configuration otherwise");
    check_list(undo, true);
    check_same_paths(normal, undo);

    if (normal_error == 0)
        check_runs(normal, undo);
    freemen(normal);
    freemen(undo);
    return 0;
}
