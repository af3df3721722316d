/*
 * Guards and writes the HTML page of a run. One function runs before the scan and refuses a target
 * or palette that would fail later; the other runs after it, gathers scan, findings, palette and
 * totals into one PageInput, and streams the page through a callback. Both report their own
 * errors, so a caller only has to stop on false.
 */
#include "scan/print/page_output.h"

#include <cstdio>

#include "mapfiles/formats.h"
#include "scan/model/scan_console.h"
#include "scan/plan/config_output.h"
#include "scan/print/html_page.h"
#include "scan/read/game_lumps.h"

namespace {

const char* const page_word = "page";

}  // namespace

bool page_usable(const ScanOptions& options, const std::string& target, Palette& palette)
{
    // No page was asked for, so nothing is checked and `palette` stays as the caller passed it.
    if (options.html_out.empty())
        return true;
    const std::string shown = shown_path(options.html_out);
    if (chk_extension(options.html_out.c_str()) != type_unusable) {
        scan_error("the page \"%s\" would overwrite a map file\n", shown.c_str());
        return false;
    }
    if (!options.palette.empty()) {
        std::string why;
        if (!read_palette_file(options.palette, palette, why)) {
            scan_error("can not use the palette \"%s\": %s\n", shown_path(options.palette).c_str(), why.c_str());
            return false;
        }
    }
    // The folder is tried before a long scan, not after it.
    return config_target_usable(target, options.html_out, options.replace, page_word);
}

bool write_page(const ScanOptions& options, const std::string& target, const ScanData& scan, const Findings& found,
                bool with_plan, Palette palette, const ScanTotals& totals, const std::string& next_command,
                const std::string& write_file)
{
    PageInput input;
    // `palette` is this call's own copy, so the fallback does not reach the caller. The closing
    // message tests `grey` again, after this search.
    if (palette.grey)
        palette = find_game_palette(scan);
    input.scan = &scan;
    input.found = &found;
    input.with_plan = with_plan && found.planned;
    input.palette = &palette;
    input.grey_why =
        "no usable gfx/palette.lmp was found in the scanned archives and folders and no --palette was given";
    input.totals = totals;
    if (input.with_plan) {
        input.config = shown_path(options.config_out);
        input.next_command = next_command;
    }
    input.write_file = shown_path(write_file);
    int unread = 0;
    input.unread_maps = &unread;
    const std::string shown = shown_path(options.html_out);
    std::size_t page_size = 0;
    const auto page = [&](ByteSink& out) {
        page_size = options.list ? browser_page(input, out) : clash_page(input, out);
        // The count is complete only once the page has been made, so it is tested after the
        // content went to `out`, and false here turns the page down.
        if (unread == 0)
            return true;
        scan_error(
            "page \"%s\" not written: it would miss the pictures of maps that can no longer be read (an "
            "existing file is left as it was)\n",
            shown.c_str());
        return false;
    };
    if (!write_page_file(target, options.html_out, options.replace, page))
        return false;
    if (options.json_out == "-")
        return true;
    char size[32];
    // Rounds up, so a page of 12001 bytes is shown as 13 kB; from 1000000 bytes on it reads 1.0
    // MB.
    if (page_size < 1000000)
        std::snprintf(size, sizeof size, "%zu kB", (page_size + 999) / 1000);
    else
        std::snprintf(size, sizeof size, "%.1f MB", double(page_size) / 1e6);
    scan_say("Page \"%s\" written: %s%s\n", shown.c_str(), size,
             palette.grey ? ", in grey levels (no palette found)" : "");
    return true;
}
