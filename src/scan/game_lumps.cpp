/*
 * Picks the conback size and the palette out of the lumps gathered in scan.lumps. Both searches
 * walk that list from its end, so the lump added last wins, and one that can not be used is warned
 * about and passed over for the next earlier one of the same name. Each candidate goes through
 * open_lump(), which leaves the file open and its span set for the length check and the read that
 * follow.
 */
#include "scan/game_lumps.h"

#include <cstring>
#include <string>

#include "mapfiles/game_file.h"
#include "mapfiles/le.h"
#include "scan/scan_console.h"

namespace {

// The lump as the user reads it: "pak0.pak(gfx/palette.lmp)" or "id1/gfx/palette.lmp".
std::string lump_label(const GameLump& lump, const GameFile& file)
{
    // A negative member marks a lump that is a file of its own; otherwise its name comes from
    // `file`, which open_lump() has opened by then.
    return lump.member < 0 ? shown_path(lump.file) : place_label(lump.file, file.member_name(lump.member));
}

// Opens the lump and finds its bytes; false after warning when it can not be
// read or runs past the end of its file.
bool open_lump(const GameLump& lump, GameFile& file, int64_t& start, int64_t& length)
{
    if (file.open(lump.file) != game_file_ok) {
        scan_warning("%s: can not be read; not used\n", shown_path(lump.file).c_str());
        return false;
    }
    if (!file.span_of(lump.member, start, length)) {
        scan_warning("%s: runs past the end of its file; not used\n", lump_label(lump, file).c_str());
        return false;
    }
    return true;
}

}  // namespace

void read_conback_size(ScanData& scan)
{
    for (auto lump = scan.lumps.rbegin(); lump != scan.lumps.rend(); ++lump) {
        if (std::strcmp(lump->name, conback_lump) != 0)
            continue;
        GameFile file;
        int64_t start = 0;
        int64_t length = 0;
        if (!open_lump(*lump, file, start, length))
            continue;
        unsigned char raw[8];
        // The length is tested first, so a lump shorter than these 8 bytes is not read on into
        // whatever follows it in the file.
        if (length < int64_t(sizeof raw) || !read_at(file.data(), start, raw, sizeof raw)) {
            scan_warning("%s: too short for a picture's size; not used\n", lump_label(*lump, file).c_str());
            continue;
        }
        const uint32_t width = read_le32u(raw);
        const uint32_t height = read_le32u(raw + 4);
        // Widened before multiplying, so a huge size can not wrap to a small one that matches:
        // 65536 x 65536 stays 4294967296. A 320 x 200 picture gives 8 + 64000 = 64008.
        const uint64_t expected = sizeof raw + uint64_t(width) * height;
        if (uint64_t(length) != expected) {
            scan_warning("%s: a %s picture takes %llu bytes, this one has %lld; not used\n",
                         lump_label(*lump, file).c_str(), size_text(width, height).c_str(),
                         static_cast<unsigned long long>(expected), static_cast<long long>(length));
            continue;
        }
        // Reached only by a lump that passed every check; without one the three fields keep the
        // values they had.
        scan.conback_known = true;
        scan.conback_width = width;
        scan.conback_height = height;
        return;
    }
}

Palette find_game_palette(const ScanData& scan)
{
    for (auto lump = scan.lumps.rbegin(); lump != scan.lumps.rend(); ++lump) {
        if (std::strcmp(lump->name, palette_lump) != 0)
            continue;
        GameFile file;
        int64_t start = 0;
        int64_t length = 0;
        if (!open_lump(*lump, file, start, length))
            continue;
        const std::string label = lump_label(*lump, file);
        if (length != int64_t(Palette::bytes)) {
            scan_warning("%s: a palette is 768 bytes, this one has %lld; not used\n", label.c_str(),
                         static_cast<long long>(length));
            continue;
        }
        Palette palette;
        if (!read_at(file.data(), start, palette.rgb, Palette::bytes)) {
            scan_warning("%s: can not be read; not used\n", label.c_str());
            continue;
        }
        palette.grey = false;
        palette.source = label;
        return palette;
    }
    // No lump of that name passed, so the caller still gets a palette to draw with.
    return grey_palette();
}
