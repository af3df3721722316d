// The texture browser of --html -l: every map with its textures at 1:1, the
// clashing names marked by what they do.
#include <map>
#include <string>

#include "scan/print/html_page.h"
#include "scan/print/html_writer.h"
#include "scan/print/page_frame.h"
#include "scan/print/picture_book.h"

namespace {

// How a texture's tile is marked by what its name does: the tile's class
// and the note under its name.
struct TileMark {
    std::string tile_class;
    // Holds tags, so write_tile passes it through markup(), while the texture's name and size go
    // through name() and text().
    Markup caption_note;
};

// Looks the name up exactly as spelled. A name without a mark gets the plain tile and no note; a
// harmless clash leaves the switch and gets the same plain class, but with a note below it.
TileMark tile_mark(const std::map<std::string, Consequence>& marks, const std::string& name)
{
    const auto mark = marks.find(name);
    if (mark == marks.end())
        return {"tile", ""};
    switch (mark->second) {
    case Consequence::stopping:
        return {"tile clash-stops", "<br><span class=\"stops\">size clash: stops GL engines</span>"};
    case Consequence::picture:
        return {"tile clash-wrong", "<br><span class=\"wrong\">picture clash: wrong picture shown</span>"};
    case Consequence::harmless:
        break;
    }
    return {"tile", "<br>other pictures elsewhere (a tool texture, never drawn)"};
}

// Builds the page in one pass: page() fills marks_, has the pictures read, then writes the index
// and the maps. It keeps references to the input and its scan, so both must outlive the object.
class BrowserPage {
public:
    explicit BrowserPage(const PageInput& input) : in_(input), scan_(*input.scan), book_(scan_, *input.palette) {}

    std::size_t page(ByteSink& out);

private:
    void read_pictures(HtmlWriter& style);
    void write_index(HtmlWriter& page) const;
    void write_map(HtmlWriter& page, std::size_t map_index) const;
    void write_tile(HtmlWriter& page, std::size_t map_index, std::size_t slot) const;

    const PageInput& in_;
    const ScanData& scan_;
    PictureBook book_;
    std::map<std::string, Consequence> marks_;  // each clashing name with what it does, an animation's frames alike
};

// The anchor of a map's heading, which the index leads to.
std::string map_anchor(std::size_t map_index)
{
    // Made from the map's index, not its label, so two maps with the same label still get
    // different anchors: the first map is "map0". The index's links and the headings both call
    // this, which keeps them in step.
    return "map" + std::to_string(map_index);
}

// Asks for every texture slot of every map first, then reads them all in one call. The count of
// unread maps is added to the caller's counter, when there is one, and does not replace what it
// held.
void BrowserPage::read_pictures(HtmlWriter& style)
{
    for (std::size_t i = 0; i < scan_.maps.size(); ++i) {
        for (std::size_t s = 0; s < scan_.maps[i].textures.size(); ++s)
            book_.want(i, s);
    }
    const int unread = book_.read_all(&style);
    if (in_.unread_maps)
        *in_.unread_maps += unread;
}

// An index of the maps first: a collection's page is long.
void BrowserPage::write_index(HtmlWriter& page) const
{
    // With no maps there is no index at all, not an empty list under a heading.
    if (scan_.maps.empty())
        return;
    page.markup("<nav class=\"index\"><h2>Maps</h2>\n<ul>\n");
    for (std::size_t i = 0; i < scan_.maps.size(); ++i) {
        page.markup("<li>")
            .open("a", {{"href", "#" + map_anchor(i)}})
            .element("code", map_label(scan_.maps[i]))
            .markup("</a></li>\n");
    }
    page.markup("</ul>\n</nav>\n");
}

void BrowserPage::write_tile(HtmlWriter& page, std::size_t map_index, std::size_t slot) const
{
    // A map's texture entry leads to a kind in the catalog, which holds the size and in turn leads
    // to the name.
    const TextureKind& kind = scan_.catalog.kind(scan_.maps[map_index].textures[slot]);
    const std::string& name = scan_.catalog.name(kind.name).str();
    const TileMark mark = tile_mark(marks_, name);
    // Negative when there is no picture to show; the tile is still written at the texture's size,
    // with "no picture" as its label.
    const int picture = book_.picture(map_index, slot);
    const std::string size = size_text(kind.width, kind.height);
    page.open("figure", {{"class", mark.tile_class}});
    write_picture_box(page, picture, kind.width, kind.height, 1, false,
                      picture < 0 ? "no picture" : printable(name) + ", " + size);
    page.markup("<figcaption><code>")
        .name(name)
        .markup("</code> ")
        .text(size)
        .markup(mark.caption_note)
        .markup("</figcaption></figure>\n");
}

void BrowserPage::write_map(HtmlWriter& page, std::size_t map_index) const
{
    const ScannedMap& map = scan_.maps[map_index];
    page.open("h2", {{"id", map_anchor(map_index)}})
        .element("code", map_label(map))
        .markup(": ")
        .text(count_text(map.textures.size(), "texture", "textures"));
    if (map.source == MapSource::bsp2)
        page.markup(" (a BSP2 map)");
    page.markup("</h2>\n<div class=\"tiles\">\n");
    for (std::size_t s = 0; s < map.textures.size(); ++s)
        write_tile(page, map_index, s);
    page.markup("</div>\n");
}

std::size_t BrowserPage::page(ByteSink& out)
{
    // Must come before any map is written, since write_tile looks its marks up here. Every frame
    // of an animation is entered under its own name with the consequence of the whole entry.
    for (const FindingEntry& entry : in_.found->entries) {
        for (const FindingFrame& frame : entry.frames)
            marks_[frame.name] = entry.consequence;
    }
    HtmlWriter body(out);
    write_page_start(body, "mipscan: textures of the scanned maps");
    // Has its place between the page's start and its body: read_all is handed this same writer,
    // and the tiles written later ask the book for pictures it has read by then.
    read_pictures(body);
    write_page_body_start(body);
    body.markup("<h1>Textures of the scanned maps</h1>\n");
    write_scan_summary(body, in_);
    body.markup(
        "<p class=\"note\">Each map with its textures at 1:1. A red frame marks a name that stops GL engines "
        "(another map has it at another size), an orange one a name shown with the wrong picture (another "
        "map has other pixels under it).</p>\n");
    write_index(body);
    for (std::size_t i = 0; i < scan_.maps.size(); ++i)
        write_map(body, i);
    write_page_end(body);
    body.flush();
    return body.size();
}

}  // namespace

std::size_t browser_page(const PageInput& input, ByteSink& out)
{
    return BrowserPage(input).page(out);
}
