/*
 * Walks a configuration from its start and gathers each path line with the renames under it,
 * linking a repeated rename to the line that came first.
 */
#include "scan/config_lines.h"

#include <map>
#include <utility>

#include "base/names.h"
#include "renamelist/cfglines.h"
#include "renamelist/cfgsyntax.h"

namespace {

// The reader compares map names and old names without regard to case.
std::string folded(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool read_config_lines(std::FILE* cfg, bool undo, std::vector<ConfigPath>& paths)
{
    if (std::fseek(cfg, 0, SEEK_SET) != 0)
        return false;
    std::clearerr(cfg);
    char buffer[line_buffer_size];
    int line = 0;
    // The first line of the current path for each map and old name.
    std::map<std::pair<std::string, std::string>, int> first_line;
    while (!std::feof(cfg) && read_cfgline(buffer, line_buffer_size, cfg, line)) {
        if (chk_pathline(buffer, line)) {
            paths.push_back({line, buffer, {}});
            // Repeats count only within one path line's block, so the same map and old name under
            // the next path is no duplicate.
            first_line.clear();
            continue;
        }
        const TextureFields fields = split_texture_line(buffer);
        if (paths.empty() || fields.count != 3)
            continue;
        ConfigRename rename{line, fields.mapname, undo ? fields.name_b : fields.name_a,
                            undo ? fields.name_a : fields.name_b, 0};
        const auto [it, added] = first_line.emplace(std::make_pair(folded(rename.map), folded(rename.oldname)), line);
        if (!added)
            rename.duplicate_of = it->second;
        paths.back().renames.push_back(std::move(rename));
    }
    return true;
}
