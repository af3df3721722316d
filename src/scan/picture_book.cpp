#include "scan/picture_book.h"

#include <cstring>
#include <memory>
#include <tuple>

#include "base/names.h"
#include "mapfiles/binfile.h"
#include "mapfiles/pakdir.h"
#include "mapfiles/texdir.h"
#include "scan/image_reader.h"
#include "scan/picture_hash.h"
#include "scan/png_picture.h"
#include "scan/scan_console.h"

namespace {

// One map file, open while the pictures of its maps are read.
struct OpenFile {
    std::string name;
    unique_file data;
    packheader_t header{};
    std::unique_ptr<unsigned char[]> directory;
    bool usable = false;

    bool open(const std::string& file, bool archive)
    {
        name = file;
        directory.reset();
        bool refused = false;
        data = open_for_reading(file.c_str(), refused);
        usable = data != nullptr;
        if (usable && archive)
            usable = read_pack_header(data.get(), header) == pakdir_ok &&
                     read_pack_directory(data.get(), header, directory) == pakdir_ok;
        return usable;
    }

    // Where the `nth` member called `member` lies (0-based among members of that name).
    bool find(const std::string& member, int nth, int32_t& pos, int32_t& len) const
    {
        for (int32_t i = 0; i < header.dirlen / packfile_t::size; ++i) {
            const packfile_t entry = pack_entry(directory.get(), i);
            if (member.size() == field_length(entry.name, packfile_t::name_size) &&
                std::memcmp(member.data(), entry.name, member.size()) == 0 && nth-- == 0) {
                pos = entry.filepos;
                len = entry.filelen;
                return true;
            }
        }
        return false;
    }
};

}  // namespace

void PictureBook::want(std::size_t image, std::size_t slot)
{
    const Use use{image, slot};
    if (wanted_.count(use))
        return;
    // A read picture is known by its kind; a picture that was not read (a
    // sky, or -s) only by its place.
    const uint32_t kind = scan_.images[image].textures[slot];
    if (scan_.catalog.kind(kind).state == PictureState::read) {
        const auto [it, added] = by_kind_.emplace(kind, use);
        wanted_.emplace(use, it->second);
        return;
    }
    wanted_.emplace(use, use);
}

int PictureBook::encode(const std::vector<unsigned char>& indexes, const TextureKind& kind)
{
    const std::string& name = scan_.catalog.name(kind.name).str();
    const PictureLook look = look_of(name);
    const auto key = std::make_tuple(kind.width, kind.height, int(look), picture_hash(indexes.data(), indexes.size()));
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

// NOLINTNEXTLINE(readability-function-cognitive-complexity): longer than the check allows; to be split up
void PictureBook::read_all()
{
    // Each image's uses together, the images in scan order.
    std::map<std::size_t, std::vector<std::size_t>> slots_of;
    for (const auto& [use, source] : wanted_) {
        if (use == source)
            slots_of[use.first].push_back(use.second);
    }
    OpenFile file;
    std::map<std::pair<std::string, std::string>, int> seen;  // members met so far, for repeated names
    for (std::size_t i = 0; i < scan_.images.size(); ++i) {
        const ScanImage& image = scan_.images[i];
        const int nth = image.member.empty() ? 0 : seen[{image.file, image.member}]++;
        const auto wanted = slots_of.find(i);
        if (wanted == slots_of.end() || image.source == ImageSource::engine)
            continue;
        if (file.name != image.file)
            file.open(image.file, !image.member.empty());
        int32_t bspofs = 0;
        int32_t bsplen = 0;
        dheader_t header;
        TextureTable table;
        const bool found = file.usable && (image.member.empty() || file.find(image.member, nth, bspofs, bsplen)) &&
                           read_any_bsp_image_header(file.data.get(), bspofs, header) == texdir_ok &&
                           read_texture_table(file.data.get(), bspofs, bsplen, header, table) == texdir_ok &&
                           std::size_t(table.used) == image.textures.size();
        if (!found) {
            scan_warning("%s: can no longer be read; its pictures are missing from the page\n",
                         image_label(image).c_str());
            continue;
        }
        const lump_t& lump = header.lumps[lump_textures];
        for (const std::size_t slot : wanted->second) {
            const TextureKind& kind = scan_.catalog.kind(image.textures[slot]);
            PictureSpan span;
            if (kind.width == 0 || kind.height == 0 || kind.width > largest || kind.height > largest ||
                !picture_span(table.slots[slot], int64_t(bspofs) + lump.fileofs, lump.filelen, span))
                continue;
            std::vector<unsigned char> indexes(static_cast<std::size_t>(span.len));
            if (!read_at(file.data.get(), span.pos, indexes.data(), indexes.size()))
                continue;
            const int number = encode(indexes, kind);
            if (number >= 0)
                read_.emplace(Use{i, slot}, number);
        }
    }
}

int PictureBook::picture(std::size_t image, std::size_t slot) const
{
    const auto use = wanted_.find({image, slot});
    if (use == wanted_.end())
        return -1;
    const auto number = read_.find(use->second);
    return number == read_.end() ? -1 : number->second;
}
