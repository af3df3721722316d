#include "renamelist/cfgreader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "mapfiles/binfile.h"
#include "mapfiles/formats.h"
#include "renamelist/mapindex.h"
#include "run/report.h"
#include "run/runstate.h"
#include "run/text.h"

namespace {

constexpr int line_buffer_size = 256;
constexpr int field_size = 256;
constexpr int ctrl_z = 0x1A;

// ---------------------------------------------------------------------------
// Text rules

// Reads and discards the rest of the stream, so that every later read sees
// the end of the file (also on a pipe, where nothing can be pushed back).
void skip_rest_of_stream(std::FILE* stream)
{
    while (std::getc(stream) != EOF) {
    }
}

// Reads one physical line like fgets: at most `buflen` - 1 characters, the
// line feed included, always NUL-terminated. Carriage returns are dropped
// wherever they stand and the first Ctrl-Z ends the file, so the result does
// not depend on the system's text mode. Returns the number of characters
// stored (which NUL bytes in the file do not shorten), or -1 when the file
// has ended or a read failed before anything was stored.
int read_physical_line(char* buffer, int buflen, std::FILE* stream)
{
    int count = 0;
    while (count < buflen - 1) {
        const int c = std::getc(stream);
        if (c == EOF) {
            // A read error ends the file like its end does; a partial line
            // read before the error is not trusted.
            if (std::ferror(stream))
                count = 0;
            break;
        }
        if (c == '\r')
            continue;
        if (c == ctrl_z) {
            skip_rest_of_stream(stream);
            break;
        }
        buffer[count++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[count] = '\0';
    return count > 0 ? count : -1;
}

// ---------------------------------------------------------------------------
// Fields of a texture line

struct TextureFields {
    char mapname[field_size] = {};
    char name_a[field_size] = {};  // second column: the name before any renaming
    char name_b[field_size] = {};  // third column
    char extra[field_size] = {};   // first word of anything after the third column
    int count = 0;                 // number of fields found, at most 4
};

// Only these separate fields; line ends were trimmed away before.
bool is_field_space(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Copies the word at `text` into `field` (at most `field_size` - 1
// characters, the rest cut off) and returns the position after the word.
const char* take_word(const char* text, char* field)
{
    int len = 0;
    while (*text && !is_field_space(*text)) {
        if (len < field_size - 1)
            field[len++] = *text;
        ++text;
    }
    field[len] = '\0';
    return text;
}

// Splits `line` into up to four white-space-separated fields.
TextureFields split_texture_line(const char* line)
{
    TextureFields fields;
    char* const slots[] = {fields.mapname, fields.name_a, fields.name_b, fields.extra};
    for (char* slot : slots) {
        while (is_field_space(*line))
            ++line;
        if (*line == '\0')
            break;
        line = take_word(line, slot);
        ++fields.count;
    }
    return fields;
}

// Copies `text` into a fixed name field of `width` bytes, NUL-padded; the
// caller has checked that it fits.
void copy_name(char* field, std::size_t width, const char* text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text, std::min(std::strlen(text), width - 1));
}

// ---------------------------------------------------------------------------
// The list under construction

struct ReaderState {
    pathentry* head = nullptr;
    pathentry* tail = nullptr;  // the current path: texture lines belong to it
    int line_count = 0;
    // The current path's maps by name, and the last of them: a long list
    // must not make each texture line search it from the start.
    mapindex tail_maps;
    mapentry* last_map = nullptr;
};

// Records a configuration error that was just reported; returns false so that
// the caller stops reading.
bool stop_with_error()
{
    flag_error = 2;
    return false;
}

// Opens the target once to find out whether it can be processed, reports why
// not, and returns its file type (0 when it is unusable). The stream is
// closed again on every path.
int probe_target(const char* path, int line)
{
    bool refused = false;
    const unique_file stream = open_target(path, refused);
    if (!stream) {
        if (refused)
            report("Warning on line %i: can not access file \"%s\"- write protected or a directory?\n", line, path);
        else
            report("Warning on line %i: file \"%s\" not found\n", line, path);
        flag_warning = 1;
        return type_unusable;
    }
    const int type = chk_extension(path);
    if (type == type_unusable) {
        report("Warning on line %i: unknown file type (only .BSP and .PAK)\n", line);
        flag_warning = 1;
        return type_unusable;
    }
    if (chk_fileformat(stream.get(), type) != type) {
        if (type == type_bsp)
            report("Warning on line %i: \"%s\" is not a BSP file of Classic Quake\n", line, path);
        else
            report("Warning on line %i: \"%s\" is not a pak file\n", line, path);
        flag_warning = 1;
        return type_unusable;
    }
    return type;
}

// Handles a path line: probes the target and appends a new pathentry, which
// becomes the current path (also when the target is unusable, so that the
// texture lines under it are still checked). False on an error.
bool add_path(ReaderState& state, const char* path)
{
    if (std::strlen(path) > static_cast<std::size_t>(max_path_length)) {
        report("Error on line %i: path too long, only %i characters allowed\n", state.line_count, max_path_length);
        return stop_with_error();
    }
    const int type = probe_target(path, state.line_count);
    pathentry* entry = new (std::nothrow) pathentry;
    if (!entry) {
        report("Error on line %i: couldn't allocate memory for new path\n", state.line_count);
        return stop_with_error();
    }
    copy_name(entry->full, sizeof entry->full, path);
    entry->type = type;
    entry->file = (type == type_bsp) ? get_filename(entry) : nullptr;
    if (state.tail)
        state.tail->next = entry;
    else
        state.head = entry;
    state.tail = entry;
    state.tail_maps = mapindex();
    state.last_map = nullptr;
    return true;
}

// Runs the checks of a texture line in their fixed order and reports the
// first that fails. True when the line may be stored.
bool texture_line_is_valid(const TextureFields& fields, const pathentry* path, int line)
{
    // Without both names there is nothing to look for or to write.
    if (fields.count < 3) {
        report("Error on line %i: map name and two texture names expected\n", line);
        return stop_with_error();
    }
    const std::size_t length_a = std::strlen(fields.name_a);
    const std::size_t length_b = std::strlen(fields.name_b);
    const std::size_t max_name = static_cast<std::size_t>(max_texname_length);
    if (std::strlen(fields.mapname) > static_cast<std::size_t>(max_path_length)) {
        report("Error on line %i: mapname too long, only %i characters allowed\n", line, max_path_length);
        return stop_with_error();
    }
    if (length_a > max_name) {
        report_out("Error on line %i: old texture name too long, only %i characters allowed\n", line, max_texname_length);
        report_echo("Error on line %i: texture name too long, only %i characters allowed\n", line, max_texname_length);
        return stop_with_error();
    }
    if (length_b > max_name) {
        report_out("Error on line %i: new texture name too long, only %i characters allowed\n", line, max_texname_length);
        report_echo("Error on line %i: texture name too long, only %i characters allowed\n", line, max_texname_length);
        return stop_with_error();
    }
    if (length_b > length_a) {
        report_out("Error on line %i: new texture name can not be longer than the original one\n", line);
        report_echo("Error on line %i: new texture name can not be longer than the old one\n", line);
        return stop_with_error();
    }
    if (fields.count > 3) {
        report("Error on line %i: unexpected data following texture names\n", line);
        return stop_with_error();
    }
    // Under an unusable path the name is not compared: that path is skipped later.
    if (path->type == type_bsp && !names_equal(fields.mapname, path->file)) {
        report("Error on line %i: only textures of the same map allowed for single BSP files\n", line);
        return stop_with_error();
    }
    return true;
}

// The current path's map of that name (any case), appended when it is not
// there yet. nullptr when memory runs out.
mapentry* find_or_add_map(ReaderState& state, const char* name)
{
    if (mapentry* known = mapindex_find(state.tail_maps, name, std::strlen(name)))
        return known;
    std::unique_ptr<mapentry> map(new (std::nothrow) mapentry);
    if (!map)
        return nullptr;
    copy_name(map->name, sizeof map->name, name);
    if (!mapindex_add(state.tail_maps, map.get()))
        return nullptr;
    if (state.last_map)
        state.last_map->next = map.get();
    else
        state.tail->maps = map.get();
    state.last_map = map.release();
    return state.last_map;
}

// Appends the rename unless the map already has one for the same old name
// (any case): such a later line is dropped without a message. False only
// when memory runs out.
bool add_rename(mapentry* map, const char* oldname, const char* newname, int orgnamelength)
{
    texentry** link = &map->textures;
    for (; *link; link = &(*link)->next) {
        if (names_equal((*link)->oldname, oldname))
            return true;
    }
    texentry* tex = new (std::nothrow) texentry;
    if (!tex)
        return false;
    copy_name(tex->oldname, sizeof tex->oldname, oldname);
    copy_name(tex->newname, sizeof tex->newname, newname);
    tex->orgnamelength = orgnamelength;
    *link = tex;
    return true;
}

// Handles a texture line: checks it and stores its rename under the current
// path. Undo mode swaps the roles of the two names, never the columns that
// the checks and `orgnamelength` refer to. False on an error.
bool add_texture_line(ReaderState& state, const char* line)
{
    if (!state.tail) {
        report("Error on line %i: map and textures defined before any path\n", state.line_count);
        return stop_with_error();
    }
    const TextureFields fields = split_texture_line(line);
    if (!texture_line_is_valid(fields, state.tail, state.line_count))
        return false;
    mapentry* map = find_or_add_map(state, fields.mapname);
    if (!map) {
        report("Error on line %i: couldn't allocate memory for new map\n", state.line_count);
        return stop_with_error();
    }
    const char* oldname = flag_undo ? fields.name_b : fields.name_a;
    const char* newname = flag_undo ? fields.name_a : fields.name_b;
    if (!add_rename(map, oldname, newname, static_cast<int>(std::strlen(fields.name_a)))) {
        report("Error on line %i: couldn't allocate memory for new textures\n", state.line_count);
        return stop_with_error();
    }
    return true;
}

}  // namespace

char* read_cfgline(char* buffer, int buflen, std::FILE* stream, int& line_count)
{
    // No room for even one character and the string end.
    if (buflen < 2)
        return nullptr;
    for (;;) {
        const int count = read_physical_line(buffer, buflen, stream);
        if (count < 0)
            return nullptr;
        ++line_count;
        // The count, not strlen: a NUL byte in the file must not hide a full buffer.
        if (count == buflen - 1 && buffer[count - 1] != '\n') {
            report("Error in line %i: line too long, only %i characters allowed", line_count, buflen - 2);
            flag_error = 2;
            return nullptr;
        }
        if (char* comment = std::strchr(buffer, ';'))
            *comment = '\0';
        if (strtrim(buffer) > 0)
            return buffer;
    }
}

int chk_pathline(char* line, int line_count)
{
    if (line[0] != '[')
        return 0;
    const std::size_t len = std::strlen(line);
    // Only the first and the last character count: "[a]b]" names the path "a]b".
    if (len >= 2 && line[len - 1] == ']') {
        line[0] = ' ';
        line[len - 1] = '\0';
        strtrim(line);
        return 1;
    }
    report("Error in line %i: path string not defined correctly", line_count);
    flag_error = 2;
    return 0;
}

pathentry* read_cfgfile()
{
    flag_warning = 0;
    ReaderState state;
    char buffer[line_buffer_size];
    // No open configuration stream reads as an empty file.
    while (cfg && !std::feof(cfg) && read_cfgline(buffer, line_buffer_size, cfg, state.line_count)) {
        // A malformed path line starts with "[" but is not accepted.
        const bool looks_like_path = buffer[0] == '[';
        if (chk_pathline(buffer, state.line_count)) {
            if (!add_path(state, buffer))
                break;
        } else if (looks_like_path) {
            break;
        } else if (!add_texture_line(state, buffer)) {
            break;
        }
    }
    if (flag_warning)
        report("\n");
    return state.head;
}
