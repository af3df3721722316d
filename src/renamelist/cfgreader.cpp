#include "renamelist/cfgreader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/names.h"
#include "mapfiles/formats.h"
#include "renamelist/cfgfields.h"
#include "renamelist/cfglines.h"
#include "renamelist/nameindex.h"

namespace {

// Copies `text` into a fixed name field of `width` bytes, NUL-padded; the
// caller has checked that it fits.
void copy_name(char* field, std::size_t width, const char* text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text, std::min(std::strlen(text), width - 1));
}

// ---------------------------------------------------------------------------
// The list under construction

// A map of the current path with what finds its renames at once: an index of
// their old names (for the duplicate check) and the last of them (to append).
struct old_name_key {
    static const char* name(const texentry& tex) { return tex.oldname; }
    static constexpr std::size_t width = sizeof(texentry::oldname);
};

struct MapRenames {
    mapentry* map = nullptr;
    name_index<texentry, old_name_key> oldnames;
    texentry* last = nullptr;
    MapRenames* next = nullptr;  // owned: every map of the current path
};

struct map_renames_key {
    static const char* name(const MapRenames& renames) { return renames.map->name; }
    static constexpr std::size_t width = sizeof(mapentry::name);
};

// The current path's maps, so that a long list never makes a texture line
// search from the start.
class CurrentMaps {
public:
    CurrentMaps() = default;
    CurrentMaps(const CurrentMaps&) = delete;
    CurrentMaps& operator=(const CurrentMaps&) = delete;
    CurrentMaps(CurrentMaps&&) = delete;
    CurrentMaps& operator=(CurrentMaps&&) = delete;
    ~CurrentMaps() { clear(); }

    // Starts over for a new path.
    void clear()
    {
        while (first_) {
            MapRenames* next = first_->next;
            delete first_;
            first_ = next;
        }
        last_ = nullptr;
        index_ = name_index<MapRenames, map_renames_key>();
    }

    MapRenames* find(const char* name) const { return index_.find(name, std::strlen(name)); }

    // Starts keeping `map`; nullptr when memory runs out.
    MapRenames* add(mapentry* map)
    {
        MapRenames* renames = new (std::nothrow) MapRenames;
        if (!renames)
            return nullptr;
        renames->map = map;
        if (!index_.add(renames)) {
            delete renames;
            return nullptr;
        }
        (last_ ? last_->next : first_) = renames;
        last_ = renames;
        return renames;
    }

    [[nodiscard]] mapentry* last_map() const { return last_ ? last_->map : nullptr; }

private:
    name_index<MapRenames, map_renames_key> index_;
    MapRenames* first_ = nullptr;
    MapRenames* last_ = nullptr;
};

struct ReaderState {
    ReaderState(const target_probe& how, bool undo_mode, const ReaderSink& outer) : probe(how), undo(undo_mode)
    {
        // The caller's sink, noting whether an error stopped the reading (also one that the probe reported).
        sink.error = [this, &outer](const char* out, const char* echo) {
            failed = true;
            outer.error(out, echo);
        };
        sink.warning = outer.warning;
        sink.dropped = outer.dropped;
        sink.before_read = outer.before_read;
    }
    ReaderState(const ReaderState&) = delete;
    ReaderState& operator=(const ReaderState&) = delete;
    ReaderState(ReaderState&&) = delete;
    ReaderState& operator=(ReaderState&&) = delete;
    ~ReaderState() = default;

    const target_probe& probe;
    const bool undo;
    ReaderSink sink;
    bool failed = false;
    pathentry* head = nullptr;
    pathentry* tail = nullptr;  // the current path: texture lines belong to it
    int line_count = 0;
    CurrentMaps maps;
};

// Handles a path line: probes the target and appends a new pathentry, which
// becomes the current path (also when the target is unusable, so that the
// texture lines under it are still checked). False on an error.
bool add_path(ReaderState& state, const char* path)
{
    if (std::strlen(path) > static_cast<std::size_t>(max_path_length)) {
        sink_error(state.sink, "Error on line %i: path too long, only %i characters allowed\n", state.line_count,
                   max_path_length);
        return false;
    }
    const int type = state.probe(path, state.line_count, state.sink);
    // The probe's error (a target that could not be opened or read) ends the reading.
    if (state.failed)
        return false;
    pathentry* entry = new (std::nothrow) pathentry;
    if (!entry) {
        sink_error(state.sink, "Error on line %i: couldn't allocate memory for new path\n", state.line_count);
        return false;
    }
    copy_name(entry->full, sizeof entry->full, path);
    entry->line = state.line_count;
    entry->type = type;
    entry->file = (type == type_bsp) ? get_filename(entry) : nullptr;
    if (state.tail)
        state.tail->next = entry;
    else
        state.head = entry;
    state.tail = entry;
    state.maps.clear();
    return true;
}

// The current path's map of that name (any case), appended when it is not
// there yet. nullptr when memory runs out.
MapRenames* find_or_add_map(ReaderState& state, const char* name)
{
    if (MapRenames* known = state.maps.find(name))
        return known;
    mapentry* map = new (std::nothrow) mapentry;
    if (!map)
        return nullptr;
    copy_name(map->name, sizeof map->name, name);
    map->line = state.line_count;
    mapentry* last = state.maps.last_map();
    MapRenames* renames = state.maps.add(map);
    if (!renames) {
        delete map;
        return nullptr;
    }
    (last ? last->next : state.tail->maps) = map;
    return renames;
}

// Appends the rename unless the map already has one for the same old name
// (any case): such a later line is dropped, told only to the sink (mipshift
// prints nothing for it). False only when memory runs out.
bool add_rename(ReaderState& state, MapRenames& renames, const char* oldname, const char* newname, int orgnamelength)
{
    if (const texentry* kept = renames.oldnames.find(oldname, std::strlen(oldname))) {
        if (state.sink.dropped)
            state.sink.dropped(*state.tail, state.line_count, oldname, *kept);
        return true;
    }
    texentry* tex = new (std::nothrow) texentry;
    if (!tex)
        return false;
    tex->line = state.line_count;
    copy_name(tex->oldname, sizeof tex->oldname, oldname);
    copy_name(tex->newname, sizeof tex->newname, newname);
    tex->orgnamelength = orgnamelength;
    if (!renames.oldnames.add(tex)) {
        delete tex;
        return false;
    }
    (renames.last ? renames.last->next : renames.map->textures) = tex;
    renames.last = tex;
    return true;
}

// Handles a texture line: checks it and stores its rename under the current
// path. Undo mode swaps the roles of the two names, never the columns that
// the checks and `orgnamelength` refer to. False on an error.
bool add_texture_line(ReaderState& state, const char* line)
{
    if (!state.tail) {
        sink_error(state.sink, "Error on line %i: map and textures defined before any path\n", state.line_count);
        return false;
    }
    const TextureFields fields = split_texture_line(line);
    if (!texture_line_is_valid(fields, state.tail, state.line_count, state.sink))
        return false;
    MapRenames* map = find_or_add_map(state, fields.mapname);
    if (!map) {
        sink_error(state.sink, "Error on line %i: couldn't allocate memory for new map\n", state.line_count);
        return false;
    }
    const char* oldname = state.undo ? fields.name_b : fields.name_a;
    const char* newname = state.undo ? fields.name_a : fields.name_b;
    if (!add_rename(state, *map, oldname, newname, static_cast<int>(std::strlen(fields.name_a)))) {
        sink_error(state.sink, "Error on line %i: couldn't allocate memory for new textures\n", state.line_count);
        return false;
    }
    return true;
}

}  // namespace

pathentry* read_configuration(std::FILE* stream, bool undo, const target_probe& probe, const ReaderSink& sink)
{
    ReaderState state(probe, undo, sink);
    char buffer[line_buffer_size];
    // A caller's probe or sink may throw (out of memory): the list read so far is released first.
    try {
        // No open configuration stream reads as an empty file.
        while (stream && !std::feof(stream) &&
               read_cfgline(buffer, line_buffer_size, stream, state.line_count, state.sink)) {
            // A malformed path line starts with "[" but is not accepted.
            const bool looks_like_path = buffer[0] == path_open;
            if (chk_pathline(buffer, state.line_count, state.sink)) {
                if (!add_path(state, buffer))
                    break;
            } else if (looks_like_path) {
                break;
            } else if (!add_texture_line(state, buffer)) {
                break;
            }
        }
    } catch (...) {
        freemen(state.head);
        throw;
    }
    return state.head;
}
