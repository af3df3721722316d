#include "scan/picture_book.h"

#include <memory>
#include <new>
#include <tuple>

#include "mapfiles/binfile.h"
#include "scan/map_reader.h"
#include "scan/picture_hash.h"
#include "scan/png_picture.h"
#include "scan/scan_console.h"

namespace {

// The distinct headers of a map, each once.
class TextureHeaders : public TextureHeaderSink {
public:
    bool expect(int32_t distinct) override
    {
        slots.reset(new (std::nothrow) TextureSlot[std::size_t(distinct)]);
        used = 0;
        return bool(slots);
    }
    void take(const TextureSlot& slot) override { slots[used++] = slot; }
    std::unique_ptr<TextureSlot[]> slots;
    std::size_t used = 0;
};

}  // namespace

void PictureBook::want(std::size_t map, std::size_t slot)
{
    const Use use{map, slot};
    if (wanted_.count(use))
        return;
    // A picture that the scan hashed is known by what the page draws of it
    // (its size, its look and its hash), so that it is read from the first
    // use only and a map whose pictures all stand elsewhere is not opened
    // again; a picture that was not read (a sky, or -s) only by its place.
    const TextureKind& kind = scan_.catalog.kind(scan_.maps[map].textures[slot]);
    if (kind.state == PictureState::read) {
        const PictureKey key{kind.width, kind.height, int(look_of(scan_.catalog.name(kind.name).str())), kind.picture};
        const auto [it, added] = first_.emplace(key, use);
        wanted_.emplace(use, it->second);
        return;
    }
    wanted_.emplace(use, use);
}

int PictureBook::encode(const std::vector<unsigned char>& indexes, const TextureKind& kind, uint64_t hash)
{
    const std::string& name = scan_.catalog.name(kind.name).str();
    const PictureLook look = look_of(name);
    PictureCheck check(ids_.key());
    check.add(indexes.data(), indexes.size());
    const auto key = std::make_tuple(kind.width, kind.height, int(look), ids_.id(hash, check.finish()));
    const auto found = encoded_.find(key);
    if (found != encoded_.end())
        return found->second;
    const std::string uri = png_data_uri(indexes, kind.width, kind.height, palette_, look);
    if (uri.empty())
        return -1;
    const int number = int(encoded_.size());
    encoded_.emplace(key, number);
    style_ += ".p" + std::to_string(number) + "{background-image:url(" + uri + ")}\n";
    return number;
}

PictureBook::MapRead PictureBook::read_map_pictures(GameFile& file, std::size_t map_index,
                                                    const std::vector<std::size_t>& slots)
{
    const ScannedMap& map = scan_.maps[map_index];
    MapTextures bsp;
    TextureHeaders headers;
    TextureOrder order;
    if (read_map(file, map.member_index, bsp, headers, order) != texdir_ok ||
        std::size_t(order.present) != map.textures.size()) {
        return MapRead::unreadable;
    }
    for (const std::size_t slot : slots) {
        const TextureKind& kind = scan_.catalog.kind(map.textures[slot]);
        PictureSpan span;
        if (kind.width == 0 || kind.height == 0 || kind.width > largest || kind.height > largest ||
            !picture_span(headers.slots[order.header[slot]], bsp.lump_start(), bsp.lump_length(), span))
            continue;
        std::vector<unsigned char> indexes(static_cast<std::size_t>(span.len));
        if (!read_at(file.data(), span.pos, indexes.data(), indexes.size()))
            return MapRead::unreadable;
        // The page stands for the scan: a picture that is no longer the one
        // the scan compared is not drawn as if it were.
        const uint64_t hash = picture_hash(indexes.data(), indexes.size());
        if (kind.state == PictureState::read && !scan_.pictures.is(kind.picture, hash, indexes.data(), indexes.size()))
            return MapRead::changed;
        const int number = encode(indexes, kind, hash);
        if (number >= 0)
            read_.emplace(Use{map_index, slot}, number);
    }
    return MapRead::read;
}

int PictureBook::read_all()
{
    // Each map's uses together, the maps in scan order: a file's maps stand
    // together, so each file is opened and its directory read once.
    std::map<std::size_t, std::vector<std::size_t>> slots_of;
    for (const auto& [use, source] : wanted_) {
        if (use == source && scan_.maps[use.first].source != MapSource::engine)
            slots_of[use.first].push_back(use.second);
    }
    int unread = 0;
    GameFile file;
    const ScannedMap* opened = nullptr;  // a map of the open file
    bool usable = false;
    for (const auto& [map_index, slots] : slots_of) {
        const ScannedMap& map = scan_.maps[map_index];
        if (!opened || map.file_index != opened->file_index || map.file != opened->file) {
            opened = &map;
            usable = file.open(map.file) == game_file_ok;
        }
        const MapRead read = usable ? read_map_pictures(file, map_index, slots) : MapRead::unreadable;
        if (read == MapRead::read)
            continue;
        scan_error("%s: %s; its pictures would be missing from the page\n", map_label(map).c_str(),
                   read == MapRead::changed ? "changed since the scan" : "can no longer be read");
        ++unread;
    }
    return unread;
}

int PictureBook::picture(std::size_t map, std::size_t slot) const
{
    const auto use = wanted_.find({map, slot});
    if (use == wanted_.end())
        return -1;
    const auto number = read_.find(use->second);
    return number == read_.end() ? -1 : number->second;
}
