/*
 * Builds a set of BSP maps in memory whose texture names clash on purpose. Textures are first
 * spread over one flat list, where map m of folder f has index f * per_folder + m. Once the lists
 * are full, each becomes a path and an image, in that same order.
 */
#include "collection.h"

#include <cstddef>

namespace {

constexpr int folders = 5;
constexpr int per_folder = 48;
constexpr int picture_names = 350;

TextureDef texture(const std::string& name, uint32_t size, unsigned char fill = 0x55)
{
    TextureDef made;
    made.name = name;
    made.width = size;
    made.height = size;
    made.fill = fill;
    return made;
}

}  // namespace

Collection clashing_collection()
{
    Collection collection;
    collection.stopping = {"wall0", "wall1", "wall2", "wall3", "wall4", "wall5", "+0slip", "+1slip"};
    std::vector<std::vector<TextureDef>> maps(folders * per_folder);
    for (int n = 0; n < picture_names; ++n) {
        // Adding 1000 and dropping the leading digit pads the number to three places: n = 7 gives
        // "pic007".
        const std::string name = "pic" + std::to_string(1000 + n).substr(1);
        const std::size_t first = std::size_t(n % folders);
        const std::size_t second = (first + 1) % folders;
        // n / folders runs from 0 to 69 and wraps at 48: name 349 has 69 % 48 = 21, so it lands in
        // f4/m121.bsp and f0/m121.bsp.
        const std::size_t m = std::size_t(n / folders % per_folder);
        maps[first * per_folder + m].push_back(texture(name, 16, 0x21));
        maps[second * per_folder + m].push_back(texture(name, 16, 0x22));
    }
    for (std::size_t k = 0; k < collection.stopping.size(); ++k) {
        maps[k].push_back(texture(collection.stopping[k], 64));
        maps[per_folder + k].push_back(texture(collection.stopping[k], 32));
    }
    for (int f = 0; f < folders; ++f)
        collection.folders.push_back("f" + std::to_string(f));
    for (std::size_t m = 0; m < maps.size(); ++m) {
        maps[m].push_back(texture("floor", 16));
        collection.maps.push_back(
            {collection.folders[m / per_folder] + "/m" + std::to_string(100 + m % per_folder) + ".bsp",
             make_bsp(maps[m]).data});
    }
    return collection;
}
