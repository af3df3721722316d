// The BSP texture renamer on an arbitrary single map file.
//
// Input: the map's bytes, then a recipe (see split_input) for up to eight
// configuration lines whose names are often taken from the map itself.
// Each input runs in test mode, in normal mode and then in undo mode on the
// same file, and checks after each run that the promise about the file holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "mapfiles/binfile.h"
#include "mapfiles/bsp_renamer.h"
#include "run/runstate.h"

namespace {

constexpr const char* map_name = "fuzz.bsp";

// A texture name: one of the map's own names (maybe in other case, maybe
// cut short) or a few bytes of the recipe.
std::string pick_name(FuzzedDataProvider& recipe, const std::vector<NameField>& fields)
{
    const uint8_t how = recipe.ConsumeIntegral<uint8_t>();
    std::string name;
    if ((how & 3) != 0 && !fields.empty()) {
        name = fields[recipe.ConsumeIntegralInRange<std::size_t>(0, fields.size() - 1)].name;
        if (how & 4) {
            for (char& c : name)
                c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        }
        if (how & 8)
            name.resize(name.size() / 2);
    } else {
        name = recipe.ConsumeRandomLengthString(16);
    }
    return config_name(name, 15);
}

// Configuration lines for the one map of the file; the third column is
// never longer than the second, as the reader demands.
std::vector<ConfigLine> make_lines(FuzzedDataProvider& recipe, const std::vector<NameField>& fields)
{
    std::vector<ConfigLine> lines;
    const int count = recipe.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count; ++i) {
        const std::string old_name = pick_name(recipe, fields);
        lines.push_back({map_name, old_name, pick_new_name(recipe, fields, old_name, i)});
    }
    return lines;
}

// Runs the renamer on the file as it stands; returns the console text.
std::string run_renamer(const std::string& path, mapentry* map, bool test)
{
    begin_run();
    flag_test = test ? 1 : 0;
    OpenStatus status;
    unique_file data = open_target(path.c_str(), status);
    if (!data)
        violation("cannot open the scratch map");
    // A file listed without texture lines has no map at all.
    process_bspfile(data.get(), 0, 0, map);
    if (map)
        check_changed_flags(map, test);
    return console_text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInput input = split_input(data, size);
    const bytes& original = input.file;
    FuzzedDataProvider recipe(input.recipe.data(), input.recipe.size());
    const std::vector<ConfigLine> lines = make_lines(recipe, file_promise::bsp_fields(original, 0));

    const std::string path = scratch_file(map_name);
    write_file(path, original);
    mapentry* normal = build_maps(lines, false);
    mapentry* undo = build_maps(lines, true);
    FilePlan plan(original);
    plan.add_path(type_bsp, normal, undo);

    const std::string tested = run_renamer(path, normal, true);
    if (read_file(path) != original)
        violation("test mode changed the file");
    free_maps(normal);
    normal = build_maps(lines, false);

    const std::string renamed = run_renamer(path, normal, false);
    // The renamer reads its table once, so writing changes nothing it reports.
    if (renamed != tested)
        violation("test mode reported other than a normal run", tested + "---\n" + renamed);
    const bytes after_normal = read_file(path);
    const std::string undone = run_renamer(path, undo, false);
    check_round_trip(plan, original, after_normal, renamed, read_file(path), undone);

    free_maps(normal);
    free_maps(undo);
    return 0;
}
