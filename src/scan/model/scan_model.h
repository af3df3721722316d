// What the scanner reads from the maps it is given: every BSP map with the
// textures it holds, each told apart as the engine tells them apart (exact
// name, size and full-size picture). Every distinct name and every distinct
// texture is kept once, in the catalog; an map keeps four bytes per texture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapfiles/formats.h"
#include "scan/model/intern_table.h"
#include "scan/model/picture_ids.h"

// A texture name as its 16-byte field holds it: the bytes up to the first
// NUL, all 16 without one.
struct TextureName {
    static constexpr int field_size = miptex_t::name_size;
    unsigned char size = 0;
    char text[field_size] = {};

    TextureName() = default;
    TextureName(const char* bytes, std::size_t len);
    explicit TextureName(const std::string& name) : TextureName(name.data(), name.size()) {}
    [[nodiscard]] std::string str() const { return {text, size}; }
    bool operator==(const TextureName& other) const;
};

// What is known about a texture's full-size picture.
enum class PictureState : uint8_t {
    not_read,  // not needed (-s, or a name the engine never caches: see never_cached)
    read,      // `picture` holds the hash of its bytes
    damaged,   // it does not lie inside the texture lump: left out of the picture comparison
};

// One texture as the engine's cache tells textures apart.
struct TextureKind {
    uint32_t name = 0;  // number in the catalog's names
    uint32_t width = 0;
    uint32_t height = 0;
    PictureState state = PictureState::not_read;
    uint64_t picture = 0;  // hash of the full-size picture when `state` is read
    bool operator==(const TextureKind& other) const;
};

struct TextureNameHash {
    uint64_t operator()(const TextureName& name) const;
};
struct TextureKindHash {
    uint64_t operator()(const TextureKind& kind) const;
};

// Every distinct name and texture met in a scan.
class TextureCatalog {
public:
    uint32_t add_name(const TextureName& name) { return names_.add(name); }
    uint32_t add_kind(const TextureKind& kind) { return kinds_.add(kind); }
    // A texture by its parts; for tests and for renamed textures.
    uint32_t add(const std::string& name, uint32_t width, uint32_t height, PictureState state = PictureState::not_read,
                 uint64_t picture = 0);
    // The same texture under another name.
    uint32_t renamed(uint32_t kind, const std::string& name);

    [[nodiscard]] const TextureKind& kind(uint32_t id) const { return kinds_[id]; }
    [[nodiscard]] const TextureName& name(uint32_t id) const { return names_[id]; }
    [[nodiscard]] std::string name_of(uint32_t kind) const { return names_[kinds_[kind].name].str(); }
    [[nodiscard]] std::size_t name_count() const { return names_.size(); }
    [[nodiscard]] std::size_t kind_count() const { return kinds_.size(); }

private:
    InternTable<TextureName, TextureNameHash> names_;
    InternTable<TextureKind, TextureKindHash> kinds_;
};

// Where an map's textures come from, which decides whether mipshift can rename them.
enum class MapSource : uint8_t {
    quake,  // a version-29 map
    bsp2,   // a "BSP2" or "2PSB" map: same texture lump, but mipshift does not edit it
    // a version-29 map whose texture headers share bytes with what leads to
    // them, another header, or another member of its archive: mipshift refuses it
    overlapping,
};

struct ScannedMap {
    std::string file;                // the file as found: a loose .bsp or the .pak holding the map
    std::string member;              // the archive member's name; empty for a loose .bsp
    std::vector<uint32_t> textures;  // present textures in lump order, as catalog kinds
    MapSource source = MapSource::quake;
    // The map's place, which finds it again: its file's index in the scan's
    // files, and its index in the archive's directory (-1 for a loose map).
    uint32_t file_index = 0;
    int32_t member_index = -1;
    uint32_t folder = UINT32_MAX;  // its game folder in ScanData::folders; UINT32_MAX: none known

    [[nodiscard]] bool editable() const { return source == MapSource::quake; }
};

// Why a map's use of a name is left as it is (by the plan of -w, or as -c
// finds a line that mipshift would not carry out, or not give back).
enum class LeftReason : uint8_t {
    map_field,     // the map's name can not be written in a configuration
    name_field,    // the texture's name can not be written in one
    held_twice,    // the map holds the name twice, or in two cases: -u could not give it back
    two_sizes,     // the map itself uses the name with two sizes
    two_pictures,  // ... or with two pictures
    // members of one name in an archive (one line reaches them all) use it
    // with two sizes, or with two pictures
    members_two_sizes,
    members_two_pictures,
    no_free_name,  // no new name fits in the old one's length
    bsp2,          // a BSP2 map, which mipshift does not edit
    overlapping,   // a map whose texture headers share bytes with what leads to them: mipshift refuses it
};

// The one wording of each reason: "the map uses it with two sizes".
const char* left_reason_text(LeftReason why);

// Why mipshift can not rename in a map of this source (bsp2 or overlapping: one that is not editable).
LeftReason not_editable_reason(MapSource source);

// A lump of the game met in the scan: an archive's member, or a loose file
// under a scanned folder (member -1).
struct GameLump {
    const char* name = "";  // "gfx/palette.lmp" or "gfx/conback.lmp"
    std::string file;
    int32_t member = -1;
};

// The lump name ("gfx/palette.lmp", "gfx/conback.lmp") that a member's name
// or a file's path ends in, in any case; nullptr for any other.
const char* game_lump_name(const std::string& path);
constexpr const char* palette_lump = "gfx/palette.lmp";
constexpr const char* conback_lump = "gfx/conback.lmp";

// A replacement texture's file met in the scan (replacement_textures.h): a
// loose file under a scanned folder, or an archive's member.
struct ReplacementFile {
    std::string file;
    std::string member;  // the member's name; empty for a loose file
    // Its game folder in ScanData::folders (UINT32_MAX: none known), and
    // for a loose file where its path in the game folder begins ("textures/...").
    uint32_t folder = UINT32_MAX;
    std::size_t root = 0;
    int32_t index = -1;  // the member's index in the archive's directory
};

// A game folder as the engine reads it: the base game (id1) or a mod over
// it, each with its archives (pak0.pak, pak1.pak, ...) and loose files.
struct GameFolder {
    std::string path;      // as the user reads it: "quake/id1", "." for the current folder
    std::string key;       // the absolute path: one folder however it was reached
    std::string base_key;  // the key of the id1 folder beside it; empty for id1 itself or none
    bool base = false;     // it is id1 (any case)
};

// A map or archive left out of the scan because it is damaged; the plan
// covers the rest.
struct DamagedFile {
    std::string label;  // the map or the archive as the user reads it
    std::string why;    // "damaged texture lump (couldn't read the number of textures)"
    bool archive = false;
};

// A texture that the GL engine makes for itself under a name a map may also
// use (see add_engine_textures).
struct EngineTexture {
    uint32_t kind = 0;  // in the catalog: its name, its size and a picture like no map's
    // False for the console background when no gfx/conback.lmp gave its
    // size: it has none, and clashes with every size.
    bool size_known = true;
};

struct ScanData {
    TextureCatalog catalog;
    std::vector<std::string> files;  // the files read, in order: a map's file_index counts here
    std::vector<ScannedMap> maps;    // in scan order
    // The game's lumps in the order they override each other: loose files
    // first, then archives' members in scan order; the last usable one counts.
    std::vector<GameLump> lumps;
    // The replacement textures: loose files first, then archives' members in scan order.
    std::vector<ReplacementFile> replacements;
    std::vector<GameFolder> folders;  // the game folders of the files read, as met
    // The size of the console background in the last usable gfx/conback.lmp
    // (the game's, or a mod's that overrides it), when one was found.
    bool conback_known = false;
    uint32_t conback_width = 0;
    uint32_t conback_height = 0;
    int maps_left_out = 0;             // maps of another game, warned about and not read
    std::vector<DamagedFile> damaged;  // damaged maps and archives, warned about and not read
    // The number of each distinct picture read: a texture's `picture`.
    PictureIds pictures;
    // The engine's own textures, users of their names beside the maps (which
    // they are not: no map index stands for them). Empty until add_engine_textures.
    std::vector<EngineTexture> engine;
};

// Fills `scan.engine` with the textures that the GL engine makes for itself
// under names a map may also use (find_clashes lists them first, and the
// plan lets them keep their names, as the engine loads them first): the
// console font "charset" (128x128), the console background "conback" (at
// the size of the game's gfx/conback.lmp; of unknown size, which clashes
// with every size, when none was read) and the QuakeWorld client's
// "crosshair" (8x8). Their pictures count as unlike any map's: a map texture
// of such a name is never shown. Call once, after reading.
void add_engine_textures(ScanData& scan);

// What an engine texture is, for the report: "the console font".
std::string engine_texture_role(const std::string& name);

// True for a name that the engine hands to its sky code, which never caches
// it by name: it begins with lower-case "sky" (the test is case-sensitive,
// so "Sky1" is cached like any other name).
bool is_sky_name(const std::string& name);

// True for a name that the GL engine never looks up in its texture cache,
// so that it can never clash: a sky name, and the empty name (the engine
// looks a texture up only when its name is not empty).
bool never_cached(const std::string& name);

// True for the textures that map compilers use to mark brushes and that the
// engine never draws (clip, skip, trigger, hint, origin and the like),
// compared without case. The engine still caches them, so their size matters.
bool is_tool_texture(const std::string& name);

// A liquid whose name's start the engine (and some engines' effects) read:
// "*lava...", "*slime...", "*tele..."; any other "*" name is water.
struct Liquid {
    const char* prefix;  // "*lava"
    const char* shown;   // what the page calls it: "lava"
};

// The liquid that `name` starts with, in any case, or nullptr.
const Liquid* liquid_of(const std::string& name);

// How a texture looks to the engine's cache, as far as the scan knows it.
struct TextureLook {
    uint32_t width = 0;
    uint32_t height = 0;
    bool known = false;  // `picture` holds the hash of the picture
    uint64_t picture = 0;
};

// A kind's look; a picture that was not read (or was damaged) is unknown.
TextureLook look_of(const TextureKind& kind);

// True when the engine can hold both under one name: one size, and one
// picture unless either picture is unknown.
bool compatible(const TextureLook& a, const TextureLook& b);

// The map as the user reads it: "maps/custom.bsp" or "pak0.pak(maps/e1m1.bsp)"
// (the file's path as the system writes it: "maps\custom.bsp" on Windows; an
// archive member's name as the archive holds it).
std::string map_label(const ScannedMap& map);

// An archive's member as the user reads it: "pak0.pak(gfx/palette.lmp)";
// the file alone when `member` is empty.
std::string place_label(const std::string& file, const std::string& member);

// The map column of the map's configuration lines: the archive member's name,
// or a loose file's own name as the renamer takes it (get_filename).
std::string map_column(const std::string& file, const std::string& member);

// `text` as every output that a person or a script reads shows it (the
// report, the warnings, the page, the JSON, the comments of -w): the bytes
// 0x20-0x7E as themselves but a backslash doubled, every other byte as \xNN
// in lower-case hex. The same name reads the same everywhere (caf\xe9\x01x),
// can neither break a line nor hide characters, and decodes back to its bytes.
std::string printable(const std::string& text);

// A file's path as the user reads it: by the rule of printable(), with the
// system's folder separator as itself.
std::string shown_path(const std::string& path);

// "1 map", "2 maps".
std::string count_text(std::size_t count, const char* one, const char* many);

// "64x32".
std::string size_text(uint32_t width, uint32_t height);
