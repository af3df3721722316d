/*
 * Walks the scan's list of lumps from its end and takes the first candidate that opens, lies
 * inside its file and passes the caller's check. One shared search does the walking, and the two
 * public functions differ only in the lump name and the check they hand it. A candidate that fails
 * is warned about and the walk goes on to the one it overrides. The list must already be in
 * override order (order_lumps) when either function is called, since nothing here sorts it.
 */
#include "scan/read/game_lumps.h"

#include <cstring>
#include <string>

#include "mapfiles/game_file.h"
#include "mapfiles/le.h"
#include "scan/model/scan_console.h"

namespace {

// The lump as the user reads it: "pak0.pak(gfx/palette.lmp)" or "id1/gfx/palette.lmp".
std::string lump_label(const GameLump& lump, const GameFile& file)
{
    // A negative member means a loose file. A member's name comes from the archive's own
    // directory, so `file` must have been opened first.
    return lump.member < 0 ? shown_path(lump.file) : place_label(lump.file, file.member_name(lump.member));
}

// Opens the lump and finds its bytes; false after warning when it can not be
// read or runs past the end of its file.
bool open_lump(const GameLump& lump, GameFile& file, int64_t& start, int64_t& length)
{
    // This warning names only the file: the member's name can't be looked up in an archive that
    // did not open.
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

// Offers the lumps named `name`, the last one first (it overrides the
// others), to `use` until it takes one: `use(label, file, start, length)`
// returns true when the lump was usable, after warning when it was not.
template <typename Use>
void use_last_usable(const ScanData& scan, const char* name, Use use)
{
    for (auto lump = scan.lumps.rbegin(); lump != scan.lumps.rend(); ++lump) {
        if (std::strcmp(lump->name, name) != 0)
            continue;
        GameFile file;
        int64_t start = 0;
        int64_t length = 0;
        // The order of the two tests matters: the label and the span are good only once open_lump
        // has succeeded.
        if (open_lump(*lump, file, start, length) && use(lump_label(*lump, file), file, start, length))
            return;
    }
}

}  // namespace

void read_conback_size(ScanData& scan)
{
    use_last_usable(scan, conback_lump,
                    [&](const std::string& label, const GameFile& file, int64_t start, int64_t length) {
                        unsigned char raw[8];
                        // The length is tested first, so that a short archive member does not take
                        // its size from the bytes that follow it.
                        if (length < int64_t(sizeof raw) || !read_at(file.data(), start, raw, sizeof raw)) {
                            scan_warning("%s: too short for a picture's size; not used\n", label.c_str());
                            return false;
                        }
                        const uint32_t width = read_le32u(raw);
                        const uint32_t height = read_le32u(raw + 4);
                        // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits,
                        // and a lump of 8 bytes would pass. A 320 x 200 picture gives 8 + 64000 =
                        // 64008.
                        const uint64_t expected = sizeof raw + uint64_t(width) * height;
                        if (uint64_t(length) != expected) {
                            scan_warning("%s: a %s picture takes %llu bytes, this one has %lld; not used\n",
                                         label.c_str(), size_text(width, height).c_str(),
                                         static_cast<unsigned long long>(expected), static_cast<long long>(length));
                            return false;
                        }
                        // Set only after every check, so when no lump is usable the scan keeps the
                        // values it had.
                        scan.conback_known = true;
                        scan.conback_width = width;
                        scan.conback_height = height;
                        return true;
                    });
}

Palette find_game_palette(const ScanData& scan)
{
    // Stays the result unless a candidate passes both checks below.
    Palette palette = grey_palette();
    use_last_usable(scan, palette_lump,
                    [&](const std::string& label, const GameFile& file, int64_t start, int64_t length) {
                        if (length != int64_t(Palette::bytes)) {
                            scan_warning("%s: a palette is 768 bytes, this one has %lld; not used\n", label.c_str(),
                                         static_cast<long long>(length));
                            return false;
                        }
                        // Read into a palette of its own, so a read that fails midway leaves no
                        // mixed colours in the result.
                        Palette read;
                        if (!read_at(file.data(), start, read.rgb, Palette::bytes)) {
                            scan_warning("%s: can not be read; not used\n", label.c_str());
                            return false;
                        }
                        read.grey = false;
                        read.source = label;
                        palette = read;
                        return true;
                    });
    return palette;
}
