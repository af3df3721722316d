#include "mapfiles/game_file.h"

#include <cstring>
#include <utility>
#include <vector>

#include "base/names.h"
#include "mapfiles/le.h"
#include "mapfiles/pakdir.h"

game_file_result GameFile::open(const std::string& path, path_spelling spelling)
{
    archive_ = chk_extension(path.c_str()) == type_pak;
    directory_.reset();
    header_ = packheader_t{};
    members_ = OverlapIndex{};
    members_indexed_ = false;
    read_error_ = 0;
    bool refused = false;
    data_ = spelling == path_spelling::configuration ? open_for_reading(path.c_str(), refused)
                                                     : open_as_named(path.c_str(), refused);
    if (!data_)
        return refused ? game_file_refused : game_file_not_opened;
    if (!archive_)
        return game_file_ok;
    if (read_pack_header(data_.get(), header_, &read_error_) != pakdir_ok)
        return game_file_pack_header;
    if (std::memcmp(header_.id, "PACK", 4) != 0)
        return game_file_not_pack;
    switch (read_pack_directory(data_.get(), header_, directory_, &read_error_)) {
    case pakdir_ok:
        return game_file_ok;
    case pakdir_memory:
        return game_file_directory_memory;
    case pakdir_header:
    case pakdir_directory:
        break;
    }
    return game_file_directory;
}

packfile_t GameFile::member(int32_t index) const
{
    return pack_entry(directory_.get(), index);
}

std::string GameFile::member_name(int32_t index) const
{
    const packfile_t entry = member(index);
    return {entry.name, field_length(entry.name, packfile_t::name_size)};
}

bool GameFile::span_of(int32_t member_index, int64_t& start, int64_t& length) const
{
    const int64_t size = file_size(data_.get());
    if (member_index == whole_file) {
        start = 0;
        length = size;
        return size >= 0;
    }
    const packfile_t entry = member(member_index);
    start = entry.filepos;
    length = entry.filelen;
    return start >= 0 && length >= 0 && fits(start, length, size);
}

const OverlapIndex& GameFile::members()
{
    if (!members_indexed_) {
        members_ = build_overlap_index(directory_.get(), member_count());
        members_indexed_ = true;
    }
    return members_;
}

namespace {

// Keeps each header's offset in the lump for the check that the headers
// stand apart, and hands the header on.
class OffsetsSink : public TextureHeaderSink {
public:
    OffsetsSink(TextureHeaderSink& next, int64_t lump_start) : next_(next), lump_start_(lump_start) {}
    bool expect(int32_t present) override
    {
        if (!next_.expect(present))
            return false;
        dataofs_.clear();
        dataofs_.reserve(std::size_t(present));
        return true;
    }
    void take(const TextureSlot& slot) override
    {
        dataofs_.push_back(int32_t(slot.pos - lump_start_));
        next_.take(slot);
    }
    std::vector<int32_t>& dataofs() { return dataofs_; }

private:
    TextureHeaderSink& next_;
    int64_t lump_start_;
    std::vector<int32_t> dataofs_;
};

// Reads the BSP header of the map at `member` and tells its family; the
// archive's ranges that its headers must keep clear of go to `kept`.
texdir_result read_map_header(GameFile& file, int32_t member, MapTextures& map, std::vector<KeptRange>& kept)
{
    map.bspofs = 0;
    map.bsplen = 0;
    if (member != whole_file) {
        const packfile_t entry = file.member(member);
        map.bspofs = entry.filepos;
        map.bsplen = entry.filelen;
        kept = kept_for_member(entry, file.header(), file.members());
    }
    map.read_error = 0;
    const texdir_result result = read_any_bsp_image_header(file.data(), map.bspofs, map.header, &map.read_error);
    if (result != texdir_ok)
        return result;
    const int32_t version = map.header.version;
    map.family = version == bsp_version                                  ? map_family::quake
                 : version == bsp2_version || version == bsp2psb_version ? map_family::bsp2
                                                                         : map_family::other;
    return map.family == map_family::other ? texdir_bsp_version : texdir_ok;
}

}  // namespace

texdir_result read_map(GameFile& file, int32_t member, MapTextures& map)
{
    std::vector<KeptRange> kept;
    texdir_result result = read_map_header(file, member, map, kept);
    if (result != texdir_ok)
        return result;
    result = read_texture_table(file.data(), map.bspofs, map.bsplen, map.header, map.table);
    if (result == texdir_ok)
        map.headers_apart = headers_stand_apart(map.table, map.bspofs, map.header, kept);
    return result;
}

texdir_result read_map(GameFile& file, int32_t member, MapTextures& map, TextureHeaderSink& sink)
{
    std::vector<KeptRange> kept;
    texdir_result result = read_map_header(file, member, map, kept);
    if (result != texdir_ok)
        return result;
    OffsetsSink offsets(sink, map.lump_start());
    result = read_texture_headers(file.data(), map.bspofs, map.bsplen, map.header, offsets, map.table.absent,
                                  &map.read_error);
    map.table.used = 0;
    if (result == texdir_ok)
        map.headers_apart = headers_stand_apart(offsets.dataofs(), int64_t(offsets.dataofs().size()) + map.table.absent,
                                                map.bspofs, map.header, kept);
    return result;
}
