#include "scan/print/picture_book.h"

#include <algorithm>
#include <memory>
#include <new>
#include <tuple>

#include "mapfiles/binfile.h"
#include "scan/model/scan_console.h"
#include "scan/print/png_picture.h"
#include "scan/read/map_reader.h"
#include "scan/read/picture_hash.h"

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

bool PictureBook::hashed_key(const Use& use, PictureKey& key) const
{
    const TextureKind& kind = scan_.catalog.kind(scan_.maps[use.first].textures[use.second]);
    if (kind.state != PictureState::read)
        return false;
    key = PictureKey{kind.width, kind.height, int(look_of(scan_.catalog.name(kind.name).str())), kind.picture};
    return true;
}

void PictureBook::want(std::size_t map, std::size_t slot)
{
    // A picture that the scan hashed is known by what the page draws of it
    // (its size, its look and its hash), so that it is read from the first
    // use only and a map whose pictures all stand elsewhere is not opened
    // again; a picture that was not read (a sky, or -s) only by its place.
    const Use use{map, slot};
    PictureKey key;
    if (hashed_key(use, key))
        first_.emplace(key, use);
    else
        places_.insert(use);
}

int PictureBook::encode(const unsigned char* indexes, std::size_t size, const TextureKind& kind, uint64_t hash,
                        HtmlWriter* style)
{
    const std::string& name = scan_.catalog.name(kind.name).str();
    const PictureLook look = look_of(name);
    PictureCheck check(ids_.key());
    check.add(indexes, size);
    const auto key = std::make_tuple(kind.width, kind.height, int(look), ids_.id(hash, check.finish()));
    const auto found = encoded_.find(key);
    if (found != encoded_.end())
        return found->second;
    if (!write_png(png_, indexes, size, kind.width, kind.height, palette_, look))
        return -1;
    const int number = int(encoded_.size());
    encoded_.emplace(key, number);
    // The digits go straight into the page: no copy of the PNG as a string of its own.
    if (style)
        style->markup(".p")
            .style_rules(std::to_string(number))
            .markup("{background-image:url(")
            .markup(png_uri_start)
            .base64(reinterpret_cast<const unsigned char*>(png_.data()), png_.size())
            .markup(")}\n");
    return number;
}

PictureBook::MapRead PictureBook::read_map_pictures(GameFile& file, std::size_t map_index,
                                                    const std::vector<std::size_t>& slots, HtmlWriter* style)
{
    const ScannedMap& map = scan_.maps[map_index];
    MapTextures bsp;
    TextureHeaders headers;
    TextureOrder order;
    if (read_map(file, map.member_index, bsp, headers, order) != texdir_ok ||
        std::size_t(order.present) != map.textures.size()) {
        return MapRead::unreadable;
    }
    // Slots that name one header show one picture: it is read once (a map
    // may name a header a million times, and -s hashed none of them).
    std::map<std::size_t, int> read_header;  // header -> its picture's number
    for (const std::size_t slot : slots) {
        const std::size_t header = std::size_t(order.header[slot]);
        const auto known = read_header.find(header);
        if (known != read_header.end()) {
            if (known->second >= 0)
                read_.emplace(Use{map_index, slot}, known->second);
            continue;
        }
        const TextureKind& kind = scan_.catalog.kind(map.textures[slot]);
        PictureSpan span;
        if (kind.width == 0 || kind.height == 0 || kind.width > largest || kind.height > largest ||
            !picture_span(headers.slots[header], bsp.lump_start(), bsp.lump_length(), span))
            continue;
        indexes_.resize(span.len);
        if (!read_at(file.data(), span.pos, indexes_.data(), indexes_.size()))
            return MapRead::unreadable;
        const unsigned char* indexes = indexes_.data();
        // The page stands for the scan: a picture that is no longer the one
        // the scan compared is not drawn as if it were.
        const uint64_t hash = picture_hash(indexes, span.len);
        if (kind.state == PictureState::read && !scan_.pictures.is(kind.picture, hash, indexes, span.len))
            return MapRead::changed;
        const int number = encode(indexes, span.len, kind, hash, style);
        read_header.emplace(header, number);
        if (number >= 0)
            read_.emplace(Use{map_index, slot}, number);
    }
    return MapRead::read;
}

int PictureBook::read_all(HtmlWriter* style)
{
    // Each map's uses together, the maps in scan order and each map's slots
    // in order: a file's maps stand together, so each file is opened and its
    // directory read once, and the pictures are numbered in that order.
    std::map<std::size_t, std::vector<std::size_t>> slots_of;
    for (const auto& [key, use] : first_)
        slots_of[use.first].push_back(use.second);
    for (const Use& use : places_)
        slots_of[use.first].push_back(use.second);
    int unread = 0;
    GameFile file;
    const ScannedMap* opened = nullptr;  // a map of the open file
    bool usable = false;
    for (auto& [map_index, slots] : slots_of) {
        std::sort(slots.begin(), slots.end());
        const ScannedMap& map = scan_.maps[map_index];
        if (!opened || map.file_index != opened->file_index || map.file != opened->file) {
            opened = &map;
            usable = file.open(map.file) == game_file_ok;
        }
        const MapRead read = usable ? read_map_pictures(file, map_index, slots, style) : MapRead::unreadable;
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
    Use use{map, slot};
    PictureKey key;
    if (hashed_key(use, key)) {
        const auto first = first_.find(key);
        if (first == first_.end())
            return -1;
        use = first->second;
    }
    const auto number = read_.find(use);
    return number == read_.end() ? -1 : number->second;
}
