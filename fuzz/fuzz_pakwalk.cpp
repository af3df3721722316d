// The archive walk on an arbitrary PAK file.
//
// Input: the archive's bytes, then a recipe (see split_input) for up to
// eight configuration lines whose map names are often the archive's own
// member names and whose texture names often come from those members. The
// archive is listed on one path line, or on two when the recipe says so.
// Each input runs in test mode, in normal mode and then in undo mode, and
// checks after each run that the promise about the file holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "mapfiles/pak_walk.h"
#include "run/runstate.h"

namespace {

// Map names: a member's name (maybe in other case) or a few recipe bytes.
std::string pick_map(FuzzedDataProvider& recipe, const std::vector<PakEntry>& members)
{
    const uint8_t how = recipe.ConsumeIntegral<uint8_t>();
    std::string name;
    if ((how & 3) != 0 && !members.empty()) {
        name = members[recipe.ConsumeIntegralInRange<std::size_t>(0, members.size() - 1)].name;
        if (how & 4) {
            for (char& c : name)
                c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        }
    } else {
        name = recipe.ConsumeRandomLengthString(8);
    }
    return config_name(name, 127);
}

// Texture names: one of the names in the members' images, or recipe bytes.
std::string pick_texture(FuzzedDataProvider& recipe, const std::vector<NameField>& fields)
{
    const uint8_t how = recipe.ConsumeIntegral<uint8_t>();
    std::string name;
    if ((how & 3) != 0 && !fields.empty()) {
        name = fields[recipe.ConsumeIntegralInRange<std::size_t>(0, fields.size() - 1)].name;
        if (how & 4) {
            for (char& c : name)
                c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        }
    } else {
        name = recipe.ConsumeRandomLengthString(16);
    }
    return config_name(name, 15);
}

std::vector<ConfigLine> make_lines(FuzzedDataProvider& recipe, const bytes& archive)
{
    const std::vector<PakEntry> members = file_promise::pak_entries(archive);
    std::vector<NameField> fields;
    for (const PakEntry& member : members) {
        const std::vector<NameField> some = file_promise::bsp_fields(archive, member.filepos);
        fields.insert(fields.end(), some.begin(), some.end());
    }
    std::vector<ConfigLine> lines;
    const int count = recipe.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count; ++i) {
        const std::string map = pick_map(recipe, members);
        const std::string old_name = pick_texture(recipe, fields);
        lines.push_back({map, old_name, pick_new_name(recipe, fields, old_name, i)});
    }
    return lines;
}

// The list as the reader builds it: the archive on `copies` path lines, each
// with the same maps.
pathentry* build_list(const std::string& archive, const std::vector<ConfigLine>& lines, bool undo, int copies)
{
    pathentry* head = nullptr;
    pathentry** link = &head;
    for (int i = 0; i < copies; ++i) {
        *link = new pathentry;
        std::strncpy((*link)->full, archive.c_str(), sizeof(*link)->full - 1);
        (*link)->type = type_pak;
        (*link)->maps = build_maps(lines, undo);
        link = &(*link)->next;
    }
    return head;
}

void free_list(pathentry* list)
{
    while (list) {
        pathentry* next = list->next;
        free_maps(list->maps);
        list->maps = nullptr;
        delete list;
        list = next;
    }
}

// Runs the walk over a fresh list; returns the console text.
std::string run_walk(const std::string& archive, const std::vector<ConfigLine>& lines, int copies, bool undo, bool test)
{
    pathentry* list = build_list(archive, lines, undo, copies);
    begin_run();
    flag_undo = undo ? 1 : 0;
    flag_test = test ? 1 : 0;
    process_list(list);
    for (const pathentry* path = list; path; path = path->next)
        check_changed_flags(path->maps, test);
    free_list(list);
    return console_text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInput input = split_input(data, size);
    const bytes& original = input.file;
    FuzzedDataProvider recipe(input.recipe.data(), input.recipe.size());
    const int copies = recipe.ConsumeBool() ? 2 : 1;
    const std::vector<ConfigLine> lines = make_lines(recipe, original);

    const std::string archive = scratch_file("fuzz.pak");
    write_file(archive, original);
    FilePlan plan(original);
    {
        mapentry* normal = build_maps(lines, false);
        mapentry* undo = build_maps(lines, true);
        plan.add_path(type_pak, normal, undo);
        free_maps(normal);
        free_maps(undo);
    }

    run_walk(archive, lines, copies, false, true);
    if (read_file(archive) != original)
        violation("test mode changed the file");

    const std::string renamed = run_walk(archive, lines, copies, false, false);
    const bytes after_normal = read_file(archive);
    const std::string undone = run_walk(archive, lines, copies, true, false);
    check_round_trip(plan, original, after_normal, renamed, read_file(archive), undone);
    return 0;
}
