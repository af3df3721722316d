#include "scan/html_page.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "base/names.h"
#include "scan/picture_book.h"

namespace {

// How many maps of a variant are named before the rest fold into <details>.
constexpr std::size_t maps_shown = 3;

const char* const page_style =
    "body{margin:0;padding:16px 24px 40px;background:#f4f1ea;color:#1e1e1e;font:15px/1.45 sans-serif}\n"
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
    ".variant,.tile{margin:0;padding:8px;border:1px solid #c9c3b4}\n"
    ".variant figcaption{margin-top:6px;max-width:34em}\n"
    ".frames{display:flex;gap:12px;align-items:flex-start}\n"
    ".frame{display:flex;flex-direction:column;gap:4px}\n"
    ".pics{display:flex;gap:10px;align-items:flex-start}\n"
    ".pic{image-rendering:pixelated;background-repeat:no-repeat;background-size:100% 100%}\n"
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
    std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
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
    if (number < 0)
        return "<div class=\"none\">" + label + "</div>";
    return "<div class=\"pic p" + std::to_string(number) + (tiled ? " tiled" : "") +
           "\" style=\"width:" + std::to_string(width * scale) + "px;height:" + std::to_string(height * scale) +
           R"(px" role="img" aria-label=")" + label + "\"></div>";
}

// How much a picture is enlarged: to about 256 pixels, at least twice, at most 8 times.
uint32_t enlargement(uint32_t width, uint32_t height)
{
    const uint32_t side = std::max<uint32_t>(1, std::max(width, height));
    return std::clamp<uint32_t>(256 / side, 2, 8);
}

// What the engine does with a "*" texture, for the page: "water", "lava", ...
std::string liquid_of(const std::string& name)
{
    if (name.empty() || name[0] != '*')
        return "";
    std::string low = name.substr(1);
    for (char& c : low)
        c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    if (low.compare(0, 4, "lava") == 0)
        return "lava";
    if (low.compare(0, 5, "slime") == 0)
        return "slime";
    if (low.compare(0, 4, "tele") == 0)
        return "teleport";
    return "water";
}

// A note on how the game draws a texture of this name, or "".
std::string drawn_note(const std::string& name)
{
    const std::string liquid = liquid_of(name);
    if (!liquid.empty())
        return liquid + ": drawn rippling and unlit in the game; shown tiled";
    if (!name.empty() && name[0] == '{')
        return "fence: colour 255 is a hole, shown as the page behind it";
    return "";
}

// The place in `image` of the texture called `name` at `width` x `height`
// (with the picture `picture` when one is given); npos when it holds none.
std::size_t slot_of(const ScanData& scan, std::size_t image, const std::string& name, uint32_t width, uint32_t height,
                    const uint64_t* picture)
{
    const std::vector<uint32_t>& textures = scan.images[image].textures;
    for (std::size_t s = 0; s < textures.size(); ++s) {
        const TextureKind& kind = scan.catalog.kind(textures[s]);
        if (kind.width == width && kind.height == height && scan.catalog.name(kind.name).str() == name &&
            (!picture || (kind.state == PictureState::read && kind.picture == *picture)))
            return s;
    }
    return std::string::npos;
}

// One row of a frame: the maps of one size (and picture, where a size holds several).
struct Row {
    const SizeGroup* size = nullptr;
    const PictureGroup* picture = nullptr;
    int picture_number = 0;  // 1, 2, ... when the size holds several pictures
    [[nodiscard]] const std::vector<std::size_t>& images() const { return picture ? picture->images : size->images; }
};

// The rows of one clashing name, as the text report has them.
std::vector<Row> rows_of(const Clash& clash)
{
    std::vector<Row> rows;
    for (const SizeGroup& size : clash.sizes) {
        if (size.pictures.empty()) {
            rows.push_back({&size, nullptr, 0});
            continue;
        }
        for (std::size_t p = 0; p < size.pictures.size(); ++p)
            rows.push_back({&size, &size.pictures[p], int(p + 1)});
    }
    return rows;
}

// A variant of an entry: the maps that agree on every frame.
struct Variant {
    std::vector<int> rows;            // per frame, the row of its maps, -1 where they lack the frame
    std::vector<std::size_t> images;  // in the order met
    std::vector<std::size_t> slots;   // per frame, the texture's place in the first image (npos: none)
};

class PageWriter {
public:
    explicit PageWriter(const PageInput& input) : in_(input), scan_(*input.scan), book_(scan_, *input.palette)
    {
        if (input.plan) {
            for (const MapPlan& map : input.plan->maps)
                plans_[{map.file, lowered(map.member)}] = &map;
        }
    }

    std::string clash_page();
    std::string browser_page();

private:
    static std::string lowered(std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
        return text;
    }

    [[nodiscard]] std::string page(const std::string& title, const std::string& body) const;
    [[nodiscard]] std::string summary() const;
    std::vector<Variant> variants_of(const ClashEntry& entry, std::vector<std::vector<Row>>& rows);
    std::string entry_html(const ClashEntry& entry, const std::vector<Variant>& variants,
                           const std::vector<std::vector<Row>>& rows);
    [[nodiscard]] std::string maps_html(const std::vector<std::size_t>& images, const std::string& name) const;
    [[nodiscard]] std::string rename_html(const ClashEntry& entry, const Variant& variant) const;
    [[nodiscard]] std::string map_label(std::size_t image, const std::string& name) const;

    const PageInput& in_;
    const ScanData& scan_;
    PictureBook book_;
    std::map<std::pair<std::string, std::string>, const MapPlan*> plans_;
};

std::string PageWriter::page(const std::string& title, const std::string& body) const
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           title + "</title>\n<style>\n" + page_style + book_.style() + "</style>\n</head>\n<body>\n" + body +
           "</body>\n</html>\n";
}

std::string PageWriter::summary() const
{
    std::size_t maps = 0;
    std::size_t textures = 0;
    for (const ScanImage& image : scan_.images) {
        if (image.source == ImageSource::engine)
            continue;
        ++maps;
        textures += image.textures.size();
    }
    std::string text = "<p>Scanned " + count_text(std::size_t(in_.totals.files), "file", "files") + ": " +
                       count_text(maps, "map", "maps") + ", " + count_text(textures, "texture", "textures") + ".";
    if (in_.totals.left_out > 0)
        text += " Left out: " + count_text(std::size_t(in_.totals.left_out), "map", "maps") + " of another game.";
    text += "</p>\n";
    if (in_.totals.errors > 0)
        text += "<p class=\"stops\"><strong>Incomplete:</strong> " +
                count_text(std::size_t(in_.totals.errors), "error", "errors") +
                " (see mipscan's messages); what could not be read was not compared.</p>\n";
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

std::string PageWriter::map_label(std::size_t image, const std::string& name) const
{
    const ScanImage& map = scan_.images[image];
    if (map.source == ImageSource::engine)
        return html_escape(engine_texture_role(name));
    return "<code>" + html_escape(image_label(map)) + "</code>";
}

std::string PageWriter::maps_html(const std::vector<std::size_t>& images, const std::string& name) const
{
    std::string list;
    const std::size_t shown = images.size() > maps_shown ? maps_shown : images.size();
    for (std::size_t m = 0; m < shown; ++m)
        list += (m == 0 ? "" : ", ") + map_label(images[m], name);
    const std::string count = count_text(images.size(), "map", "maps");
    if (images.size() <= maps_shown)
        return count + ": " + list;
    std::string all;
    for (const std::size_t image : images)
        all += "<li>" + map_label(image, name) + "</li>";
    return "<details><summary>" + count + ": " + list + " and " + num(images.size() - maps_shown) +
           " more</summary><ul>" + all + "</ul></details>";
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): longer than the check allows; to be split up
std::string PageWriter::rename_html(const ClashEntry& entry, const Variant& variant) const
{
    // The new names of each map of the variant, the frames' joined.
    std::map<std::string, std::size_t> renamed;
    std::size_t kept = 0;
    std::size_t left = 0;
    for (const std::size_t image : variant.images) {
        const ScanImage& map = scan_.images[image];
        std::string names;
        const auto plan = plans_.find({map.file, lowered(map.member)});
        for (const Clash* frame : entry.frames) {
            if (plan == plans_.end())
                break;
            for (const PlannedRename& rename : plan->second->renames) {
                if (rename.oldname == frame->name)
                    names += (names.empty() ? "" : ", ") + html_escape(rename.newname, true);
            }
        }
        bool unfixed = false;
        for (const UnfixedUse& use : in_.plan->unfixed) {
            for (const Clash* frame : entry.frames)
                unfixed = unfixed || (use.name == frame->name && use.map == image_label(map));
        }
        if (!names.empty())
            ++renamed[names];
        else if (unfixed)
            ++left;
        else
            ++kept;
    }
    std::string text;
    for (const auto& [names, count] : renamed)
        text += "<p class=\"rename\">&rarr; " + names + " in " + count_text(count, "map", "maps") + "</p>";
    if (kept > 0 && renamed.empty() && left == 0)
        text += "<p class=\"rename\">keeps the name</p>";
    else if (kept > 0)
        text += "<p class=\"rename\">keeps the name in " + count_text(kept, "map", "maps") + "</p>";
    if (left > 0)
        text += "<p class=\"rename\">can not be renamed in " + count_text(left, "map", "maps") +
                " (see mipscan's warnings)</p>";
    return text;
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): longer than the check allows; to be split up
std::vector<Variant> PageWriter::variants_of(const ClashEntry& entry, std::vector<std::vector<Row>>& rows)
{
    for (const Clash* frame : entry.frames)
        rows.push_back(rows_of(*frame));
    // Each map's row in every frame; the maps that agree make one variant.
    std::map<std::size_t, std::vector<int>> row_of;
    std::vector<std::size_t> order;
    for (std::size_t f = 0; f < rows.size(); ++f) {
        for (std::size_t r = 0; r < rows[f].size(); ++r) {
            for (const std::size_t image : rows[f][r].images()) {
                auto [it, added] = row_of.emplace(image, std::vector<int>(rows.size(), -1));
                if (added)
                    order.push_back(image);
                if (it->second[f] < 0)
                    it->second[f] = int(r);
            }
        }
    }
    std::vector<Variant> variants;
    std::map<std::vector<int>, std::size_t> index;
    for (const std::size_t image : order) {
        const std::vector<int>& key = row_of[image];
        const auto [it, added] = index.emplace(key, variants.size());
        if (added)
            variants.push_back({key, {}, {}});
        variants[it->second].images.push_back(image);
    }
    for (Variant& variant : variants) {
        const std::size_t first = variant.images.front();
        for (std::size_t f = 0; f < rows.size(); ++f) {
            std::size_t slot = std::string::npos;
            if (variant.rows[f] >= 0 && scan_.images[first].source != ImageSource::engine) {
                const Row& row = rows[f][std::size_t(variant.rows[f])];
                slot = slot_of(scan_, first, entry.frames[f]->name, row.size->width, row.size->height,
                               row.picture ? &row.picture->picture : nullptr);
            }
            variant.slots.push_back(slot);
            if (slot != std::string::npos)
                book_.want(first, slot);
        }
    }
    return variants;
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): longer than the check allows; to be split up
std::string PageWriter::entry_html(const ClashEntry& entry, const std::vector<Variant>& variants,
                                   const std::vector<std::vector<Row>>& rows)
{
    std::string names;
    for (const Clash* frame : entry.frames)
        names += (names.empty() ? "" : " ") + html_escape(frame->name, true);
    std::string html = "<section class=\"entry\">\n<h3>" + names + "</h3>\n<p class=\"effect\">";
    const Clash& first = *entry.frames.front();
    switch (entry.consequence()) {
    case Consequence::stopping:
        html +=
            "<span class=\"stops\">Stops GL engines:</span> more than one size under one name; the second "
            "one loaded ends the game with &ldquo;cache mismatch&rdquo;.";
        break;
    case Consequence::picture:
        html +=
            "<span class=\"wrong\">Shows the wrong picture:</span> one name and size, other pixels; the "
            "picture loaded first is shown in every map after it.";
        break;
    case Consequence::harmless:
        html +=
            "Harmless: a tool texture that marks brushes for the map compiler and is never drawn, so its "
            "picture does not matter; not renamed.";
        break;
    }
    if (entry.animation)
        html += " Frames of one animation, renamed together.";
    const std::string note = drawn_note(first.name);
    if (!note.empty())
        html += " <em>" + html_escape(note) + ".</em>";
    html += "</p>\n<div class=\"variants\">\n";
    int number = 0;
    for (const Variant& variant : variants) {
        ++number;
        html += "<figure class=\"variant\">\n<div class=\"frames\">";
        std::string sizes;
        for (std::size_t f = 0; f < entry.frames.size(); ++f) {
            if (variant.rows[f] < 0)
                continue;
            const std::string& name = entry.frames[f]->name;
            const Row& row = rows[f][std::size_t(variant.rows[f])];
            const uint32_t w = row.size->width;
            const uint32_t h = row.size->height;
            const std::string size = row.size->known ? size_text(w, h) : "size of the game's";
            const int picture =
                variant.slots[f] == std::string::npos ? -1 : book_.picture(variant.images.front(), variant.slots[f]);
            const std::string missing = scan_.images[variant.images.front()].source == ImageSource::engine
                                            ? "the engine's own picture"
                                            : "no picture";
            const std::string label = html_escape(name, true) + ", " + size;
            html += "<div class=\"frame\">";
            if (entry.animation)
                html += "<code>" + html_escape(name, true) + "</code>";
            html += "<div class=\"pics\">" + picture_box(picture, w, h, 1, false, picture < 0 ? missing : label) +
                    (picture < 0 ? ""
                                 : picture_box(picture, w, h, enlargement(w, h), !liquid_of(name).empty(),
                                               label + ", enlarged")) +
                    "</div></div>";
            std::string sized = "<strong>" + size + "</strong>";
            if (row.picture_number > 0)
                sized += " picture " + std::to_string(row.picture_number);
            if (sizes.find(sized) == std::string::npos)
                sizes += (sizes.empty() ? "" : "; ") + sized;
        }
        // A <div>, not a <p>: the maps may fold into <details>, which no paragraph may hold.
        html += "</div>\n<figcaption><p>" + sizes + "</p><div class=\"maps\">" +
                maps_html(variant.images, entry.frames.front()->name) + "</div>";
        // A harmless clash is never planned: nothing to say.
        if (in_.plan && entry.consequence() != Consequence::harmless)
            html += rename_html(entry, variant);
        html += "</figcaption>\n</figure>\n";
    }
    return html + "</div>\n</section>\n";
}

std::string PageWriter::clash_page()
{
    const std::vector<ClashEntry> entries = entries_of(*in_.clashes);
    struct Shown {
        const ClashEntry* entry;
        std::vector<std::vector<Row>> rows;
        std::vector<Variant> variants;
    };
    std::vector<Shown> shown;
    for (const ClashEntry& entry : entries) {
        Shown item{&entry, {}, {}};
        item.variants = variants_of(entry, item.rows);
        shown.push_back(std::move(item));
    }
    book_.read_all();

    std::string body = "<h1>Texture names that clash</h1>\n" + summary();
    body +=
        "<p class=\"note\">The OpenGL versions of Quake keep every texture by its exact name for the whole "
        "session. Each name below is used by more than one map with another picture; the maps of each "
        "picture are listed under it.</p>\n";
    std::size_t counts[3] = {};
    for (const ClashEntry& entry : entries)
        ++counts[int(entry.consequence())];
    const struct {
        Consequence what;
        const char* title;
    } groups[] = {
        {Consequence::stopping, "<h2 class=\"stops\">Texture names that stop GL engines: "},
        {Consequence::picture, "<h2 class=\"wrong\">Texture names shown with the wrong picture: "},
        {Consequence::harmless, "<h2>Harmless: tool textures with other pictures, never drawn: "},
    };
    for (const auto& group : groups) {
        if (counts[int(group.what)] == 0)
            continue;
        body += group.title + num(counts[int(group.what)]) + "</h2>\n";
        for (Shown& item : shown) {
            if (item.entry->consequence() == group.what)
                body += entry_html(*item.entry, item.variants, item.rows);
        }
    }
    const std::size_t stopping = counts[int(Consequence::stopping)];
    const std::size_t wrong = counts[int(Consequence::picture)];
    const std::size_t tools = counts[int(Consequence::harmless)];
    if (stopping + wrong == 0)
        body += in_.totals.errors > 0 ? "<p>No clashes found in what could be read.</p>\n"
                                      : "<p><strong>No clashing texture names" +
                                            std::string(tools > 0 ? " that matter" : "") + ".</strong></p>\n";
    else if (!in_.plan)
        body +=
            "<p class=\"note\">Next: <code>mipscan -w glfix.ini</code> with the same files writes the renames "
            "that remove these clashes, for mipshift to apply; with <code>--html</code> too, the page shows "
            "each planned rename under its picture.</p>\n";
    return page("mipscan: texture names that clash", body);
}

std::string PageWriter::browser_page()
{
    // Each clashing name with what it does, an animation's frames alike.
    std::map<std::string, Consequence> marks;
    for (const ClashEntry& entry : entries_of(*in_.clashes)) {
        for (const Clash* frame : entry.frames)
            marks[frame->name] = entry.consequence();
    }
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
