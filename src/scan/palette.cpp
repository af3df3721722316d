/*
 * Finds the 256 colours that pictures are drawn with, starting from grey levels and replacing them
 * with each palette found. find_game_palette goes through the input folders first and the archives
 * after them, so the last palette read wins and one from an archive beats a loose file.
 * read_palette_file reads a single file and tells why it failed, while the search just goes on.
 */
#include "scan/palette.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/names.h"
#include "mapfiles/binfile.h"
#include "mapfiles/formats.h"
#include "mapfiles/pakdir.h"

namespace fs = std::filesystem;

namespace {

// Reads the 768 colour bytes at `pos` of an open file into `palette`.
bool take_colours(std::FILE* data, int64_t pos, Palette& palette, const std::string& source)
{
    if (!read_at(data, pos, palette.rgb, Palette::bytes))
        return false;
    // Set only after the read succeeded, so a failed one does not claim a source.
    palette.grey = false;
    palette.source = source;
    return true;
}

// The palette member of an archive, if it holds one that can be read.
void palette_in_archive(const std::string& file, Palette& palette)
{
    bool refused = false;
    const unique_file data = open_for_reading(file.c_str(), refused);
    packheader_t header;
    std::unique_ptr<unsigned char[]> directory;
    // The order matters: the signature is compared only once the header was read, and the
    // directory is read only once the signature fits.
    if (!data || read_pack_header(data.get(), header) != pakdir_ok || std::memcmp(header.id, "PACK", 4) != 0 ||
        read_pack_directory(data.get(), header, directory) != pakdir_ok)
        return;
    for (int32_t i = 0; i < header.dirlen / packfile_t::size; ++i) {
        const packfile_t entry = pack_entry(directory.get(), i);
        const std::string member(entry.name, field_length(entry.name, packfile_t::name_size));
        // A longer member is accepted, and only its first 768 bytes are read. The loop goes on, so
        // a later member of the same name replaces this one.
        if (names_equal(member.c_str(), "gfx/palette.lmp") && entry.filelen >= int32_t(Palette::bytes))
            take_colours(data.get(), entry.filepos, palette, std::string(file).append("(").append(member).append(")"));
    }
}

// A loose gfx/palette.lmp in `dir`, found in any case.
void palette_in_folder(const fs::path& dir, Palette& palette)
{
    std::error_code ec;
    for (fs::directory_iterator gfx(dir, ec), end; !ec && gfx != end; gfx.increment(ec)) {
        // The folder is listed rather than opened by name, so that "GFX" is found where file names
        // are case-sensitive.
        if (!names_equal(gfx->path().filename().string().c_str(), "gfx") || !gfx->is_directory(ec))
            continue;
        for (fs::directory_iterator it(gfx->path(), ec); !ec && it != end; it.increment(ec)) {
            if (!names_equal(it->path().filename().string().c_str(), "palette.lmp"))
                continue;
            std::string why;
            // Read into a palette of its own, so that a file of the wrong size or one that can not
            // be read leaves the earlier result alone.
            Palette found;
            if (read_palette_file(it->path().string(), found, why))
                palette = found;
        }
    }
}

}  // namespace

Palette grey_palette()
{
    Palette palette;
    // Index 200 becomes the bytes 200, 200, 200 at offset 600.
    for (std::size_t i = 0; i < 256; ++i)
        std::memset(palette.rgb + 3 * i, int(i), 3);
    return palette;
}

bool read_palette_file(const std::string& path, Palette& palette, std::string& why)
{
    bool refused = false;
    const unique_file data = open_for_reading(path.c_str(), refused);
    if (!data) {
        why = refused ? "access refused or not a regular file" : "can not open it";
        return false;
    }
    const int64_t size = file_size(data.get());
    if (size != int64_t(Palette::bytes)) {
        why = "a palette is 768 bytes (256 colours of red, green and blue), this file has " +
              (size < 0 ? std::string("an unknown size") : std::to_string(size) + " bytes");
        return false;
    }
    if (!take_colours(data.get(), 0, palette, path)) {
        why = "can not read it";
        return false;
    }
    return true;
}

Palette find_game_palette(const std::vector<std::string>& inputs, const std::vector<std::string>& files)
{
    Palette palette = grey_palette();
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (!fs::is_directory(input, ec))
            continue;
        // Looks for gfx in the input itself, then in the folders directly below it, but no deeper.
        palette_in_folder(input, palette);
        for (fs::directory_iterator it(input, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_directory(ec))
                palette_in_folder(it->path(), palette);
        }
    }
    for (const std::string& file : files) {
        if (chk_extension(file.c_str()) == type_pak)
            palette_in_archive(file, palette);
    }
    return palette;
}
