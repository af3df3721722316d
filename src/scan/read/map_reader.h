// Reads the texture directories of the BSP maps in one map file, and the
// full-size pictures where they can decide a clash.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mapfiles/game_file.h"
#include "mapfiles/texdir.h"
#include "scan/model/scan_model.h"
#include "scan/read/picture_reader.h"

// Where the full-size picture of the texture in `slot` lies: mip level 0,
// width x height bytes at the first mip offset, counted from the texture's
// header; `lump_start` is the texture lump's place in the file. False when it
// does not lie wholly inside the texture lump.
bool picture_span(const TextureSlot& slot, int64_t lump_start, int64_t lump_len, PictureSpan& span);

// A map that a file holds but the reader could not take into the scan, and
// why: mipscan -c tells a line for it what mipshift will do there.
struct UnreadMap {
    std::string member;                // the member's name; empty for a loose map or the whole file
    bool file_unread = false;          // the file itself could not be read (an archive's directory)
    bool other_game = false;           // a map of another game (version 30 and the like)
    texdir_result result = texdir_ok;  // where reading stopped; texdir_ok: its pictures could not be read
};

class MapReader {
public:
    // `pictures`: read and hash the full-size pictures (false for -s).
    // `whole_lump`: the largest texture lump read at once (see LumpBuffer).
    MapReader(ScanData& scan, bool pictures, int32_t whole_lump = LumpBuffer::default_limit)
        : scan_(scan), pictures_(pictures), lump_(whole_lump)
    {
    }

    // Appends every BSP map of `file` to the scan: the file itself for a
    // ".bsp" file, every member named "*.bsp" for a ".pak" archive (in
    // directory order). Nothing is written. Version-29 maps are read, and
    // BSP2 and 2PSB maps marked as such; a map of another game is warned
    // about and counted in `maps_left_out`. A damaged map or archive (cut
    // short, its directories out of bounds) is warned about with the reason
    // and kept in `damaged`; a file or member that the system could not read
    // is reported as an error and skipped. The other members of an archive
    // are still read. A texture whose picture lies outside the
    // texture lump is warned about and left out of the picture comparison.
    // An archive's gfx/conback.lmp gives the console background's size.
    // True when the file was read: a loose map whole (or left out), an
    // archive's directory (whatever became of its members). `spelling`: a
    // path found or given (as named), or a configuration's target.
    bool read_map_file(const std::string& file, path_spelling spelling = path_spelling::as_named);

    // Archive members to pass over (by file and index): those the engine never loads.
    void skip(const std::set<std::pair<std::string, int32_t>>* members) { skipped_ = members; }

    // Errors reported so far: files and members skipped (damaged ones are no error).
    [[nodiscard]] int errors() const { return errors_; }

    // The maps not read so far, in the order they were met.
    [[nodiscard]] const std::vector<UnreadMap>& unread() const { return unread_; }

private:
    // Reports a file that could not be opened; true when it is a damaged
    // archive, which is left out rather than counted as an error.
    bool refuse_file(const std::string& file, game_file_result result, const GameFile& opened);
    // The file is a map of its own; false after an error.
    bool read_loose_map(GameFile& opened, const std::string& file, uint32_t index, uint32_t folder);
    // Every member of an archive: its maps read, its lumps and replacement textures noted.
    void read_members(GameFile& opened, const std::string& file, uint32_t index, uint32_t folder);

    [[nodiscard]] std::size_t left_out_count() const { return std::size_t(scan_.maps_left_out) + scan_.damaged.size(); }

    ScanData& scan_;
    // The current folder, which places each file in its game folder: asked
    // of the system at the first file, as a scan does not change it while it reads.
    std::string here_;
    std::vector<UnreadMap> unread_;
    bool pictures_;
    PictureWindow window_;
    LumpBuffer lump_;
    int errors_ = 0;
    const std::set<std::pair<std::string, int32_t>>* skipped_ = nullptr;
};
