/*
 * Builds two HTML pages as strings: one of the clashing texture names with a picture for each
 * variant, one of the textures of the scanned maps. A PageWriter makes one page in a fixed order:
 * it asks its PictureBook for pictures with want(), has them read by read_all(), builds the body
 * with the numbers from picture(), and last wraps it in page(), which adds the book's styles.
 * Names and paths go through html_escape() on their way into the markup, and helpers that take a
 * label expect it escaped already.
 */
#include "scan/html_page.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "base/names.h"
#include "scan/picture_book.h"

namespace {

// How many maps of a variant are named before the rest fold into <details>.
constexpr std::size_t maps_shown = 3;

// The class names are those the functions below write, so the two change together. A picture's box
// has no content of its own: .pic stretches a background over it, and .tiled halves that to 50% so
// that it repeats two by two.
const char* const page_style =
    "body{margin:0;padding:16px 24px 40px;background:#f4f1ea;color:#1e1e1e;font:15px/1.45 sans-serif;"
    "overflow-wrap:anywhere}\n"
    "h1{font-size:24px;margin:0 0 6px}\n"
    "h2{font-size:19px;margin:30px 0 10px;padding-bottom:3px;border-bottom:2px solid #c9c3b4}\n"
    "h3{font:bold 17px/1.3 monospace;margin:0 0 2px}\n"
    "p,.maps{margin:4px 0}\n"
    "code{font:15px monospace}\n"
    ".note{max-width:60em}\n"
    ".stops{color:#a11212}\n"
    ".wrong{color:#8a5200}\n"
    ".entry{margin:14px 0 26px}\n"
    ".effect{margin:0 0 10px}\n"
    ".variants,.tiles{display:flex;flex-wrap:wrap;gap:14px;align-items:flex-start}\n"
    ".variant,.tile{margin:0;padding:8px;border:1px solid #c9c3b4;min-width:0;max-width:100%;box-sizing:border-box}\n"
    ".variant figcaption{margin-top:6px;max-width:min(34em,100%)}\n"
    ".frames{display:flex;flex-wrap:wrap;gap:12px;align-items:flex-start}\n"
    ".frame{display:flex;flex-direction:column;gap:4px;min-width:0;max-width:100%}\n"
    ".pics{display:flex;flex-wrap:wrap;gap:10px;align-items:flex-start}\n"
    ".pic{image-rendering:pixelated;background-repeat:no-repeat;background-size:100% 100%;max-width:100%}\n"
    ".tiled{background-repeat:repeat;background-size:50% 50%}\n"
    ".none{display:flex;align-items:center;justify-content:center;min-width:64px;min-height:32px;"
    "border:1px dashed #8c8576;font-size:12px;text-align:center}\n"
    ".rename{font-weight:bold}\n"
    ".tile{max-width:280px}\n"
    ".tile.clash-stops{border:3px solid #a11212}\n"
    ".tile.clash-wrong{border:3px solid #c47a00}\n"
    ".tile figcaption{margin-top:4px;font-size:13px}\n"
    "details{display:inline}\n"
    "summary{cursor:pointer}\n";

bool utf8_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence at `i`, 0 when there is none.
std::size_t utf8_length(const std::string& text, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Bytes that can not start a sequence of several bytes give 0: ASCII, the continuation bytes
    // 0x80 to 0xBF, and 0xC0 and 0xC1, which could only start overlong forms. 0xE2 gives 3, so E2
    // 82 AC is taken as one character.
    std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    // From 0xF5 up the choice above ends at 3, so those bytes are refused here. The size test must
    // come before the loop reads ahead: 0xC3 as the last byte of the text gives 0.
    if (c >= 0xF5 || len == 0 || i + len > text.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if (!utf8_continuation(static_cast<unsigned char>(text[i + k])))
            return 0;
    }
    return len;
}

std::string hex_byte(unsigned char c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", unsigned(c));
    return buf;
}

std::string num(std::size_t n)
{
    return std::to_string(n);
}

// A picture as the engine shows it, at 1:1 or enlarged; a box with a word
// where there is none.
std::string picture_box(int number, uint32_t width, uint32_t height, uint32_t scale, bool tiled,
                        const std::string& label)
{
    // A negative number means there is no picture, and `label` is then the word in the box.
    // Otherwise it goes into an attribute as it is, so it must come escaped.
    if (number < 0)
        return "<div class=\"none\">" + label + "</div>";
    // Only the width is set in pixels; the height follows from the aspect ratio, so the shape
    // holds when max-width narrows the box. 64 x 32 at scale 4 gives 256px and 64/32.
    return "<div class=\"pic p" + std::to_string(number) + (tiled ? " tiled" : "") +
           "\" style=\"width:" + std::to_string(width * scale) + "px;aspect-ratio:" + std::to_string(width) + "/" +
           std::to_string(height) + R"(" role="img" aria-label=")" + label + "\"></div>";
}

// How much a picture is enlarged: to about 256 pixels, at least twice, at most 8 times.
uint32_t enlargement(uint32_t width, uint32_t height)
{
    // At least 1, so a size of 0 x 0 does not divide by zero. A longer side of 64 is enlarged 4
    // times; 16 would give 16 and is cut to 8; 200 gives 1 and is raised to 2.
    const uint32_t side = std::max<uint32_t>(1, std::max(width, height));
    return std::clamp<uint32_t>(256 / side, 2, 8);
}

// What the engine does with a "*" texture, for the page: "water", "lava", ...
std::string liquid_shown(const std::string& name)
{
    // entry_html() also uses the result as a test for tiling, where "" means no liquid; so a "*"
    // name that liquid_of() does not know still gets a word.
    if (name.empty() || name[0] != '*')
        return "";
    const Liquid* liquid = liquid_of(name);
    return liquid ? liquid->shown : "water";
}

// A note on how the game draws a texture of this name, or "".
std::string drawn_note(const std::string& name)
{
    const std::string liquid = liquid_shown(name);
    if (!liquid.empty())
        return liquid + ": drawn rippling and unlit in the game; shown tiled";
    if (!name.empty() && name[0] == '{')
        return "fence: colour 255 is a hole, shown as the page behind it";
    return "";
}

// Holds the state of one page. The input and the scan are kept by reference, so both must outlive
// the writer.
class PageWriter {
public:
    explicit PageWriter(const PageInput& input) : in_(input), scan_(*input.scan), book_(scan_, *input.palette) {}

    std::string clash_page();
    std::string browser_page();

private:
    [[nodiscard]] std::string page(const std::string& title, const std::string& body) const;
    [[nodiscard]] std::string summary() const;
    std::string entry_html(const FindingEntry& entry);
    [[nodiscard]] std::string maps_html(const FindingVariant& variant, const std::string& name) const;
    [[nodiscard]] static std::string rename_html(const FindingVariant& variant);
    [[nodiscard]] std::string map_label(std::size_t map) const;

    const PageInput& in_;
    const ScanData& scan_;
    // Declared after scan_, which it is built from: members are initialised in the order of their
    // declaration.
    PictureBook book_;
};

std::string PageWriter::page(const std::string& title, const std::string& body) const
{
    // `title` and `body` go in unescaped: the titles are fixed texts and the body is finished
    // markup. The charset line matters because html_escape() lets valid UTF-8 through. The book's
    // styles are taken here, once the body has asked for its pictures.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           title + "</title>\n<style>\n" + page_style + book_.style() + "</style>\n</head>\n<body>\n" + body +
           "</body>\n</html>\n";
}

std::string PageWriter::summary() const
{
    const Findings& found = *in_.found;
    std::string text = "<p>Scanned " + count_text(std::size_t(in_.totals.files), "file", "files") + ": " +
                       count_text(found.maps, "map", "maps") + ", " +
                       count_text(found.textures, "texture", "textures") + ".";
    if (in_.totals.left_out > 0)
        text += " Left out: " + count_text(std::size_t(in_.totals.left_out), "map", "maps") + " of another game.";
    text += "</p>\n";
    if (in_.totals.errors > 0)
        text += "<p class=\"stops\"><strong>Incomplete:</strong> " +
                count_text(std::size_t(in_.totals.errors), "error", "errors") +
                " (see mipscan's messages); what could not be read was not compared.</p>\n";
    // This is the palette the book was given, so the note speaks of the same colours as the
    // pictures. grey_why is used for grey levels only, the palette's source only otherwise.
    if (in_.palette->grey)
        text +=
            "<p class=\"note\">Colours: <strong>grey levels</strong>, palette index 0 black to 255 white, "
            "because " +
            html_escape(in_.grey_why) + ". Scan the game's pak0.pak too, or give --palette FILE.</p>\n";
    else
        text +=
            "<p class=\"note\">Colours: the palette of <code>" + html_escape(in_.palette->source) + "</code>.</p>\n";
    return text;
}

std::string PageWriter::map_label(std::size_t map) const
{
    return "<code>" + html_escape(image_label(scan_.images[map])) + "</code>";
}

std::string PageWriter::maps_html(const FindingVariant& variant, const std::string& name) const
{
    std::vector<std::string> labels;
    // The engine's own use goes in first, so it is among the labels shown and not just in the
    // folded list.
    if (variant.engine)
        labels.push_back(html_escape(engine_texture_role(name)));
    for (const std::size_t map : variant.maps)
        labels.push_back(map_label(map));
    std::string list;
    const std::size_t shown = labels.size() > maps_shown ? maps_shown : labels.size();
    for (std::size_t m = 0; m < shown; ++m)
        list += (m == 0 ? "" : ", ") + labels[m];
    const std::string count = count_text(labels.size(), "map", "maps");
    if (labels.size() <= maps_shown)
        return count + ": " + list;
    std::string all;
    for (const std::string& label : labels)
        all += "<li>" + label + "</li>";
    // The folded list repeats the labels of the summary: with five, the summary shows three "and 2
    // more", and the opened list has all five.
    return "<details><summary>" + count + ": " + list + " and " + num(labels.size() - maps_shown) +
           " more</summary><ul>" + all + "</ul></details>";
}

// What the plan does with the maps of a variant: the new names, with how
// many maps take each, how many keep the name and how many are left.
std::string PageWriter::rename_html(const FindingVariant& variant)
{
    // Keyed by the new names joined as they are shown, so maps that take the same names share one
    // line, and the lines come sorted by that text. A map with the new names A and B counts once,
    // under "A, B".
    std::map<std::string, std::size_t> renamed;
    std::size_t kept = 0;
    std::size_t left = 0;
    for (const MapFate& fate : variant.fates) {
        switch (fate.kind) {
        case MapFate::renamed: {
            std::string names;
            for (const std::string& name : fate.new_names)
                names += (names.empty() ? "" : ", ") + html_escape(name, true);
            ++renamed[names];
            break;
        }
        case MapFate::left:
            ++left;
            break;
        case MapFate::keeps:
            ++kept;
            break;
        }
    }
    // The engine's own textures keep their names.
    if (variant.engine)
        ++kept;
    std::string text;
    for (const auto& [names, count] : renamed)
        text += "<p class=\"rename\">&rarr; " + names + " in " + count_text(count, "map", "maps") + "</p>";
    // The short form without a count is for a variant that is kept throughout. With 2 maps renamed
    // and 1 kept, there are two lines instead, "in 2 maps" and "in 1 map".
    if (kept > 0 && renamed.empty() && left == 0)
        text += "<p class=\"rename\">keeps the name</p>";
    else if (kept > 0)
        text += "<p class=\"rename\">keeps the name in " + count_text(kept, "map", "maps") + "</p>";
    if (left > 0)
        text += "<p class=\"rename\">can not be renamed in " + count_text(left, "map", "maps") +
                " (see mipscan's warnings)</p>";
    return text;
}

const char* effect_html(Consequence consequence)
{
    switch (consequence) {
    case Consequence::stopping:
        return "<span class=\"stops\">Stops GL engines:</span> more than one size under one name; the second "
               "one loaded ends the game with &ldquo;cache mismatch&rdquo;.";
    case Consequence::picture:
        return "<span class=\"wrong\">Shows the wrong picture:</span> one name and size, other pixels; the "
               "picture loaded first is shown in every map after it.";
    case Consequence::harmless:
        break;
    }
    return "Harmless: a tool texture that marks brushes for the map compiler and is never drawn, so its "
           "picture does not matter; not renamed.";
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): longer than the check allows; to be split up
std::string PageWriter::entry_html(const FindingEntry& entry)
{
    // Builds one section: a heading with the frame names, the effect, then a figure for each
    // variant. A variant's rows and slots are indexed by the frame's place in entry.frames, so the
    // three must agree in order and length. There must be at least one frame, as front() is read
    // below.
    std::string names;
    for (const FindingFrame& frame : entry.frames)
        names += (names.empty() ? "" : " ") + html_escape(frame.name, true);
    std::string html = "<section class=\"entry\">\n<h3>" + names + "</h3>\n<p class=\"effect\">";
    html += effect_html(entry.consequence);
    if (entry.animation)
        html += " Frames of one animation, renamed together.";
    const std::string note = drawn_note(entry.frames.front().name);
    if (!note.empty())
        html += " <em>" + html_escape(note) + ".</em>";
    html += "</p>\n<div class=\"variants\">\n";
    for (const FindingVariant& variant : entry.variants) {
        html += "<figure class=\"variant\">\n<div class=\"frames\">";
        std::string sizes;
        for (std::size_t f = 0; f < entry.frames.size(); ++f) {
            // A negative row means the variant has no such frame, so its figure leaves it out; any
            // other value is an index into that frame's own rows.
            if (variant.rows[f] < 0)
                continue;
            const std::string& name = entry.frames[f].name;
            const FindingRow& row = entry.frames[f].rows[std::size_t(variant.rows[f])];
            const uint32_t w = row.width;
            const uint32_t h = row.height;
            const std::string size = row.size_known ? size_text(w, h) : "size of the game's";
            // The test for npos comes first because front() needs a map, and a variant of the
            // engine alone need not have one. With a slot, the first map's copy stands for the
            // whole variant.
            const int picture =
                variant.slots[f] == std::string::npos ? -1 : book_.picture(variant.maps.front(), variant.slots[f]);
            const std::string missing = variant.engine ? "the engine's own picture" : "no picture";
            const std::string label = html_escape(name, true) + ", " + size;
            html += "<div class=\"frame\">";
            if (entry.animation)
                html += "<code>" + html_escape(name, true) + "</code>";
            // A picture appears twice, at 1:1 and enlarged, and a liquid is tiled in the enlarged
            // one only. Without a picture, a single box with the word stands alone.
            html += "<div class=\"pics\">" + picture_box(picture, w, h, 1, false, picture < 0 ? missing : label) +
                    (picture < 0 ? ""
                                 : picture_box(picture, w, h, enlargement(w, h), !liquid_shown(name).empty(),
                                               label + ", enlarged")) +
                    "</div></div>";
            std::string sized = "<strong>" + size + "</strong>";
            if (row.picture > 0)
                sized += " picture " + std::to_string(row.picture);
            // A text already in the caption is not added again, so ten frames with the same size
            // and picture number show it once.
            if (sizes.find(sized) == std::string::npos)
                sizes += (sizes.empty() ? "" : "; ") + sized;
        }
        // A <div>, not a <p>: the maps may fold into <details>, which no paragraph may hold.
        html += "</div>\n<figcaption><p>" + sizes + "</p><div class=\"maps\">" +
                maps_html(variant, entry.frames.front().name) + "</div>";
        // A harmless clash is never planned: nothing to say.
        if (in_.with_plan && entry.consequence != Consequence::harmless)
            html += rename_html(variant);
        html += "</figcaption>\n</figure>\n";
    }
    return html + "</div>\n</section>\n";
}

std::string PageWriter::clash_page()
{
    const Findings& found = *in_.found;
    // This pass only requests pictures. It names the same pairs of first map and slot that
    // entry_html() later passes to picture(), so a change to one needs the same change in the
    // other. Harmless entries are included, as they are shown too.
    for (const FindingEntry& entry : found.entries) {
        for (const FindingVariant& variant : entry.variants) {
            for (const std::size_t slot : variant.slots) {
                if (slot != std::string::npos)
                    book_.want(variant.maps.front(), slot);
            }
        }
    }
    book_.read_all();

    std::string body = "<h1>Texture names that clash</h1>\n" + summary();
    body +=
        "<p class=\"note\">The OpenGL versions of Quake keep every texture by its exact name for the whole "
        "session. Each name below is used by more than one map with another picture; the maps of each "
        "picture are listed under it.</p>\n";
    // The order of this table is the order of the sections on the page. The titles leave their
    // heading open: the loop adds the count and the closing tag.
    const struct {
        Consequence what;
        std::size_t count;
        const char* title;
    } groups[] = {
        {Consequence::stopping, found.names.stopping, "<h2 class=\"stops\">Texture names that stop GL engines: "},
        {Consequence::picture, found.names.pictures,
         "<h2 class=\"wrong\">Texture names shown with the wrong picture: "},
        {Consequence::harmless, found.names.harmless, "<h2>Harmless: tool textures with other pictures, never drawn: "},
    };
    for (const auto& group : groups) {
        if (group.count == 0)
            continue;
        body += group.title + num(group.count) + "</h2>\n";
        for (const FindingEntry& entry : found.entries) {
            if (entry.consequence == group.what)
                body += entry_html(entry);
        }
    }
    // The closing note depends on the outcome. With nothing harmful it says so, more guardedly
    // after errors; without a plan it tells how to get one; with a plan it names the written file
    // and the next commands, or adds nothing when in_.config is empty.
    if (found.counts.harmful() == 0)
        body += in_.totals.errors > 0
                    ? "<p>No clashes found in what could be read.</p>\n"
                    : "<p><strong>No clashing texture names" +
                          std::string(found.counts.harmless > 0 ? " that matter" : "") + ".</strong></p>\n";
    else if (!in_.with_plan)
        body +=
            "<p class=\"note\">Next: <code>mipscan -w glfix.ini</code> with the same files writes the renames "
            "that remove these clashes, for mipshift to apply; with <code>--html</code> too, the page shows "
            "each planned rename under its picture.</p>\n";
    else if (!in_.config.empty())
        body += "<p class=\"note\">The renames are written in <code>" + html_escape(in_.config) +
                "</code>. Next: <code>" + html_escape(in_.next_command) +
                "</code> checks every line; then <code>mipshift -c " + html_escape(in_.config) +
                "</code> applies them.</p>\n";
    return page("mipscan: texture names that clash", body);
}

std::string PageWriter::browser_page()
{
    // Each clashing name with what it does, an animation's frames alike.
    std::map<std::string, Consequence> marks;
    // Filled by exact name, as the tiles below look themselves up by it. They use find(), since a
    // lookup with [] would add a mark for a name that does not clash.
    for (const FindingEntry& entry : in_.found->entries) {
        for (const FindingFrame& frame : entry.frames)
            marks[frame.name] = entry.consequence;
    }
    // Images of the engine are skipped here and again below. Both loops must cover the same
    // textures, because picture() is asked for each pair of map and slot wanted here.
    for (std::size_t i = 0; i < scan_.images.size(); ++i) {
        if (scan_.images[i].source == ImageSource::engine)
            continue;
        for (std::size_t s = 0; s < scan_.images[i].textures.size(); ++s)
            book_.want(i, s);
    }
    book_.read_all();

    std::string body = "<h1>Textures of the scanned maps</h1>\n" + summary();
    body +=
        "<p class=\"note\">Each map with its textures at 1:1. A red frame marks a name that stops GL engines "
        "(another map has it at another size), an orange one a name shown with the wrong picture (another "
        "map has other pixels under it).</p>\n";
    for (std::size_t i = 0; i < scan_.images.size(); ++i) {
        const ScanImage& image = scan_.images[i];
        if (image.source == ImageSource::engine)
            continue;
        body += "<h2><code>" + html_escape(image_label(image)) +
                "</code>: " + count_text(image.textures.size(), "texture", "textures") +
                (image.source == ImageSource::bsp2 ? " (a BSP2 map)" : "") + "</h2>\n<div class=\"tiles\">\n";
        for (std::size_t s = 0; s < image.textures.size(); ++s) {
            // Each map shows its own copy here, unlike the clash page with one picture for a
            // variant: a texture held by ten maps gets ten tiles.
            const TextureKind& kind = scan_.catalog.kind(image.textures[s]);
            const std::string name = scan_.catalog.name(kind.name).str();
            const auto mark = marks.find(name);
            std::string cls = "tile";
            std::string said;
            if (mark != marks.end() && mark->second == Consequence::stopping) {
                cls += " clash-stops";
                said = "<br><span class=\"stops\">size clash: stops GL engines</span>";
            } else if (mark != marks.end() && mark->second == Consequence::picture) {
                cls += " clash-wrong";
                said = "<br><span class=\"wrong\">picture clash: wrong picture shown</span>";
            } else if (mark != marks.end()) {
                // The marks left over are the harmless ones: they get words, but no coloured
                // frame.
                said = "<br>other pictures elsewhere (a tool texture, never drawn)";
            }
            const int picture = book_.picture(i, s);
            const std::string label = html_escape(name, true) + ", " + size_text(kind.width, kind.height);
            body += "<figure class=\"" + cls + "\">";
            body += picture_box(picture, kind.width, kind.height, 1, false, picture < 0 ? "no picture" : label);
            body += "<figcaption><code>" + html_escape(name, true) + "</code> ";
            body += size_text(kind.width, kind.height) + said + "</figcaption></figure>\n";
        }
        body += "</div>\n";
    }
    return page("mipscan: textures of the scanned maps", body);
}

}  // namespace

// Makes text fit for both element content and quoted attributes. With `name` set, bytes from 128
// up are shown in hex, so the exact bytes of a texture name can be read off the page; otherwise
// valid UTF-8 passes. The bytes C3 A9 stay one character in a path, but become \xC3\xA9 in a name.
std::string html_escape(const std::string& text, bool name)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '"':
            out += "&quot;";
            continue;
        case '\'':
            out += "&#39;";
            continue;
        default:
            break;
        }
        // Control characters are turned into visible text, so a line feed appears as \x0A.
        if (c < 32 || c == 127) {
            out += hex_byte(c);
            continue;
        }
        if (c < 128) {
            out += char(c);
            continue;
        }
        const std::size_t len = name ? 0 : utf8_length(text, i);
        if (len == 0) {
            out += hex_byte(c);
            continue;
        }
        out.append(text, i, len);
        // The loop adds one more itself, so a sequence of 3 bytes moves on by 2 here.
        i += len - 1;
    }
    return out;
}

std::string clash_page(const PageInput& input)
{
    return PageWriter(input).clash_page();
}

std::string browser_page(const PageInput& input)
{
    return PageWriter(input).browser_page();
}
