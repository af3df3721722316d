#include "scan/plan/config_writer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "renamelist/cfgsyntax.h"
#include "scan/clash/findings.h"
#include "scan/model/scan_console.h"
#include "scan/model/scan_model.h"

namespace fs = std::filesystem;

namespace {

const char* const config_header =
    "; Written by mipscan: renames that remove the texture name clashes it found.\n"
    "; The paths in brackets are relative to the start directory mipscan was\n"
    "; given with -d (else the folder it ran in). Check and apply with the same -d:\n"
    ";   mipscan -c <this file> -d <start directory>       (checks every line)\n"
    ";   mipshift -c <this file> -d <start directory> -t   (a test run first)\n"
    ";   mipshift -c <this file> -d <start directory>\n"
    "; and add -u to rename everything back.\n";

// `text` followed by blanks up to `width` characters.
std::string padded(const std::string& text, std::size_t width)
{
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// `text` as comment lines that a configuration reads back: broken between
// words to fit a line, a word too long for one (a deep path) cut at its start.
std::string comment_lines(const std::string& text)
{
    const std::string lead = std::string(1, comment_char) + "   ";
    const std::size_t room = std::size_t(max_line_length) - lead.size();
    std::string lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.size() > room)
            word = "..." + word.substr(word.size() - (room - 3));
        if (!line.empty() && line.size() + 1 + word.size() > room) {
            lines += lead + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        lines += lead + line + "\n";
    return lines;
}

// The lines of one file.
std::string file_block(const std::string& path, const std::vector<const MapPlan*>& maps)
{
    std::string text = "\n" + std::string(1, path_open) + path + path_close + "\n";
    std::size_t width = 0;
    for (const MapPlan* map : maps)
        width = std::max(width, map_column(map->file, map->member).size());
    for (const MapPlan* map : maps) {
        for (const PlannedRename& r : map->renames) {
            const std::string size = std::to_string(r.width) + "x" + std::to_string(r.height);
            // Texture names in columns as wide as the longest a line may hold; the size as a comment.
            text += padded(map_column(map->file, map->member), width) + "  " +
                    padded(r.oldname, std::size_t(max_texname_length)) + "  " +
                    padded(r.newname, std::size_t(max_texname_length)) + "  " + comment_char + " " + size + "\n";
            // What the engines that load replacement textures by name would lose.
            for (const ReplacementCopy& copy : r.copies)
                text += comment_lines(lost_text(r.oldname, r.newname, copy));
        }
    }
    return text;
}

}  // namespace

std::string config_path(const std::string& file, const std::string& start_dir, std::error_code& ec)
{
    // A path given from the root is written as given: it reaches the file
    // from wherever mipshift is run.
    const fs::path given(file);
    if (given.is_absolute()) {
        const std::string path = given.lexically_normal().generic_string();
        return survives_as_path(path) ? path : "";
    }
    // Folders are resolved to where they really are, so that a ".." leads
    // where it should also past a link; the file keeps its own name, which
    // the renamer compares with the map column of a loose map.
    const fs::path folder = given.has_parent_path() ? given.parent_path() : fs::path(".");
    ec.clear();
    const fs::path base = fs::weakly_canonical(fs::absolute(start_dir.empty() ? "." : start_dir, ec), ec);
    const fs::path target = ec ? fs::path() : fs::weakly_canonical(fs::absolute(folder, ec), ec) / given.filename();
    if (ec)
        return "";
    const fs::path relative = target.lexically_relative(base);
    const std::string path = relative.empty() ? target.generic_string() : relative.generic_string();
    return survives_as_path(path) ? path : "";
}

std::string config_text(const RenamePlan& plan, const std::string& start_dir, WrittenConfig& written,
                        const std::vector<DamagedFile>& damaged)
{
    std::string text = config_header;
    if (!damaged.empty()) {
        text += "\n; Left out, damaged (not compared, nothing renamed in them):\n";
        for (const DamagedFile& file : damaged)
            text += comment_lines(file.label + ": " + file.why);
    }
    // The maps of one file stand together under one path line, in scan order.
    for (std::size_t i = 0; i < plan.maps.size();) {
        std::vector<const MapPlan*> maps;
        std::size_t renames = 0;
        for (; i < plan.maps.size() && (maps.empty() || plan.maps[i].file == maps.front()->file); ++i) {
            maps.push_back(&plan.maps[i]);
            renames += plan.maps[i].renames.size();
        }
        std::error_code ec;
        const std::string path = config_path(maps.front()->file, start_dir, ec);
        if (ec) {
            // A failed look at the folders: the file would lack these renames for no reason of its own.
            scan_error("can not find the folder of \"%s\": %s\n", shown_path(maps.front()->file).c_str(),
                       ec.message().c_str());
            written.failed = true;
            continue;
        }
        if (path.empty()) {
            const std::string left = count_text(renames, "rename is", "renames are");
            if (maps.front()->file.size() > std::size_t(max_path_length))
                scan_warning(
                    "\"%s\" is longer than the %i characters of a configuration's path line; its %s "
                    "left out (scan from a folder nearer to it, with a relative path)\n",
                    shown_path(maps.front()->file).c_str(), max_path_length, left.c_str());
            else
                scan_warning("\"%s\" can not be named in a configuration line; its %s left out\n",
                             shown_path(maps.front()->file).c_str(), left.c_str());
            written.skipped += static_cast<int>(renames);
            continue;
        }
        text += file_block(path, maps);
        written.files += 1;
        written.maps += static_cast<int>(maps.size());
        written.renames += static_cast<int>(renames);
    }
    if (plan.maps.empty())
        text += "\n; No clashing texture names: nothing to rename.\n";
    return text;
}
