// Replacement textures: the engines that keep textures apart by more than
// the name (QuakeSpasm and its descendants, FTE, DarkPlaces, ezQuake) load,
// for a world texture, a picture file named after it: textures/<map>/<name>,
// then textures/<name> (ezQuake also textures/bmodels/<name>), as .tga,
// .png, .jpg, .pcx or .dds, with "#" in the file standing for the "*" of a
// liquid, and <name>_glow or <name>_luma beside it for the bright parts. A
// new name that such a file exists for makes a new wrong picture, and a
// texture renamed away from one loses it. These are the rules of which file
// counts for which name; nothing here reads a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// What a replacement file stands for.
enum class ReplacementPart : uint8_t {
    picture,  // the texture's own picture: "wall1.tga"
    glow,     // its bright parts: "wall1_glow.tga"
    luma,     // the same under the other engines' word: "wall1_luma.tga"
};

// One texture name that a file is a replacement for.
struct ReplacementName {
    std::string texture;  // lower-cased, "#" read as "*"
    std::string map;      // the one map it belongs to (textures/<map>/), lower-cased; empty: every map
    ReplacementPart part = ReplacementPart::picture;
    // Where the texture's name stands in the path, for the path of a copy under another name.
    std::size_t name_at = 0;
    std::size_t name_length = 0;
};

// The texture names that `path` is a replacement for; none when it is no
// replacement file. `member`: an archive member's name, which the engine
// reads from the game folder's root, so it must begin with "textures/"; else
// a loose file's path, of which only the folders next to the file count
// (the game folder being unknown). Folders and extensions in any case, "/"
// or "\" between folders. A "_glow" or "_luma" file is its name's bright
// parts and also the picture of a texture of its whole name ("wall1_glow").
std::vector<ReplacementName> replacement_names(const std::string& path, bool member);

// The map's name as the engines look for its folder of replacements: the
// file or member name without its folders and ".bsp", lower-cased
// ("e1m1" for "maps/E1M1.bsp").
std::string replacement_map_name(const std::string& path);

// `path` with the texture's name of `name` (one of its replacement_names)
// put in place of it: the copy that keeps the replacement after a rename to
// `texture` ("textures/wall1_glow.tga" -> "textures/wall4_glow.tga"; "*" is
// written "#").
std::string replacement_copy_path(const std::string& path, const ReplacementName& name, const std::string& texture);

// The replacement names of every file met, to look up by texture and map.
class ReplacementIndex {
public:
    // A file that is found again by `id`.
    struct Hit {
        std::size_t id = 0;
        ReplacementName name;
    };

    // Adds the names of `path` (see replacement_names) under `id`.
    void add(const std::string& path, bool member, std::size_t id);

    // The files that replace `texture` (any case) in the map of `map` (its
    // replacement_map_name): those of every map first, in the order added.
    [[nodiscard]] std::vector<Hit> files_of(const std::string& texture, const std::string& map) const;

    // The names replaced in every map, and per map the names replaced in it alone; lower-cased.
    [[nodiscard]] const std::unordered_map<std::string, std::vector<Hit>>& every_map() const { return every_map_; }
    [[nodiscard]] const std::map<std::pair<std::string, std::string>, std::vector<Hit>>& one_map() const
    {
        return one_map_;
    }

private:
    std::unordered_map<std::string, std::vector<Hit>> every_map_;              // by texture
    std::map<std::pair<std::string, std::string>, std::vector<Hit>> one_map_;  // by map, then texture
};
