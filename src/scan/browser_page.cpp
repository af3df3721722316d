// The texture browser of --html -l: every map with its textures at 1:1, the
// clashing names marked by what they do.
#include <map>
#include <string>

#include "scan/html_page.h"
#include "scan/page_frame.h"
#include "scan/picture_book.h"

// NOLINTNEXTLINE(readability-function-cognitive-complexity): longer than the check allows; to be split up
std::string browser_page(const PageInput& input)
{
    const ScanData& scan = *input.scan;
    PictureBook book(scan, *input.palette);
    // Each clashing name with what it does, an animation's frames alike.
    std::map<std::string, Consequence> marks;
    for (const FindingEntry& entry : input.found->entries) {
        // Every frame takes the consequence of its whole entry. If +0slime clashes by size and
        // +1slime only by picture, the entry is stopping, and both names are marked so.
        for (const FindingFrame& frame : entry.frames)
            marks[frame.name] = entry.consequence;
    }
    for (std::size_t i = 0; i < scan.images.size(); ++i) {
        // The engine's entry is skipped, not removed, here and in the loops below, so i stays the
        // position in scan.images. The same i and s given to want() here are given to picture()
        // later.
        if (scan.images[i].source == ImageSource::engine)
            continue;
        for (std::size_t s = 0; s < scan.images[i].textures.size(); ++s)
            book.want(i, s);
    }
    // All wanted pictures are read in one go, before the tiles ask for their numbers.
    const int unread = book.read_all();
    // Added to the caller's count, not stored over it; a caller that does not need the count
    // leaves the pointer null.
    if (input.unread_maps)
        *input.unread_maps += unread;

    std::string body = "<h1>Textures of the scanned maps</h1>\n" + scan_summary_html(input);
    body +=
        "<p class=\"note\">Each map with its textures at 1:1. A red frame marks a name that stops GL engines "
        "(another map has it at another size), an orange one a name shown with the wrong picture (another "
        "map has other pixels under it).</p>\n";
    // An index of the maps first: a collection's page is long.
    std::string index;
    // The link target is built from the same i as the heading's id below. With the engine at
    // position 0, the first map is map1 in both places; numbering only the listed maps in one loop
    // would break the links.
    for (std::size_t i = 0; i < scan.images.size(); ++i) {
        if (scan.images[i].source != ImageSource::engine)
            index += "<li><a href=\"#map" + std::to_string(i) + "\"><code>" + html_escape(image_label(scan.images[i])) +
                     "</code></a></li>\n";
    }
    if (!index.empty())
        body += "<nav class=\"index\"><h2>Maps</h2>\n<ul>\n" + index + "</ul>\n</nav>\n";
    for (std::size_t i = 0; i < scan.images.size(); ++i) {
        const ScanImage& image = scan.images[i];
        if (image.source == ImageSource::engine)
            continue;
        body += "<h2 id=\"map" + std::to_string(i) + "\"><code>" + html_escape(image_label(image)) +
                "</code>: " + count_text(image.textures.size(), "texture", "textures") +
                (image.source == ImageSource::bsp2 ? " (a BSP2 map)" : "") + "</h2>\n<div class=\"tiles\">\n";
        for (std::size_t s = 0; s < image.textures.size(); ++s) {
            const TextureKind& kind = scan.catalog.kind(image.textures[s]);
            // Kept unescaped, because marks is keyed by the exact bytes of the name; escaping
            // happens only where the name is written into the page.
            const std::string name = scan.catalog.name(kind.name).str();
            const auto mark = marks.find(name);
            std::string cls = "tile";
            std::string said;
            // Stopping and picture clashes get a class for their coloured frame as well as a line
            // of text. The last branch, a harmless clash, gets the text alone, and a name not in
            // marks gets neither.
            if (mark != marks.end() && mark->second == Consequence::stopping) {
                cls += " clash-stops";
                said = "<br><span class=\"stops\">size clash: stops GL engines</span>";
            } else if (mark != marks.end() && mark->second == Consequence::picture) {
                cls += " clash-wrong";
                said = "<br><span class=\"wrong\">picture clash: wrong picture shown</span>";
            } else if (mark != marks.end()) {
                said = "<br>other pictures elsewhere (a tool texture, never drawn)";
            }
            // A negative number means the book has no picture for this texture. The tile is still
            // written with its name, size and clash text, and only the label of the picture box
            // changes.
            const int picture = book.picture(i, s);
            const std::string label = html_escape(name, true) + ", " + size_text(kind.width, kind.height);
            body += "<figure class=\"" + cls + "\">";
            body += picture_box(picture, kind.width, kind.height, 1, false, picture < 0 ? "no picture" : label);
            body += "<figcaption><code>" + html_escape(name, true) + "</code> ";
            body += size_text(kind.width, kind.height) + said + "</figcaption></figure>\n";
        }
        body += "</div>\n";
    }
    return page_document("mipscan: textures of the scanned maps", book, body);
}
