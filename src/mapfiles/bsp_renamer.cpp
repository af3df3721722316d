#include "mapfiles/bsp_renamer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "mapfiles/binfile.h"
#include "mapfiles/formats.h"
#include "mapfiles/le.h"
#include "run/report.h"
#include "run/runstate.h"
#include "run/text.h"

namespace {

// An error is one text on standard output and a shorter one on the error
// stream. The standard-output texts of the read errors start with a line
// break: they end the "Found map" line of an archive member.
struct ErrorPair {
    const char* out;
    const char* err;
};

constexpr ErrorPair error_bsp_header = {"\n- Error: couldn't read bsp header\n",
                                        "Error: couldn't read bsp header\n"};
constexpr ErrorPair error_bsp_version = {"\n- Error: unknown BSP version\n", "Error: unknown BSP version\n"};
constexpr ErrorPair error_texture_count = {"\n- Error: couldn't read number of textures\n",
                                           "Error: couldn't read number of textures\n"};
constexpr ErrorPair error_offsets_memory = {"\n- Error: couldn't allocate memory for texture offsets\n",
                                            "Error: couldn't allocate memory for texture offsets\n"};
constexpr ErrorPair error_texture_offsets = {"\n- Error: couldn't read texture offsets\n",
                                             "Error: couldn't read texture offsets\n"};
constexpr ErrorPair error_headers_memory = {"\n- Error: couldn't allocate memory for texture headers\n",
                                            "Error: couldn't allocate memory for texture headers\n"};
constexpr ErrorPair error_texture_headers = {"\n- Error: couldn't read texture headers\n",
                                             "Error: couldn't read texture headers\n"};
constexpr ErrorPair error_header_write = {"- Error: couldn't write texture header\n",
                                          "Error: couldn't write texture header\n"};

constexpr int name_size = miptex_t::name_size;

void report_error(const ErrorPair& error)
{
    report_out("%s", error.out);
    report_echo("%s", error.err);
    flag_error = 2;
}

// A present texture: its header as read, and the absolute position it was
// read from, which is the only place it may ever be written back to.
struct TextureSlot {
    miptex_t tex;
    int64_t pos = 0;
};

// Room for one slot per offset; only the present textures fill it.
struct TextureTable {
    std::unique_ptr<TextureSlot[]> slots;
    int32_t used = 0;    // present textures, in lump order
    int32_t absent = 0;  // offsets of -1
};

// The texture lump of the image.
struct TextureLump {
    int64_t start = 0;    // absolute position: image start + fileofs
    int32_t fileofs = 0;  // offset inside the image
    int32_t length = 0;
};

// Length of the image that starts at `bspofs`. A single BSP file (start 0,
// length 0) is the whole file. An archive member keeps the length its
// directory gives, also 0 or less, so a broken member can never reach into
// the rest of the archive. -1 when the file's size cannot be told.
int64_t image_length(std::FILE* data, int32_t bspofs, int32_t bsplen)
{
    if (bspofs == 0 && bsplen == 0)
        return file_size(data);
    return bsplen;
}

// Reads the BSP header at `bspofs` and accepts version 29 only; false after
// reporting the error.
bool read_bsp_header(std::FILE* data, int32_t bspofs, dheader_t& header)
{
    unsigned char raw[dheader_t::size];
    if (!read_at(data, bspofs, raw, sizeof raw)) {
        report_error(error_bsp_header);
        return false;
    }
    header = decode_dheader(raw);
    if (header.version != bsp_version) {
        report_error(error_bsp_version);
        return false;
    }
    return true;
}

// Reads the texture count. The lump must lie inside the image, and the count
// with its offsets must lie inside the lump: a negative or oversized count in
// a damaged map is refused here, so the tables below are never larger than
// the lump that fills them. False after reporting the error.
bool read_texture_count(std::FILE* data, const TextureLump& lump, int64_t image_len, int32_t& count)
{
    unsigned char raw[4];
    bool ok = fits(lump.fileofs, lump.length, image_len) && read_at(data, lump.start, raw, sizeof raw);
    if (ok) {
        count = read_le32(raw);
        ok = count >= 0 && 4 * (int64_t(count) + 1) <= lump.length;
    }
    if (!ok)
        report_error(error_texture_count);
    return ok;
}

// Reads the count again together with the `count` offsets that follow it.
// Returns the block (4 * (count + 1) bytes), or nullptr after reporting.
std::unique_ptr<unsigned char[]> read_texture_offsets(std::FILE* data, const TextureLump& lump, int32_t count)
{
    const std::size_t block_size = 4 * (std::size_t(count) + 1);
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[block_size]);
    if (!block) {
        report_error(error_offsets_memory);
        return nullptr;
    }
    if (!read_at(data, lump.start, block.get(), block_size)) {
        report_error(error_texture_offsets);
        return nullptr;
    }
    return block;
}

// Reads the header of every present texture into the table, in lump order,
// and counts the absent ones (offset -1). A header must lie wholly inside the
// texture lump; one that does not is a failed read, so no slot can ever point
// outside the lump. False after reporting the error.
bool read_texture_headers(std::FILE* data, const TextureLump& lump, const unsigned char* offsets,
                          int32_t count, TextureTable& table)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t dataofs = read_le32(offsets + 4 * (int64_t(i) + 1));
        if (dataofs == miptex_absent) {
            ++table.absent;
            continue;
        }
        const int64_t pos = lump.start + dataofs;
        unsigned char raw[miptex_t::size];
        if (!fits(dataofs, miptex_t::size, lump.length) || !read_at(data, pos, raw, sizeof raw)) {
            report_error(error_texture_headers);
            return false;
        }
        TextureSlot& slot = table.slots[table.used++];
        slot.tex = decode_miptex(raw);
        slot.pos = pos;
    }
    return true;
}

// The first slot named `name` (any case), or nullptr. A name field without a
// NUL is compared over its 16 bytes only.
TextureSlot* find_slot(const TextureTable& table, const char* name)
{
    for (int32_t i = 0; i < table.used; ++i) {
        if (names_equal(table.slots[i].tex.name, name_size, name, name_size))
            return &table.slots[i];
    }
    return nullptr;
}

// Printing width of a name field: up to its NUL, or all 16 bytes without one.
int name_length(const char* field)
{
    return static_cast<int>(field_length(field, name_size));
}

// Writes `newname` over the first `orgnamelength` bytes of the name field,
// padded with NUL bytes, and a NUL at index `orgnamelength`; the bytes after
// that index keep their values, so an undo restores the field exactly. The
// list keeps newname within orgnamelength and both within 15 characters; a
// record that does not is clamped so the copy never leaves the field.
void rename_in_memory(miptex_t& tex, const texentry& entry)
{
    const std::size_t new_len = field_length(entry.newname, max_texname_length);
    const std::size_t asked = entry.orgnamelength > 0 ? std::size_t(entry.orgnamelength) : 0;
    const std::size_t width = std::clamp(asked, new_len, std::size_t(max_texname_length));
    std::memset(tex.name, 0, width + 1);
    std::memcpy(tex.name, entry.newname, new_len);
}

// Writes the slot's 40-byte header back to the position it was read from.
bool write_texture_header(std::FILE* data, const TextureSlot& slot)
{
    unsigned char raw[miptex_t::size];
    encode_miptex(slot.tex, raw);
    return write_at(data, slot.pos, raw, sizeof raw);
}

// Applies the map's renames in list order. Each sees the names as the earlier
// ones left them, so a rename a -> b followed by b -> c renames twice. Stops
// at the first failed write.
void apply_renames(std::FILE* data, mapentry* map, const TextureTable& table)
{
    for (texentry* entry = map->textures; entry; entry = entry->next) {
        TextureSlot* slot = find_slot(table, entry->oldname);
        if (!slot)
            continue;
        entry->found = 1;
        // A rename that only changes the case of a name meets its own slot here.
        if (const TextureSlot* taken = find_slot(table, entry->newname)) {
            report("- Warning: Can *not* rename \"%.*s\" as new texture name \"%.*s\" already exists\n",
                   name_length(slot->tex.name), slot->tex.name, name_length(taken->tex.name), taken->tex.name);
            continue;
        }
        report("- Renaming \"%.*s\" to \"%.*s\"\n", name_length(slot->tex.name), slot->tex.name,
               name_length(entry->newname), entry->newname);
        rename_in_memory(slot->tex, *entry);
        if (flag_test)
            continue;
        // Counted as changed only once the header has reached the file.
        if (!write_texture_header(data, *slot)) {
            report_error(error_header_write);
            return;
        }
        entry->changed = 1;
    }
}

// Reads the texture directory of an accepted image and renames in it.
void process_textures(std::FILE* data, int32_t bspofs, int32_t bsplen, const dheader_t& header, mapentry* map)
{
    const lump_t& entry = header.lumps[lump_textures];
    const TextureLump lump = {int64_t(bspofs) + entry.fileofs, entry.fileofs, entry.filelen};

    int32_t count = 0;
    if (!read_texture_count(data, lump, image_length(data, bspofs, bsplen), count))
        return;
    const std::unique_ptr<unsigned char[]> offsets = read_texture_offsets(data, lump, count);
    if (!offsets)
        return;
    TextureTable table;
    table.slots.reset(new (std::nothrow) TextureSlot[std::size_t(count)]);
    if (!table.slots) {
        report_error(error_headers_memory);
        return;
    }
    if (!read_texture_headers(data, lump, offsets.get(), count, table))
        return;
    // An error on an earlier member of the same archive also ends here.
    if (flag_error != 0)
        return;
    report_out("(%li textures)\n", static_cast<long>(count - table.absent));
    apply_renames(data, map, table);
}

}  // namespace

void process_bspfile(std::FILE* data, int32_t bspofs, int32_t bsplen, mapentry* map)
{
    dheader_t header;
    if (!read_bsp_header(data, bspofs, header))
        return;
    // A single BSP file listed without textures: nothing to rename, nothing to record.
    if (!map)
        return;
    map->found = 1;
    process_textures(data, bspofs, bsplen, header, map);
}
