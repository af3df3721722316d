#include "scan/image_reader.h"

#include <cstring>
#include <memory>

#include "base/names.h"
#include "mapfiles/binfile.h"
#include "mapfiles/formats.h"
#include "mapfiles/le.h"
#include "mapfiles/pakdir.h"
#include "mapfiles/texdir.h"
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

// Reads the archive's directory into `directory` (nothing for an archive
// without members: `dirlen` 0); false after reporting why it could not.
bool read_directory(std::FILE* data, const std::string& shown, std::unique_ptr<unsigned char[]>& directory,
                    int32_t& dirlen)
{
    packheader_t header;
    if (read_pack_header(data, header) != pakdir_ok) {
        scan_error("%s: couldn't read the pack header; file skipped\n", shown.c_str());
        return false;
    }
    if (std::memcmp(header.id, "PACK", 4) != 0) {
        scan_error("%s: not a pak file; file skipped\n", shown.c_str());
        return false;
    }
    switch (read_pack_directory(data, header, directory)) {
    case pakdir_ok:
        dirlen = header.dirlen;
        return true;
    case pakdir_memory:
        scan_error("%s: damaged pack directory (length %li); file skipped\n", shown.c_str(),
                   static_cast<long>(header.dirlen));
        return false;
    default:
        scan_error("%s: couldn't read the pack directory; file skipped\n", shown.c_str());
        return false;
    }
}

// The version field as the user knows it: "30", or the magic text ("IBSP").
std::string version_text(int32_t version)
{
    unsigned char bytes[4];
    write_le32(bytes, version);
    std::string magic;
    for (const unsigned char c : bytes) {
        if (c < 32 || c > 126)
            return std::to_string(version);
        magic += static_cast<char>(c);
    }
    return "\"" + magic + "\"";
}

// Reads the image at `bspofs` (a whole file: 0, 0) into `image`; false after
// reporting why it could not, or after warning that it is a map of another
// game (counted in `left_out`).
bool read_image(std::FILE* data, int32_t bspofs, int32_t bsplen, ScanImage& image, TextureCatalog& catalog,
                bool pictures, PictureWindow& window, int& left_out)
{
    dheader_t header;
    TextureTable table;
    texdir_result result = read_any_bsp_image_header(data, bspofs, header);
    if (result == texdir_ok && header.version != bsp_version) {
        if (header.version != bsp2_version && header.version != bsp2psb_version) {
            // Another game's map (Half-Life's are version 30) has no place in a
            // Quake cache; it is named so that the user knows it was not compared.
            scan_warning("%s: not a Quake map (version %s); left out\n", image_label(image).c_str(),
                         version_text(header.version).c_str());
            ++left_out;
            return false;
        }
        image.source = ImageSource::bsp2;
    }
    if (result == texdir_ok)
        result = read_texture_table(data, bspofs, bsplen, header, table);
    if (result != texdir_ok) {
        scan_error("%s: %s; map skipped\n", image_label(image).c_str(), texdir_problem(result));
        return false;
    }
    const lump_t& lump = header.lumps[lump_textures];
    std::vector<TextureKind> kinds(static_cast<std::size_t>(table.used));
    std::vector<PictureSpan> spans;
    for (int32_t i = 0; i < table.used; ++i) {
        const miptex_t& tex = table.slots[i].tex;
        const TextureName name(tex.name, field_length(tex.name, miptex_t::name_size));
        TextureKind& kind = kinds[std::size_t(i)];
        kind = {catalog.add_name(name), tex.width, tex.height, PictureState::not_read, 0};
        if (!pictures || is_sky_name(name.str()))
            continue;
        PictureSpan span;
        if (picture_span(table.slots[i], int64_t(bspofs) + lump.fileofs, lump.filelen, span)) {
            kind.state = PictureState::read;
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
    if (!hash_pictures(data, spans, window)) {
        scan_error("%s: couldn't read the texture pictures; map skipped\n", image_label(image).c_str());
        return false;
    }
    for (const PictureSpan& span : spans)
        kinds[span.owner].picture = span.hash;
    image.textures.reserve(kinds.size());
    for (const TextureKind& kind : kinds)
        image.textures.push_back(catalog.add_kind(kind));
    return true;
}

// The size of the console background from the 8-byte header of a
// gfx/conback.lmp member; a member too short to hold one is passed over.
void read_conback_size(std::FILE* data, const packfile_t& entry, ScanData& scan)
{
    unsigned char raw[8];
    if (entry.filelen < int32_t(sizeof raw) || !read_at(data, entry.filepos, raw, sizeof raw))
        return;
    scan.conback_width = read_le32u(raw);
    scan.conback_height = read_le32u(raw + 4);
}

}  // namespace

bool picture_span(const TextureSlot& slot, int64_t lump_start, int64_t lump_len, PictureSpan& span)
{
    const uint64_t len = uint64_t(slot.tex.width) * slot.tex.height;
    const int64_t in_lump = (slot.pos - lump_start) + int64_t(slot.tex.offsets[0]);
    if (len > uint64_t(lump_len) || !fits(in_lump, int64_t(len), lump_len))
        return false;
    span.pos = lump_start + in_lump;
    span.len = int64_t(len);
    return true;
}

bool MapReader::read_map_file(const std::string& file)
{
    bool refused = false;
    const unique_file data = open_for_reading(file.c_str(), refused);
    if (!data) {
        if (refused)
            scan_error("can not read \"%s\": access refused or not a regular file\n", shown_path(file).c_str());
        else
            scan_error("can not open \"%s\"\n", shown_path(file).c_str());
        ++errors_;
        return false;
    }
    if (chk_extension(file.c_str()) != type_pak) {
        ScanImage image;
        image.file = file;
        const int left_out = scan_.maps_left_out;
        if (!read_image(data.get(), 0, 0, image, scan_.catalog, pictures_, window_, scan_.maps_left_out)) {
            if (scan_.maps_left_out > left_out)
                return true;
            ++errors_;
            return false;
        }
        scan_.images.push_back(std::move(image));
        return true;
    }
    std::unique_ptr<unsigned char[]> directory;
    int32_t dirlen = 0;
    if (!read_directory(data.get(), shown_path(file), directory, dirlen)) {
        ++errors_;
        return false;
    }
    const int32_t entries = dirlen / packfile_t::size;
    for (int32_t i = 0; i < entries; ++i) {
        const packfile_t entry = pack_entry(directory.get(), i);
        ScanImage image;
        image.file = file;
        image.member.assign(entry.name, field_length(entry.name, packfile_t::name_size));
        if (names_equal(image.member.c_str(), "gfx/conback.lmp"))
            read_conback_size(data.get(), entry, scan_);
        // Models, sounds and the like share the archive; only maps are read.
        if (chk_extension(image.member.c_str()) != type_bsp)
            continue;
        const int left_out = scan_.maps_left_out;
        if (read_image(data.get(), entry.filepos, entry.filelen, image, scan_.catalog, pictures_, window_,
                       scan_.maps_left_out))
            scan_.images.push_back(std::move(image));
        else if (scan_.maps_left_out == left_out)
            ++errors_;
    }
    return true;
}
