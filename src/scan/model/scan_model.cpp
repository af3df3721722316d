/*
 * Turns texture names, sizes and picture hashes into values that can be compared, and words them
 * for the user. A name is interned before the kind that uses it, so a kind refers to its name by
 * number and equal textures share one catalog number. The engine's own textures enter the same
 * catalog, once the console background's size has been read. Text is escaped only when it is
 * shown, not when it is compared.
 */
#include "scan/model/scan_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/hash.h"
#include "base/names.h"
#include "base/platform.h"
#include "mapfiles/formats.h"

TextureName::TextureName(const char* bytes, std::size_t len)
{
    // A longer name is cut to the field's size before the copy, so two names that differ only past
    // byte 16 become one. A NUL is not looked for: the caller passes the length up to it.
    size = static_cast<unsigned char>(std::min<std::size_t>(len, field_size));
    std::memcpy(text, bytes, size);
}

bool TextureName::operator==(const TextureName& other) const
{
    return size == other.size && std::memcmp(text, other.text, size) == 0;
}

bool TextureKind::operator==(const TextureKind& other) const
{
    // `picture` counts even when `state` says that it was not read, so such kinds are equal only
    // if they carry the same filler, 0 by default.
    return name == other.name && width == other.width && height == other.height && state == other.state &&
           picture == other.picture;
}

uint64_t TextureNameHash::operator()(const TextureName& name) const
{
    return fnv_bytes(fnv_offset_basis, name.text, name.size);
}

uint64_t TextureKindHash::operator()(const TextureKind& kind) const
{
    // The fields are gathered into an array because the struct can have padding after its one-byte
    // state; hashing its raw bytes could give equal kinds different hashes. The first result seeds
    // the second call, which adds the picture.
    const uint32_t fields[] = {kind.name, kind.width, kind.height, static_cast<uint32_t>(kind.state)};
    return fnv_bytes(fnv_bytes(fnv_offset_basis, fields, sizeof fields), &kind.picture, sizeof kind.picture);
}

uint32_t TextureCatalog::add(const std::string& name, uint32_t width, uint32_t height, PictureState state,
                             uint64_t picture)
{
    return add_kind({add_name(TextureName(name)), width, height, state, picture});
}

uint32_t TextureCatalog::renamed(uint32_t kind, const std::string& name)
{
    // Works on a copy, as the catalog's entry is shared by the maps that hold this texture; the
    // old number keeps the old name.
    TextureKind copy = kinds_[kind];
    copy.name = add_name(TextureName(name));
    return add_kind(copy);
}

namespace {

struct EngineTextureDef {
    const char* name;
    const char* role;
    uint32_t width;
    uint32_t height;
};

// The engine's own textures, with their fixed sizes; conback takes the lump's.
constexpr EngineTextureDef engine_textures[] = {
    {"charset", "the engine's console font", 128, 128},
    {"conback", "the engine's console background", 0, 0},
    {"crosshair", "the QuakeWorld client's crosshair", 8, 8},
};

// A picture hash no map's picture can be told from in practice; the engine's
// pictures are not read, but are never a map's.
constexpr uint64_t engine_picture = 0x454E47494E45ull;

}  // namespace

void add_engine_textures(ScanData& scan)
{
    scan.engine.clear();
    for (const EngineTextureDef& tex : engine_textures) {
        const bool conback = std::strcmp(tex.name, "conback") == 0;
        const uint32_t width = conback ? scan.conback_width : tex.width;
        const uint32_t height = conback ? scan.conback_height : tex.height;
        // Marked as read so that compatible() compares the picture: a map's 128x128 "charset"
        // whose picture was read still differs from the engine's, while one with an unread picture
        // counts as compatible.
        const uint32_t kind = scan.catalog.add(tex.name, width, height, PictureState::read, engine_picture);
        scan.engine.push_back({kind, !conback || scan.conback_known});
    }
}

std::string engine_texture_role(const std::string& name)
{
    for (const EngineTextureDef& tex : engine_textures) {
        if (name == tex.name)
            return tex.role;
    }
    return "the engine";
}

const Liquid* liquid_of(const std::string& name)
{
    static const Liquid liquids[] = {{"*lava", "lava"}, {"*slime", "slime"}, {"*tele", "teleport"}};
    for (const Liquid& liquid : liquids) {
        const std::size_t length = std::strlen(liquid.prefix);
        // Only the prefix's length is compared, once the name is known to be that long: "*LAVA1"
        // gives the lava entry, "*lav" gives none. The pointer returned is into the static table,
        // so it outlives the call.
        if (name.size() >= length && names_equal(name.c_str(), length, liquid.prefix, length))
            return &liquid;
    }
    return nullptr;
}

TextureLook look_of(const TextureKind& kind)
{
    const bool known = kind.state == PictureState::read;
    return {kind.width, kind.height, known, known ? kind.picture : 0};
}

bool compatible(const TextureLook& a, const TextureLook& b)
{
    return a.width == b.width && a.height == b.height && (!a.known || !b.known || a.picture == b.picture);
}

bool is_sky_name(const std::string& name)
{
    return name.compare(0, 3, "sky") == 0;
}

bool never_cached(const std::string& name)
{
    return name.empty() || is_sky_name(name);
}

bool is_tool_texture(const std::string& name)
{
    // The brush markers of the Quake map compilers; the faces of the
    // "*...skip" liquids are left out like those of "skip".
    static const char* const tools[] = {
        "clip", "skip", "trigger", "hint", "hintskip", "origin", "nodraw", "*waterskip", "*slimeskip", "*lavaskip",
    };
    for (const char* tool : tools) {
        if (names_equal(name.c_str(), tool))
            return true;
    }
    return false;
}

const char* left_reason_text(LeftReason why)
{
    switch (why) {
    case LeftReason::map_field:
        return "the map's name can not be written in a configuration";
    case LeftReason::name_field:
        return "the name can not be written in a configuration";
    case LeftReason::held_twice:
        return "the map holds it more than once, or also in another case";
    case LeftReason::two_sizes:
        return "the map uses it with two sizes";
    case LeftReason::two_pictures:
        return "the map uses it with two pictures";
    case LeftReason::members_two_sizes:
        return "the archive's members of this name (one line renames them all) use it with two sizes";
    case LeftReason::members_two_pictures:
        return "the archive's members of this name (one line renames them all) use it with two pictures";
    case LeftReason::no_free_name:
        return "no free new name fits in its length";
    case LeftReason::bsp2:
        return "mipshift can not rename textures in BSP2 maps";
    case LeftReason::overlapping:
        return "its texture headers share bytes with what leads to them, another header or another member "
               "of its archive";
    }
    return "";
}

LeftReason not_editable_reason(MapSource source)
{
    return source == MapSource::bsp2 ? LeftReason::bsp2 : LeftReason::overlapping;
}

const char* game_lump_name(const std::string& path)
{
    for (const char* lump : {palette_lump, conback_lump}) {
        const std::size_t len = std::strlen(lump);
        // The length test comes first because the subtraction is unsigned and would wrap on a
        // shorter path.
        if (path.size() < len || !names_equal(path.c_str() + path.size() - len, lump))
            continue;
        // The whole member name, or a loose file's folder "gfx" and name.
        const std::size_t at = path.size() - len;
        // "mod/gfx/palette.lmp" matches, with `at` 4 just after a slash; "xgfx/palette.lmp" has
        // `at` 1 after an x and does not. The constant is returned, so the caller gets its
        // lower-case spelling whatever the path's case.
        if (at == 0 || path[at - 1] == '/' || path[at - 1] == '\\')
            return lump;
    }
    return nullptr;
}

std::string map_label(const ScannedMap& map)
{
    return place_label(map.file, map.member);
}

std::string place_label(const std::string& file, const std::string& member)
{
    if (member.empty())
        return shown_path(file);
    return shown_path(file) + "(" + printable(member) + ")";
}

std::string map_column(const std::string& file, const std::string& member)
{
    // The bytes stay unescaped, unlike in map_label, since this name goes into a configuration
    // line.
    return member.empty() ? std::string(get_filename(file.c_str())) : member;
}

namespace {

// One byte by the one escape rule of printable().
void append_printable(std::string& shown, char c)
{
    static const char digits[] = "0123456789abcdef";
    const unsigned char byte = static_cast<unsigned char>(c);
    // Tested before the printable range, which holds the backslash too; left single, a name with
    // the four characters \x41 would read like an escaped byte.
    if (byte == '\\') {
        shown += "\\\\";
    } else if (byte >= 0x20 && byte <= 0x7E) {
        shown += c;
    } else {
        // 0xE9 becomes \xe9: the high half, 14, picks 'e' and the low half, 9, picks '9'. The
        // unsigned copy keeps the index from going negative where char is signed.
        shown += "\\x";
        shown += digits[byte >> 4];
        shown += digits[byte & 0xF];
    }
}

}  // namespace

std::string printable(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text)
        append_printable(shown, c);
    return shown;
}

std::string shown_path(const std::string& path)
{
    // A folder separator as the system writes it (a backslash on Windows, where
    // either byte separates folders); every other byte by the one rule.
    const char separator = path_for_display("/").front();
    std::string shown;
    shown.reserve(path.size());
    for (const char c : path_for_display(path)) {
        // The separator is let through before the escape rule sees it, or a Windows path would
        // show its backslashes doubled.
        if (c == separator)
            shown += c;
        else
            append_printable(shown, c);
    }
    return shown;
}

std::string count_text(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string size_text(uint32_t width, uint32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}
