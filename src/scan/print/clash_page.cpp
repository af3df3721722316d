// The clash page of --html: each clashing name with what it does, each
// variant's pictures side by side with its maps and, once -w wrote it, the plan.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scan/print/html_page.h"
#include "scan/print/html_writer.h"
#include "scan/print/page_frame.h"
#include "scan/print/picture_book.h"

namespace {

// How many maps of a variant are named before the rest fold into <details>.
constexpr std::size_t maps_shown = 3;

// One of the maps of a variant as the page names it: a map's label in
// <code>, or the role of the engine's own texture as plain text.
struct MapName {
    // For a map its label, for the engine's own texture its role; `code` decides which of the two
    // ways it is written.
    std::string text;
    bool code = true;
};

void write_map_name(HtmlWriter& page, const MapName& map)
{
    if (map.code)
        page.element("code", map.text);
    else
        page.text(map.text);
}

// A size that a variant's frames have, with the picture of that size when
// the size holds several.
struct SizeShown {
    // Two frames count as alike here when both the size text and the picture number match, so one
    // size with pictures 1 and 2 is listed twice in the caption. Picture 0 means that no number is
    // shown.
    std::string size;
    int picture = 0;
    bool operator==(const SizeShown& other) const { return size == other.size && picture == other.picture; }
};

// The headings of the three groups of clashes.
struct Group {
    // An entry goes under the group whose `what` equals its consequence; a group with a count of 0
    // is left out with its heading.
    Consequence what;
    std::size_t count;
    Markup heading;  // up to the count
};

// Writes the page in one pass: pictures are read first, then each entry is written as a section,
// each of its variants as a figure, and each frame of a variant as a box or two. It keeps
// references to the input and its scan, so both must outlive the object.
class ClashPage {
public:
    explicit ClashPage(const PageInput& input) : in_(input), scan_(*input.scan), book_(scan_, *input.palette) {}

    std::size_t page(ByteSink& out);

private:
    void read_pictures(HtmlWriter& style);
    void write_entry(HtmlWriter& page, const FindingEntry& entry);
    void write_variant(HtmlWriter& page, const FindingEntry& entry, const FindingVariant& variant);
    // The pictures of frame `f` of a variant; adds its size to `sizes`.
    void write_frame(HtmlWriter& page, const FindingEntry& entry, const FindingVariant& variant, std::size_t f,
                     std::vector<SizeShown>& sizes);
    void write_maps(HtmlWriter& page, const FindingVariant& variant, const std::string& name) const;
    static void write_renames(HtmlWriter& page, const FindingVariant& variant);
    void write_next_step(HtmlWriter& page) const;

    const PageInput& in_;
    const ScanData& scan_;
    PictureBook book_;
};

// Names the maps of a variant and folds a long list. With five maps the summary reads "5 maps:",
// three names and "and 2 more", and the opened list holds all five, the first three again
// included. Exactly three maps are written without folding.
void ClashPage::write_maps(HtmlWriter& page, const FindingVariant& variant, const std::string& name) const
{
    std::vector<MapName> maps;
    // The engine's own texture goes in first, so it is among the names shown before the fold, and
    // it is counted as one of the maps.
    if (variant.engine)
        maps.push_back({engine_texture_role(name), false});
    for (const std::size_t map : variant.maps)
        maps.push_back({map_label(scan_.maps[map]), true});
    const bool folded = maps.size() > maps_shown;
    if (folded)
        page.markup("<details><summary>");
    page.text(count_text(maps.size(), "map", "maps")).markup(": ");
    for (std::size_t m = 0; m < maps.size() && m < maps_shown; ++m) {
        if (m > 0)
            page.markup(", ");
        write_map_name(page, maps[m]);
    }
    // Without folding no <details> was opened, so nothing is left to close.
    if (!folded)
        return;
    page.markup(" and ").text(count_in_digits(maps.size() - maps_shown)).markup(" more</summary><ul>");
    for (const MapName& map : maps) {
        page.open("li");
        write_map_name(page, map);
        page.close("li");
    }
    page.markup("</ul></details>");
}

// The replacement textures that the renames of a variant's maps leave
// behind, each once with the copy that keeps it; nothing when there are none.
void write_lost_replacements(HtmlWriter& page, const FindingVariant& variant)
{
    // Keyed by the two texts as the page shows them, so a file and copy that several maps of the
    // variant share are listed once.
    std::set<std::pair<std::string, std::string>> seen;
    // Collects the list apart from the page, because the paragraph around it may be written only
    // once it is known that there is something to list.
    HtmlWriter files;
    for (const MapFate& fate : variant.fates) {
        for (const ReplacementCopy& copy : fate.copies) {
            const std::string file = replacement_label(copy);
            const std::string copied = shown_path(copy.copy);
            if (!seen.insert({file, copied}).second)
                continue;
            // The new pair is already in the set here, so a size of 1 means the first item, which
            // takes no separator.
            if (seen.size() > 1)
                files.markup("; ");
            files.element("code", file).markup(" &rarr; ").element("code", copied);
        }
    }
    if (seen.empty())
        return;
    page.markup(R"(<p class="rename"><span class="wrong">Replacement texture left behind:</span> )")
        .fragment(files)
        .markup(" (a copy under the new name keeps it)</p>");
}

// What the plan does with the maps of a variant: the new names, with how
// many maps take each, how many keep the name and how many are left.
void ClashPage::write_renames(HtmlWriter& page, const FindingVariant& variant)
{
    // Maps whose new names are the same in the same order share one line. If two maps rename a
    // texture to one new name and a third map to another, there are two lines, "2 maps" and "1
    // map". An animation's frames are joined into one key, so a map counts once and not once per
    // frame.
    std::map<std::string, std::size_t> renamed;  // the new names as shown, joined by ", " -> maps
    std::size_t kept = 0;
    std::size_t left = 0;
    for (const MapFate& fate : variant.fates) {
        switch (fate.kind) {
        case MapFate::renamed: {
            std::string names;
            for (const std::string& name : fate.new_names)
                names += (names.empty() ? "" : ", ") + printable(name);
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
    for (const auto& [names, count] : renamed)
        page.markup("<p class=\"rename\">&rarr; ")
            .text(names)
            .markup(" in ")
            .text(count_text(count, "map", "maps"))
            .markup("</p>");
    // The short form without a number holds only when nothing in the variant is renamed or left.
    // With one map renamed and two kept, the second form gives the number instead. A variant of
    // the engine's texture alone has kept at 1 and gets the short form.
    if (kept > 0 && renamed.empty() && left == 0)
        page.markup("<p class=\"rename\">keeps the name</p>");
    else if (kept > 0)
        page.markup("<p class=\"rename\">keeps the name in ").text(count_text(kept, "map", "maps")).markup("</p>");
    if (left > 0)
        page.markup("<p class=\"rename\">can not be renamed in ")
            .text(count_text(left, "map", "maps"))
            .markup(" (see mipscan's warnings)</p>");
    // Comes after the counts and stands apart from them: the copies are gathered from all fates,
    // whatever their kind.
    write_lost_replacements(page, variant);
}

// The sentence for an entry's effect, tags included, which is why it is returned as Markup. The
// harmless case leaves the switch for the last return.
Markup effect_of(Consequence consequence)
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

void ClashPage::write_frame(HtmlWriter& page, const FindingEntry& entry, const FindingVariant& variant, std::size_t f,
                            std::vector<SizeShown>& sizes)
{
    // The frame's row for this variant is found through variant.rows[f], which must not be
    // negative; write_variant checks that before it calls.
    const std::string& name = entry.frames[f].name;
    const FindingRow& row = entry.frames[f].rows[std::size_t(variant.rows[f])];
    const uint32_t w = row.width;
    const uint32_t h = row.height;
    const std::string size = row.size_known ? size_text(w, h) : "size of the game's";
    // A slot of npos means that no scanned map supplies the picture. Otherwise the variant's first
    // map stands for all of them. This has to be the same map and slot that read_pictures asked
    // for, or the book has not been told to read it.
    const int picture =
        variant.slots[f] == std::string::npos ? -1 : book_.picture(variant.maps.front(), variant.slots[f]);
    page.markup("<div class=\"frame\">");
    if (entry.animation)
        page.open("code").name(name).close("code");
    page.markup("<div class=\"pics\">");
    // Without a picture there is a single box with a label, and no enlarged one.
    if (picture < 0) {
        write_picture_box(page, picture, w, h, 1, false, variant.engine ? "the engine's own picture" : "no picture");
    } else {
        const std::string label = printable(name) + ", " + size;
        write_picture_box(page, picture, w, h, 1, false, label);
        // The second box shows the same picture at the factor enlargement() picks for its size;
        // the flag before the label is set for names that liquid_shown() has a text for.
        write_picture_box(page, picture, w, h, enlargement(w, h), !liquid_shown(name).empty(), label + ", enlarged");
    }
    page.markup("</div></div>");
    const SizeShown shown{size, row.picture};
    // A linear search keeps the sizes in the order of the frames, which a set would not. Three
    // frames with the same size and picture number add one item.
    if (std::find(sizes.begin(), sizes.end(), shown) == sizes.end())
        sizes.push_back(shown);
}

void ClashPage::write_variant(HtmlWriter& page, const FindingEntry& entry, const FindingVariant& variant)
{
    page.markup("<figure class=\"variant\">\n<div class=\"frames\">");
    std::vector<SizeShown> sizes;
    for (std::size_t f = 0; f < entry.frames.size(); ++f) {
        // A negative row means that this variant has no such frame, so its box is left out and its
        // size does not reach the caption.
        if (variant.rows[f] >= 0)
            write_frame(page, entry, variant, f, sizes);
    }
    page.markup("</div>\n<figcaption><p>");
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        if (s > 0)
            page.markup("; ");
        // Each item is the size, followed by its picture number when that is above 0.
        page.element("strong", sizes[s].size);
        if (sizes[s].picture > 0)
            page.markup(" picture ").text(count_in_digits(std::size_t(sizes[s].picture)));
    }
    // A <div>, not a <p>: the maps may fold into <details>, which no paragraph may hold.
    page.markup("</p><div class=\"maps\">");
    // The first frame's name stands for the whole animation when the engine's texture needs its
    // role named.
    write_maps(page, variant, entry.frames.front().name);
    page.markup("</div>");
    // A harmless clash is never planned: nothing to say.
    if (in_.with_plan && entry.consequence != Consequence::harmless)
        write_renames(page, variant);
    page.markup("</figcaption>\n</figure>\n");
}

// Writes one clash as a section: all frame names in the heading, the effect and notes in one
// paragraph, then the variants side by side in the order of the entry.
void ClashPage::write_entry(HtmlWriter& page, const FindingEntry& entry)
{
    page.markup("<section class=\"entry\">\n<h3>");
    for (std::size_t f = 0; f < entry.frames.size(); ++f) {
        if (f > 0)
            page.markup(" ");
        page.name(entry.frames[f].name);
    }
    page.markup("</h3>\n<p class=\"effect\">").markup(effect_of(entry.consequence));
    if (entry.animation)
        page.markup(" Frames of one animation, renamed together.");
    // Asked for the first frame alone; an empty note adds nothing to the paragraph.
    const std::string note = drawn_note(entry.frames.front().name);
    if (!note.empty())
        page.markup(" <em>").text(note).markup(".</em>");
    page.markup("</p>\n<div class=\"variants\">\n");
    for (const FindingVariant& variant : entry.variants)
        write_variant(page, entry, variant);
    page.markup("</div>\n</section>\n");
}

// The pictures of every variant's first map, read before the page's body is drawn.
void ClashPage::read_pictures(HtmlWriter& style)
{
    // Asks for pictures by each variant's first map, the one write_frame looks them up by; if
    // either changes, the other must follow. Frames without a slot are passed over. All requests
    // have to be made before read_all.
    for (const FindingEntry& entry : in_.found->entries) {
        for (const FindingVariant& variant : entry.variants) {
            for (const std::size_t slot : variant.slots) {
                if (slot != std::string::npos)
                    book_.want(variant.maps.front(), slot);
            }
        }
    }
    const int unread = book_.read_all(&style);
    // Adds to the caller's counter, which may be absent.
    if (in_.unread_maps)
        *in_.unread_maps += unread;
}

// What to do next: write the plan, or check and apply the one written.
void ClashPage::write_next_step(HtmlWriter& page) const
{
    // Picks at most one closing paragraph, and the order of the tests matters. No harmful clash
    // comes first, whether or not a plan exists; then come no plan and no file to suggest, no plan
    // yet, and a plan with its configuration named. A plan without a configuration name gets no
    // paragraph.
    const Findings& found = *in_.found;
    if (found.counts.harmful() == 0) {
        // Tested before the other two: after errors or damaged files the page may speak only for
        // what could be read, not say that there are no clashes.
        if (in_.totals.errors > 0 || in_.totals.damaged() > 0)
            page.markup("<p>No clashes found in what could be read.</p>\n");
        else if (found.counts.harmless > 0)
            page.markup("<p><strong>No clashing texture names that matter.</strong></p>\n");
        else
            page.markup("<p><strong>No clashing texture names.</strong></p>\n");
    } else if (!in_.with_plan && in_.write_file.empty()) {
        page.markup("<p class=\"note\">No rename can remove these clashes (see mipscan's warnings).</p>\n");
    } else if (!in_.with_plan) {
        page.markup("<p class=\"note\">Next: <code>mipscan -w ")
            .text(in_.write_file)
            .markup(
                "</code> with the same files writes the renames that remove these clashes, for mipshift to "
                "apply; with <code>--html</code> too, the page shows each planned rename under its picture.</p>\n");
    } else if (!in_.config.empty()) {
        page.markup("<p class=\"note\">The renames are written in ")
            .element("code", in_.config)
            .markup(". Next: ")
            .element("code", in_.next_command)
            .markup(" checks every line; then <code>mipshift -c ")
            .text(in_.config)
            .markup("</code> applies them.</p>\n");
    }
}

std::size_t ClashPage::page(ByteSink& out)
{
    HtmlWriter body(out);
    write_page_start(body, "mipscan: texture names that clash");
    // Must stand between the page's start and its body: read_all is given this writer, and every
    // write_frame further down relies on the pictures being read.
    read_pictures(body);
    write_page_body_start(body);
    const Findings& found = *in_.found;
    body.markup("<h1>Texture names that clash</h1>\n");
    write_scan_summary(body, in_);
    body.markup(
        "<p class=\"note\">The OpenGL versions of Quake keep every texture by its exact name for the whole "
        "session. Each name below is used by more than one map with another picture; the maps of each "
        "picture are listed under it.</p>\n");
    // The order here is the order on the page, with the clashes that stop the game first.
    const Group groups[] = {
        {Consequence::stopping, found.names.stopping, "<h2 class=\"stops\">Texture names that stop GL engines: "},
        {Consequence::picture, found.names.pictures,
         "<h2 class=\"wrong\">Texture names shown with the wrong picture: "},
        {Consequence::harmless, found.names.harmless, "<h2>Harmless: tool textures with other pictures, never drawn: "},
    };
    for (const Group& group : groups) {
        if (group.count == 0)
            continue;
        body.markup(group.heading).text(count_in_digits(group.count)).markup("</h2>\n");
        // Each group goes through all entries again and picks its own, so entries keep their order
        // from `found` within a group. Since a count of 0 skips this loop, the counts have to
        // agree with the entries, or sections would go missing.
        for (const FindingEntry& entry : found.entries) {
            if (entry.consequence == group.what)
                write_entry(body, entry);
        }
    }
    write_next_step(body);
    write_page_end(body);
    body.flush();
    return body.size();
}

}  // namespace

std::size_t clash_page(const PageInput& input, ByteSink& out)
{
    return ClashPage(input).page(out);
}
