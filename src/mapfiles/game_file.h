// The game's files as mipscan reads them: a loose file (a map, a lump), or
// an archive whose members are known by their index in its directory. Each
// file is opened once and its directory read once; a member is never looked
// up by name, so two members of one name stay two places. A map is read with
// the checks the renamer applies, so that what mipscan plans is what
// mipshift can do. Nothing is printed here; the caller words the results.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "mapfiles/binfile.h"
#include "mapfiles/formats.h"
#include "mapfiles/image_overlap.h"
#include "mapfiles/texdir.h"

// Why a file could not be opened as the game's file; every value but
// game_file_ok is a failure.
enum game_file_result {
    game_file_ok = 0,
    game_file_refused,           // access refused, or not a regular file
    game_file_not_opened,        // any other reason it could not be opened
    game_file_pack_header,       // an archive's 12-byte header could not be read
    game_file_not_pack,          // an archive without the "PACK" signature
    game_file_directory_memory,  // no room for the directory (a negative length included)
    game_file_directory,         // the directory could not be read
};

// The member index of a loose file: the file is the whole of it.
constexpr int32_t no_member = -1;

// How a path to open is written: as a folder's entry or the command line
// name it, or as a configuration names it ("\" also a folder separator, as
// mipshift reads it).
enum class path_spelling : uint8_t { as_named, configuration };

class GameFile {
public:
    // Opens `path` for reading; an archive (".pak", any case) has its header
    // and its directory read at once.
    game_file_result open(const std::string& path, path_spelling spelling = path_spelling::as_named);

    [[nodiscard]] bool archive() const { return archive_; }
    [[nodiscard]] std::FILE* data() const { return data_.get(); }
    [[nodiscard]] const packheader_t& header() const { return header_; }
    // The errno value of a system call that failed while the archive's
    // header or directory was read; 0 when a failed open found the file
    // itself damaged.
    [[nodiscard]] int read_error() const { return read_error_; }
    // The directory's entries; 0 for a loose file.
    [[nodiscard]] int32_t member_count() const { return archive_ ? header_.dirlen / packfile_t::size : 0; }
    // Entry `index` of the directory; index < member_count().
    [[nodiscard]] packfile_t member(int32_t index) const;
    // The member's name, up to its first NUL.
    [[nodiscard]] std::string member_name(int32_t index) const;

    // Where the bytes of `member` (no_member: the loose file) lie; false when
    // they do not lie wholly inside the file (a member cut short).
    bool span_of(int32_t member, int64_t& start, int64_t& length) const;

    // Every member of the archive, as the renamer's walk indexes them; built
    // on first use.
    const OverlapIndex& members();

private:
    unique_file data_;
    bool archive_ = false;
    int read_error_ = 0;
    packheader_t header_{};
    std::unique_ptr<unsigned char[]> directory_;
    OverlapIndex members_;
    bool members_indexed_ = false;
};

// The family of a map by its version field.
enum class map_family : uint8_t {
    quake,  // version 29: the renamer edits it
    bsp2,   // "BSP2" or "2PSB": the same texture lump, but the renamer refuses it
    other,  // another game's map (Half-Life's are version 30)
};

// Room for a map's whole texture lump, kept from one map to the next: a map
// whose lump fits is read in two calls (its BSP header, then the lump), and
// its pictures are hashed where they lie. A larger lump (only a huge or
// hostile map has one) is read in parts instead, so that this room never
// grows past `limit`.
class LumpBuffer {
public:
    static constexpr int32_t default_limit = 32 * 1024 * 1024;
    explicit LumpBuffer(int32_t limit = default_limit) : limit_(limit) {}
    // The largest lump read at once.
    [[nodiscard]] int32_t limit() const { return limit_; }
    // Room for `len` bytes (at most limit()); nullptr when there is none.
    unsigned char* room(std::size_t len);
    // Gives the room back.
    void release();

private:
    int32_t limit_;
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
};

// One map's texture directory as read.
struct MapTextures {
    dheader_t header;
    int32_t absent = 0;  // offsets of -1 in the directory
    int32_t bspofs = 0;  // where the map starts in its file
    int32_t bsplen = 0;  // its length; 0 with bspofs 0 for a loose map
    map_family family = map_family::quake;
    // False when a texture header shares bytes with what leads to it, with
    // another header, or (in an archive) with the header, the directory or
    // another member: the renamer refuses such a map ("couldn't read texture
    // headers").
    bool headers_apart = true;
    // The whole texture lump when it was read at once (read_map with a
    // LumpBuffer), else nullptr.
    const unsigned char* lump_bytes = nullptr;
    // After a failure: the errno value of the system call that failed, or 0
    // when the map itself is damaged (cut short, its directories out of bounds).
    int read_error = 0;

    // The texture lump's place in the file and its length.
    [[nodiscard]] int64_t lump_start() const { return int64_t(bspofs) + header.lumps[lump_textures].fileofs; }
    [[nodiscard]] int32_t lump_length() const { return header.lumps[lump_textures].filelen; }
};

// Reads the texture directory of the map at `member` of `file` (no_member
// for a loose map) with every check of the renamer's read_texture_table and
// the same results, handing each distinct present texture header to `sink`
// once, in offset order, counting the absent offsets in `map.absent`, and
// each present texture's header number, in lump order, to `order`: while a
// map is read, the reader holds 4 bytes per offset and 4 per distinct header
// beyond what the sink keeps. A map of another game stops after its header:
// texdir_bsp_version, with its version in `map.header` and `map.family`
// other. Any other failure is the reading step where it stopped, as the
// renamer reports it. `map.headers_apart` tells of the headers (as
// headers_verdict does) only once the result is texdir_ok; on a failure the
// sink holds what was read before it. With `lump`, a lump of at most its
// limit() that lies inside the map and the file is read at once into it
// (`map.lump_bytes`).
texdir_result read_map(GameFile& file, int32_t member, MapTextures& map, TextureHeaderSink& sink, TextureOrder& order,
                       LumpBuffer* lump = nullptr);
