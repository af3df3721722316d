/*
 * Decides from a path's spelling alone which textures a file replaces, and indexes the answers.
 * replacement_names() splits the path, checks extension and folders, and notes where the name
 * stands; ReplacementIndex::add() files each result under every map or one map, and files_of()
 * joins both. Stored names are lower-cased with "*" for "#", so lookups must use the same form.
 */
#include "scan/read/replacement_textures.h"

#include "base/names.h"

namespace {

// The picture formats the engines load replacements in.
bool replacement_extension(const std::string& extension)
{
    const std::string lowered = ascii_lowered(extension);
    return lowered == "tga" || lowered == "png" || lowered == "jpg" || lowered == "pcx" || lowered == "dds";
}

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// A path's parts between separators, each with where it begins.
struct Part {
    std::size_t at = 0;
    std::string text;
};

std::vector<Part> parts_of(const std::string& path)
{
    std::vector<Part> parts;
    std::size_t start = 0;
    // Running to i == size() closes the last part, so there is at least one even for an empty
    // path, and back() is valid for the callers.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || is_separator(path[i])) {
            parts.push_back({start, path.substr(start, i - start)});
            start = i + 1;
        }
    }
    return parts;
}

bool is_folder(const Part& part, const char* name)
{
    return names_equal(part.text.c_str(), name);
}

// The texture name that a file's name stands for: lower-cased, "#" as "*".
std::string texture_of(std::string stem)
{
    stem = ascii_lowered(std::move(stem));
    for (char& c : stem) {
        if (c == '#')
            c = '*';
    }
    return stem;
}

}  // namespace

std::vector<ReplacementName> replacement_names(const std::string& path, bool member)
{
    const std::vector<Part> parts = parts_of(path);
    const Part& file = parts.back();
    const std::size_t dot = file.text.rfind('.');
    // A dot at 0, as in ".tga", leaves no texture name.
    if (dot == std::string::npos || dot == 0 || !replacement_extension(file.text.substr(dot + 1)))
        return {};
    // textures/<name>, textures/bmodels/<name> (every map), textures/<map>/<name>.
    const std::size_t n = parts.size();
    std::string map;
    // For a member the part count must match exactly, which puts "textures" at the root; a loose
    // path may have any folders before it.
    if (n >= 2 && is_folder(parts[n - 2], "textures") && (!member || n == 2)) {
        map.clear();
    } else if (n >= 3 && is_folder(parts[n - 3], "textures") && (!member || n == 3) && !parts[n - 2].text.empty()) {
        // For "bmodels" the map stays empty, which means every map.
        if (!is_folder(parts[n - 2], "bmodels"))
            map = ascii_lowered(parts[n - 2].text);
    } else {
        return {};
    }
    const std::string stem = file.text.substr(0, dot);
    std::vector<ReplacementName> names;
    const std::size_t suffix = 5;  // "_glow", "_luma"
    // Strictly longer, so a file named just "_glow.tga" is not the glow of an empty name.
    // "wall1_glow" gives "wall1" with length 5 as glow, then itself as a picture.
    if (stem.size() > suffix) {
        const std::string end = ascii_lowered(stem.substr(stem.size() - suffix));
        if (end == "_glow" || end == "_luma")
            names.push_back({texture_of(stem.substr(0, stem.size() - suffix)), map,
                             end == "_glow" ? ReplacementPart::glow : ReplacementPart::luma, file.at,
                             stem.size() - suffix});
    }
    names.push_back({texture_of(stem), map, ReplacementPart::picture, file.at, stem.size()});
    return names;
}

std::string replacement_map_name(const std::string& path)
{
    std::string name = parts_of(path).back().text;
    const std::string bsp = ".bsp";
    // A name that is only ".bsp" is kept whole rather than cut to nothing.
    if (name.size() > bsp.size() && ascii_lowered(name.substr(name.size() - bsp.size())) == bsp)
        name.resize(name.size() - bsp.size());
    return ascii_lowered(name);
}

std::string replacement_copy_path(const std::string& path, const ReplacementName& name, const std::string& texture)
{
    std::string spelled = texture;
    for (char& c : spelled) {
        if (c == '*')
            c = '#';
    }
    // The offsets hold only for the path that `name` was made from. In "textures/wall1_glow.tga"
    // they are 9 and 5, so folder, suffix and extension survive.
    return path.substr(0, name.name_at) + spelled + path.substr(name.name_at + name.name_length);
}

void ReplacementIndex::add(const std::string& path, bool member, std::size_t id)
{
    for (ReplacementName& name : replacement_names(path, member)) {
        if (name.map.empty()) {
            // The key is copied first because the move below takes the strings out of `name`.
            const std::string texture = name.texture;
            every_map_[texture].push_back({id, std::move(name)});
        } else {
            std::pair<std::string, std::string> key{name.map, name.texture};
            one_map_[key].push_back({id, std::move(name)});
        }
    }
}

std::vector<ReplacementIndex::Hit> ReplacementIndex::files_of(const std::string& texture, const std::string& map) const
{
    const std::string lowered = ascii_lowered(texture);
    std::vector<Hit> hits;
    const auto every = every_map_.find(lowered);
    if (every != every_map_.end())
        hits = every->second;
    // `map` is compared as given, so it must already be lower-cased. An empty one finds nothing
    // here, since add() puts such names in every_map_.
    const auto one = one_map_.find({map, lowered});
    if (one != one_map_.end())
        hits.insert(hits.end(), one->second.begin(), one->second.end());
    return hits;
}
