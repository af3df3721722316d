#include "mapfiles/pak_walk.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "base/names.h"
#include "base/platform.h"
#include "mapfiles/binfile.h"
#include "mapfiles/bsp_renamer.h"
#include "mapfiles/filetype.h"
#include "mapfiles/image_overlap.h"
#include "mapfiles/pakdir.h"
#include "renamelist/mapindex.h"
#include "run/report.h"
#include "run/runstate.h"

namespace {

// The map of `path` named like the directory entry (any case), or nullptr.
mapentry* find_map(pathentry* path, const packfile_t& entry)
{
    for (mapentry* map = path->maps; map; map = map->next) {
        if (names_equal(entry.name, packfile_t::name_size, map->name, sizeof map->name))
            return map;
    }
    return nullptr;
}

// Reads the archive's header; false after reporting the error.
bool read_packheader(std::FILE* data, packheader_t& header)
{
    if (read_pack_header(data, header) != pakdir_ok) {
        report("Error: couldn't read pack header\n");
        flag_error = 2;
        return false;
    }
    return true;
}

// Reads the whole directory into `directory`; false after reporting the error.
// A dirlen of 0 is an archive without members: nothing is read.
bool read_packdir(std::FILE* data, const packheader_t& header, std::unique_ptr<unsigned char[]>& directory)
{
    switch (read_pack_directory(data, header, directory)) {
    case pakdir_ok:
        return true;
    case pakdir_directory:
        report("Error: couldn't read pack directory\n");
        break;
    default:
        report("Error: couldn't allocate memory for directory structure\n");
        break;
    }
    flag_error = 2;
    return false;
}

// Hands every directory entry whose name the list names to the renamer,
// which must leave the archive's header and directory as they are, and the
// bytes of every other member: a member's data that lies in a map (a damaged
// or crafted directory) is not the map's to change, listed or not.
void process_members(std::FILE* data, pathentry* path, const unsigned char* directory, const packheader_t& header)
{
    const int32_t entries = header.dirlen / packfile_t::size;
    // A directory of thousands of members against a list of thousands of maps:
    // the index keeps each look-up short. Without memory for it the list is
    // searched instead, which finds the same map.
    mapindex index;
    const bool indexed = mapindex_build(index, path->maps);
    std::vector<std::pair<packfile_t, mapentry*>> listed_maps;
    for (int32_t i = 0; i < entries; ++i) {
        const packfile_t entry = pack_entry(directory, i);
        mapentry* map = indexed ? mapindex_find(index, entry.name, packfile_t::name_size) : find_map(path, entry);
        if (map)
            listed_maps.emplace_back(entry, map);
    }
    if (listed_maps.empty())
        return;
    // Sorted by position once, so that the members sharing bytes with a map
    // are found without comparing it with every other member.
    const OverlapIndex members = build_overlap_index(directory, entries);
    for (const auto& [entry, map] : listed_maps) {
        report_out("Found map \"%.*s\" ", static_cast<int>(field_length(entry.name, packfile_t::name_size)),
                   entry.name);
        process_bspfile(data, entry.filepos, entry.filelen, map, kept_for_member(entry, header, members));
    }
}

void process_pakfile(std::FILE* data, pathentry* path)
{
    // The stream was just opened: the signature is read from offset 0.
    if (chk_fileformat(data, type_pak) != type_pak) {
        report("Error: mismatch of extension and fileformat (something has changed during run)\n");
        flag_error = 2;
        return;
    }
    packheader_t header;
    if (!read_packheader(data, header))
        return;
    std::unique_ptr<unsigned char[]> directory;
    if (!read_packdir(data, header, directory))
        return;
    if (directory)
        process_members(data, path, directory.get(), header);
}

// Reports why a target could not be opened. A missing or refused target is
// only a warning and the walk goes on; any other cause is an error.
void report_open_failure(const pathentry* path, const OpenStatus& status)
{
    switch (status.failure) {
    case open_failure::refused:
        report_out("Warning: can not access file - write protected or a directory?\n");
        return;
    case open_failure::not_found:
        report_out("Warning: file not found\n");
        return;
    case open_failure::none:
    case open_failure::other:
        break;
    }
    report("Error: couldn't open file \"%s\": %s\n", path->full, system_reason(status.error));
    flag_error = 2;
    report_out("\n");
}

// True when a rename of this target has been written to it.
bool renamed_any(const pathentry* path)
{
    for (const mapentry* map = path->maps; map; map = map->next) {
        for (const texentry* tex = map->textures; tex; tex = tex->next) {
            if (tex->changed)
                return true;
        }
    }
    return false;
}

// Closes the target. Once a rename has been written, the run only counts it
// when it has reached the device and the file closed without an error: on a
// removable disk or a network share either can still fail.
void close_target(unique_file data, const pathentry* path)
{
    if (flag_test || !renamed_any(path))
        return;
    const int error = save_and_close(std::move(data));
    if (error != 0) {
        report("Error: couldn't save file \"%s\": %s\n", path->full, system_reason(error));
        flag_error = 2;
    }
}

// Opens one target and processes it; the stream is closed before returning.
void process_path(pathentry* path)
{
    report_out("*** Processing \"%s\"\n", path->full);
    OpenStatus status;
    unique_file data = open_target(path->full, status);
    if (!data) {
        report_open_failure(path, status);
        return;
    }
    path->found = 1;
    if (path->type == type_bsp)
        process_bspfile(data.get(), 0, 0, path->maps);
    else
        process_pakfile(data.get(), path);
    close_target(std::move(data), path);
    report_out("\n");
}

}  // namespace

void process_list(pathentry* path)
{
    for (; path; path = path->next) {
        if (path->type == type_unusable) {
            report_out("*** Skipping \"%s\": file not found or unsupported file format\n\n", path->full);
            continue;
        }
        process_path(path);
        console_flush();
        if (flag_error != 0)
            return;
    }
}
