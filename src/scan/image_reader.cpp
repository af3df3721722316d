/*
 * Reads one map file into the scan: a loose map gives one image, an archive one for each readable
 * member with the map extension. read_map_file records the file, opens it and hands each map to
 * read_image, which walks the texture directory, files names in the shared catalog, gathers the
 * places of the pictures and has them hashed in one call. Texture kinds enter the catalog only
 * after that, since they carry the picture hash. Errors are counted in the reader, maps of other
 * games in the scan, and the caller tells the two apart by that second counter.
 */
#include "scan/image_reader.h"

#include <string>
#include <vector>

#include "base/names.h"
#include "mapfiles/formats.h"
#include "mapfiles/game_file.h"
#include "mapfiles/le.h"
#include "scan/replacement_textures.h"
#include "scan/scan_console.h"

namespace {

// Why an image could not be read, in the user's words.
const char* texdir_problem(texdir_result result)
{
    switch (result) {
    case texdir_bsp_header:
        return "couldn't read the bsp header";
    case texdir_bsp_version:
        return "not a map of Quake";
    case texdir_texture_count:
        return "damaged texture lump (couldn't read the number of textures)";
    case texdir_offsets_memory:
    case texdir_headers_memory:
        return "not enough memory for its texture directory";
    case texdir_texture_offsets:
        return "couldn't read the texture offsets";
    case texdir_texture_headers:
        return "damaged texture directory (couldn't read a texture header)";
    case texdir_ok:
        break;
    }
    return "unknown problem";
}

// Why a file could not be opened, in the user's words; empty when it was.
std::string open_problem(game_file_result result, const std::string& file, const GameFile& opened)
{
    const std::string shown = shown_path(file);
    switch (result) {
    case game_file_ok:
        break;
    case game_file_refused:
        return "can not read \"" + shown + "\": access refused or not a regular file";
    case game_file_not_opened:
        return "can not open \"" + shown + "\"";
    case game_file_pack_header:
        return shown + ": couldn't read the pack header; file skipped";
    case game_file_not_pack:
        return shown + ": not a pak file; file skipped";
    case game_file_directory_memory:
        return shown + ": damaged pack directory (length " + std::to_string(opened.header().dirlen) + "); file skipped";
    case game_file_directory:
        return shown + ": couldn't read the pack directory; file skipped";
    }
    return {};
}

// The version field as the user knows it: "30", or the magic text ("IBSP").
std::string version_text(int32_t version)
{
    unsigned char bytes[4];
    // Little-endian order gives back the bytes as they stand in the file. Version 30 becomes 30,
    // 0, 0, 0, and since 30 is below 32 the number is returned; only four printable bytes give the
    // quoted text.
    write_le32(bytes, version);
    std::string magic;
    for (const unsigned char c : bytes) {
        if (c < 32 || c > 126)
            return std::to_string(version);
        magic += static_cast<char>(c);
    }
    return "\"" + magic + "\"";
}

// Reads the map at `member` of `file` into `image`; false after reporting
// why it could not, or after warning that it is a map of another game
// (counted in `left_out`).
bool read_image(GameFile& file, int32_t member, ScanImage& image, TextureCatalog& catalog, bool pictures,
                PictureWindow& window, int& left_out)
{
    MapTextures map;
    const texdir_result result = read_map(file, member, map);
    // Tested before the general failure below, because this case is a warning and not an error. A
    // version failure of any other family falls through and is reported as an error.
    if (result == texdir_bsp_version && map.family == map_family::other) {
        // Another game's map (Half-Life's are version 30) has no place in a
        // Quake cache; it is named so that the user knows it was not compared.
        scan_warning("%s: not a Quake map (version %s); left out\n", image_label(image).c_str(),
                     version_text(map.header.version).c_str());
        ++left_out;
        return false;
    }
    if (result != texdir_ok) {
        scan_error("%s: %s; map skipped\n", image_label(image).c_str(), texdir_problem(result));
        return false;
    }
    if (map.family == map_family::bsp2) {
        image.source = ImageSource::bsp2;
    } else if (!map.headers_apart) {
        // The engine loads it, so its names still clash; mipshift refuses to
        // write in it, so the plan must leave it as it is.
        image.source = ImageSource::overlapping;
        scan_warning("%s: %s; mipshift refuses to rename in it\n", image_label(image).c_str(),
                     obstacle_text(Obstacle::overlapping));
    }
    const TextureTable& table = map.table;
    // One entry for each used slot, in slot order, so that a slot's index also finds its kind.
    std::vector<TextureKind> kinds(static_cast<std::size_t>(table.used));
    std::vector<PictureSpan> spans;
    for (int32_t i = 0; i < table.used; ++i) {
        const miptex_t& tex = table.slots[i].tex;
        const TextureName name(tex.name, field_length(tex.name, miptex_t::name_size));
        TextureKind& kind = kinds[std::size_t(i)];
        // The name is filed before the pictures are read, so a map skipped at the hashing step has
        // already added its names. The hash stays 0 for a picture that is not read or is damaged;
        // the state tells that from a real hash.
        kind = {catalog.add_name(name), tex.width, tex.height, PictureState::not_read, 0};
        if (!pictures || is_sky_name(name.str()))
            continue;
        PictureSpan span;
        if (picture_span(table.slots[i], map.lump_start(), map.lump_length(), span)) {
            kind.state = PictureState::read;
            // Skipped and damaged textures have no span, so a position in spans is not a slot
            // index. The owner leads the hash back to its kind.
            span.owner = uint32_t(i);
            spans.push_back(span);
        } else {
            kind.state = PictureState::damaged;
            scan_warning(
                "%s: the picture of \"%s\" (%s) does not lie inside the texture lump; left out of the "
                "picture comparison\n",
                image_label(image).c_str(), printable(name.str()).c_str(), size_text(tex.width, tex.height).c_str());
        }
    }
    if (!hash_pictures(file.data(), spans, window)) {
        scan_error("%s: couldn't read the texture pictures; map skipped\n", image_label(image).c_str());
        return false;
    }
    // The hashes must be in place before add_kind below, which is given the whole kind, picture
    // included.
    for (const PictureSpan& span : spans)
        kinds[span.owner].picture = span.hash;
    image.textures.reserve(kinds.size());
    for (const TextureKind& kind : kinds)
        image.textures.push_back(catalog.add_kind(kind));
    return true;
}

}  // namespace

bool picture_span(const TextureSlot& slot, int64_t lump_start, int64_t lump_len, PictureSpan& span)
{
    // Multiplied in 64 bits, as the product of two large sizes does not fit in 32.
    const uint64_t len = uint64_t(slot.tex.width) * slot.tex.height;
    // The first offset counts from the texture's own header, not from the lump. With the lump at
    // 1000, the header at 1100 and an offset of 40, the picture starts 140 bytes into the lump, at
    // 1140 in the file; at 64x64 it takes 4096 bytes and ends at 4236 in the lump.
    const int64_t in_lump = (slot.pos - lump_start) + int64_t(slot.tex.offsets[0]);
    // The length is compared unsigned first: a product of 2^63 or more would turn negative in the
    // cast that follows. On failure the span is left untouched.
    if (len > uint64_t(lump_len) || !fits(in_lump, int64_t(len), lump_len))
        return false;
    span.pos = lump_start + in_lump;
    span.len = int64_t(len);
    return true;
}

bool MapReader::read_map_file(const std::string& file)
{
    // Taken before the push, so it is the position the file is about to get. The file is listed
    // even when it can not be opened.
    const uint32_t index = uint32_t(scan_.files.size());
    scan_.files.push_back(file);
    GameFile opened;
    const game_file_result result = opened.open(file);
    if (result != game_file_ok) {
        scan_error("%s\n", open_problem(result, file, opened).c_str());
        ++errors_;
        return false;
    }
    if (!opened.archive()) {
        ScanImage image;
        image.file = file;
        image.file_index = index;
        // read_image returns false both for an error and for another game's map. Only the latter
        // raises this counter, so the value from before the call tells which it was; a map left
        // out does not count as an error.
        const int left_out = scan_.maps_left_out;
        if (!read_image(opened, whole_file, image, scan_.catalog, pictures_, window_, scan_.maps_left_out)) {
            if (scan_.maps_left_out > left_out)
                return true;
            ++errors_;
            return false;
        }
        scan_.images.push_back(std::move(image));
        return true;
    }
    for (int32_t i = 0; i < opened.member_count(); ++i) {
        ScanImage image;
        image.file = file;
        image.member = opened.member_name(i);
        image.file_index = index;
        image.member_index = i;
        // Lumps and replacement textures are recognized by member name alone and recorded before
        // the extension test, which would otherwise pass them over.
        if (const char* lump = game_lump_name(image.member))
            scan_.lumps.push_back({lump, file, i});
        if (!replacement_names(image.member, true).empty())
            scan_.replacements.push_back({file, image.member});
        // Models, sounds and the like share the archive; only maps are read.
        if (chk_extension(image.member.c_str()) != type_bsp)
            continue;
        // Taken anew for each member, since earlier members may have raised the counter. A failed
        // member adds one error and the loop goes on.
        const int left_out = scan_.maps_left_out;
        if (read_image(opened, i, image, scan_.catalog, pictures_, window_, scan_.maps_left_out))
            scan_.images.push_back(std::move(image));
        else if (scan_.maps_left_out == left_out)
            ++errors_;
    }
    return true;
}
