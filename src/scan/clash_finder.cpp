#include "scan/clash_finder.h"

#include <map>

namespace {

// Records that image `index` uses the name with this size; an image is
// listed once per size however often it holds the name.
void add_use(std::vector<SizeGroup>& sizes, const ScanTexture& tex, std::size_t index)
{
    for (SizeGroup& group : sizes) {
        if (group.width == tex.width && group.height == tex.height) {
            if (group.images.back() != index)
                group.images.push_back(index);
            return;
        }
    }
    sizes.push_back({tex.width, tex.height, {index}});
}

}  // namespace

std::vector<Clash> find_clashes(const std::vector<ScanImage>& images)
{
    // std::string orders by unsigned bytes, which gives the sorted result.
    std::map<std::string, std::vector<SizeGroup>> uses;
    for (std::size_t i = 0; i < images.size(); ++i) {
        for (const ScanTexture& tex : images[i].textures)
            add_use(uses[tex.name], tex, i);
    }
    std::vector<Clash> clashes;
    for (auto& [name, sizes] : uses) {
        if (sizes.size() > 1)
            clashes.push_back({name, std::move(sizes)});
    }
    return clashes;
}
