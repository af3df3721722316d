#include "mapfiles/bsp_renamer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "base/names.h"
#include "mapfiles/binfile.h"
#include "mapfiles/formats.h"
#include "mapfiles/rename_rule.h"
#include "mapfiles/renamer_rules.h"
#include "mapfiles/texdir.h"
#include "run/report.h"
#include "run/runstate.h"

namespace {

constexpr int name_size = miptex_t::name_size;

// An error is one text on standard output and a shorter one on the error
// stream. A reading error's text on standard output starts with a line
// break: it ends the "Found map" line of an archive member.
void report_reading_error(texdir_result result)
{
    const char* text = map_error_text(result);
    report_out("\n- Error: %s\n", text);
    report_echo("Error: %s\n", text);
    flag_error = 2;
}

// An error once the "(n textures)" line has ended: no line break in front.
void report_rename_error(const char* text)
{
    report_out("- Error: %s\n", text);
    report_echo("Error: %s\n", text);
    flag_error = 2;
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

// Writes the slot's 16-byte name field (the rest of the header never changes)
// back to the position it was read from, in one write. If that write fails,
// the field's old bytes are written back: a write cut short must not leave a
// name that is neither the old nor the new one, which no undo could find.
bool write_name_field(std::FILE* data, const TextureSlot& slot, const char (&old_name)[name_size])
{
    if (write_at(data, slot.pos, slot.tex.name, name_size))
        return true;
    // Nothing more can be done when this fails too: the error is reported either way.
    write_at(data, slot.pos, old_name, name_size);
    return false;
}

// A name field as a text: up to its NUL, or all of its bytes without one.
std::string_view field_text(const char* field, std::size_t width)
{
    return {field, field_length(field, width)};
}

// Writes the map's renames as decide_renames() plays them on the image's
// names, in list order. Stops at the first failed write.
void apply_renames(std::FILE* data, mapentry* map, const TextureTable& table)
{
    std::vector<texentry*> entries;
    std::vector<NameChange> changes;
    std::vector<RenameOutcome> outcomes;
    try {
        for (texentry* entry = map->textures; entry; entry = entry->next) {
            entries.push_back(entry);
            changes.push_back(
                {field_text(entry->oldname, sizeof entry->oldname), field_text(entry->newname, sizeof entry->newname)});
        }
        // The names are read where the table holds them: nothing more per slot.
        const TextureNames names{std::size_t(table.used),
                                 [&table](std::size_t i) { return field_text(table.slots[i].tex.name, name_size); }};
        outcomes = decide_renames(names, changes);
    } catch (const std::bad_alloc&) {
        report_rename_error("couldn't allocate memory for texture names");
        return;
    }
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const RenameOutcome& outcome = outcomes[i];
        texentry* entry = entries[i];
        if (outcome.kind == RenameOutcome::absent)
            continue;
        entry->found = 1;
        TextureSlot* slot = &table.slots[outcome.texture];
        if (outcome.kind == RenameOutcome::refused) {
            const TextureSlot* taken = &table.slots[outcome.holder];
            report("- Warning: Can *not* rename \"%.*s\" as new texture name \"%.*s\" already exists\n",
                   name_length(slot->tex.name), slot->tex.name, name_length(taken->tex.name), taken->tex.name);
            continue;
        }
        report("- Renaming \"%.*s\" to \"%.*s\"\n", name_length(slot->tex.name), slot->tex.name,
               name_length(entry->newname), entry->newname);
        char old_name[name_size];
        std::memcpy(old_name, slot->tex.name, name_size);
        rename_in_memory(slot->tex, *entry);
        if (flag_test)
            continue;
        // Counted as changed only once the name has reached the file.
        if (!write_name_field(data, *slot, old_name)) {
            report_rename_error("couldn't write texture header");
            return;
        }
        entry->changed = 1;
    }
}

// Reads the texture directory of an accepted image and renames in it.
void process_textures(std::FILE* data, int32_t bspofs, int32_t bsplen, const dheader_t& header, mapentry* map,
                      const std::vector<KeptRange>& kept)
{
    TextureTable table;
    texdir_result result = read_texture_table(data, bspofs, bsplen, header, table);
    if (result == texdir_ok)
        result = headers_verdict(table, bspofs, header, kept);
    if (result != texdir_ok) {
        report_reading_error(result);
        return;
    }
    // An error on an earlier member of the same archive also ends here.
    if (flag_error != 0)
        return;
    report_out("(%li textures)\n", static_cast<long>(table.used));
    apply_renames(data, map, table);
}

}  // namespace

void process_bspfile(std::FILE* data, int32_t bspofs, int32_t bsplen, mapentry* map)
{
    process_bspfile(data, bspofs, bsplen, map, {});
}

void process_bspfile(std::FILE* data, int32_t bspofs, int32_t bsplen, mapentry* map, const std::vector<KeptRange>& kept)
{
    dheader_t header;
    const texdir_result result = read_bsp_image_header(data, bspofs, header);
    if (result != texdir_ok) {
        report_reading_error(result);
        return;
    }
    // A single BSP file listed without textures: nothing to rename, nothing to record.
    if (!map)
        return;
    map->found = 1;
    process_textures(data, bspofs, bsplen, header, map, kept);
}
