#include "scan/config_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "renamelist/cfgsyntax.h"
#include "scan/scan_console.h"
#include "scan/scan_model.h"

namespace fs = std::filesystem;

namespace {

const char* const config_header =
    "; Written by mipscan: renames that remove the texture name clashes it found.\n"
    "; The paths in brackets are relative to the start directory mipscan was\n"
    "; given with -d (else the folder it ran in). Check and apply with the same -d:\n"
    ";   mipscan -c <this file> -d <start directory>       (checks every line)\n"
    ";   mipshift -c <this file> -d <start directory> -t   (a test run first)\n"
    ";   mipshift -c <this file> -d <start directory>\n"
    "; and add -u to rename everything back.\n";

// Writes the lines of one file; false when a write failed.
bool write_file_block(std::FILE* out, const std::string& path, const std::vector<const MapPlan*>& maps)
{
    bool ok = std::fprintf(out, "\n[%s]\n", path.c_str()) > 0;
    std::size_t width = 0;
    for (const MapPlan* map : maps)
        width = std::max(width, map_column(map->file, map->member).size());
    for (const MapPlan* map : maps) {
        for (const PlannedRename& r : map->renames) {
            const std::string size = std::to_string(r.width) + "x" + std::to_string(r.height);
            ok = ok && std::fprintf(out, "%-*s  %-15s  %-15s  ; %s\n", static_cast<int>(width),
                                    map_column(map->file, map->member).c_str(), r.oldname.c_str(), r.newname.c_str(),
                                    size.c_str()) > 0;
        }
    }
    return ok;
}

}  // namespace

std::string config_path(const std::string& file, const std::string& start_dir)
{
    // A path given from the root is written as given: it reaches the file
    // from wherever mipshift is run.
    const fs::path given(file);
    if (given.is_absolute()) {
        const std::string path = given.lexically_normal().generic_string();
        return survives_as_path(path) ? path : "";
    }
    // Folders are resolved to where they really are, so that a ".." leads
    // where it should also past a link; the file keeps its own name, which
    // the renamer compares with the map column of a loose map.
    const fs::path folder = given.has_parent_path() ? given.parent_path() : fs::path(".");
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::absolute(start_dir.empty() ? "." : start_dir, ec), ec);
    const fs::path target = ec ? fs::path() : fs::weakly_canonical(fs::absolute(folder, ec), ec) / given.filename();
    if (ec)
        return "";
    const fs::path relative = target.lexically_relative(base);
    const std::string path = relative.empty() ? target.generic_string() : relative.generic_string();
    return survives_as_path(path) ? path : "";
}

bool write_config(const RenamePlan& plan, std::FILE* out, const std::string& start_dir, WrittenConfig& written)
{
    bool ok = std::fputs(config_header, out) >= 0;
    // The maps of one file stand together under one path line, in scan order.
    for (std::size_t i = 0; i < plan.maps.size();) {
        std::vector<const MapPlan*> maps;
        std::size_t renames = 0;
        for (; i < plan.maps.size() && (maps.empty() || plan.maps[i].file == maps.front()->file); ++i) {
            maps.push_back(&plan.maps[i]);
            renames += plan.maps[i].renames.size();
        }
        const std::string path = config_path(maps.front()->file, start_dir);
        if (path.empty()) {
            const std::string left = count_text(renames, "rename is", "renames are");
            if (maps.front()->file.size() > std::size_t(max_path_length))
                scan_warning(
                    "\"%s\" is longer than the %i characters of a configuration's path line; its %s "
                    "left out (scan from a folder nearer to it, with a relative path)\n",
                    printable(maps.front()->file).c_str(), max_path_length, left.c_str());
            else
                scan_warning("\"%s\" can not be named in a configuration line; its %s left out\n",
                             printable(maps.front()->file).c_str(), left.c_str());
            written.skipped += static_cast<int>(renames);
            continue;
        }
        ok = ok && write_file_block(out, path, maps);
        written.files += 1;
        written.maps += static_cast<int>(maps.size());
        written.renames += static_cast<int>(renames);
    }
    if (plan.maps.empty())
        ok = ok && std::fputs("\n; No clashing texture names: nothing to rename.\n", out) >= 0;
    return ok;
}
