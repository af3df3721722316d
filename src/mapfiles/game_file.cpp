#include "mapfiles/game_file.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "base/names.h"
#include "mapfiles/le.h"
#include "mapfiles/pakdir.h"
#include "mapfiles/renamer_rules.h"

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
    if (member_index == no_member) {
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

// Reads the BSP header of the map at `member` and tells its family; the
// archive's ranges that its headers must keep clear of go to `kept`.
texdir_result read_map_header(GameFile& file, int32_t member, MapTextures& map, std::vector<KeptRange>& kept)
{
    map.bspofs = 0;
    map.bsplen = 0;
    if (member != no_member) {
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

unsigned char* LumpBuffer::room(std::size_t len)
{
    if (len > size_) {
        bytes_.reset(new (std::nothrow) unsigned char[len]);
        size_ = bytes_ ? len : 0;
    }
    return bytes_ ? bytes_.get() : nullptr;
}

void LumpBuffer::release()
{
    bytes_.reset();
    size_ = 0;
}

texdir_result read_map(GameFile& file, int32_t member, MapTextures& map, TextureHeaderSink& sink, TextureOrder& order,
                       LumpBuffer* lump)
{
    std::vector<KeptRange> kept;
    texdir_result result = read_map_header(file, member, map, kept);
    if (result != texdir_ok)
        return result;
    map.lump_bytes = nullptr;
    const lump_t& entry = map.header.lumps[lump_textures];
    int64_t start = 0;
    int64_t length = 0;
    // Only a lump that lies inside its map is read whole; any other is read
    // in parts, each part checked as the renamer checks it.
    if (lump && entry.filelen > 0 && entry.filelen <= lump->limit() && file.span_of(member, start, length) &&
        fits(entry.fileofs, entry.filelen, length)) {
        unsigned char* room = lump->room(std::size_t(entry.filelen));
        // A read that the system fails is the map's error, as the first read
        // of the lump in parts would be (its count).
        if (room && read_at(file.data(), map.lump_start(), room, std::size_t(entry.filelen), &map.read_error))
            map.lump_bytes = room;
        else if (map.read_error != 0)
            return texdir_texture_count;
        // A lump that is mostly offsets (millions absent, or naming a few
        // headers) is read in parts after all: the texture order it needs is
        // as large as the lump, and both at once would be twice the lump.
        if (map.lump_bytes && entry.filelen >= 4 && 8 * int64_t(read_le32(room)) > entry.filelen) {
            map.lump_bytes = nullptr;
            lump->release();
        }
    }
    result = read_texture_headers(file.data(), map.bspofs, map.bsplen, map.header, sink, order, map.absent,
                                  map.lump_bytes, &map.read_error);
    if (result == texdir_ok)
        map.headers_apart =
            headers_verdict(order.distinct.get(), std::size_t(order.distinct_count),
                            int64_t(order.present) + map.absent, map.bspofs, map.header, kept) == texdir_ok;
    return result;
}
