// The clash page of --html: each clashing name with what it does, each
// variant's pictures side by side with its maps and, once -w wrote it, the plan.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "scan/html_page.h"
#include "scan/page_frame.h"
#include "scan/picture_book.h"

namespace {

// How many maps of a variant are named before the rest fold into <details>.
constexpr std::size_t maps_shown = 3;

// Joins a scan's clash entries into one HTML page. page() works in two passes: it first asks book_
// for each slot that will be shown and reads them with one read_all(), and only then does
// entry_html() look the pictures up. The object keeps references into the caller's input and must
// not outlive it. scan_ has to stay declared before book_, which is built from it.
class ClashPage {
public:
    // `scan` and `palette` are dereferenced here and `found` in page(), so all three must be set;
    // `unread_maps` may be null.
    explicit ClashPage(const PageInput& input) : in_(input), scan_(*input.scan), book_(scan_, *input.palette) {}

    std::string page();

private:
    std::string entry_html(const FindingEntry& entry);
    [[nodiscard]] std::string maps_html(const FindingVariant& variant, const std::string& name) const;
    [[nodiscard]] static std::string rename_html(const FindingVariant& variant);
    [[nodiscard]] std::string map_label(std::size_t map) const;

    const PageInput& in_;
    const ScanData& scan_;
    PictureBook book_;
};

std::string ClashPage::map_label(std::size_t map) const
{
    return "<code>" + html_escape(image_label(scan_.images[map])) + "</code>";
}

// The engine's own texture takes the first label and is counted with the maps: the engine and two
// maps make a count of 3, which still fits without folding.
std::string ClashPage::maps_html(const FindingVariant& variant, const std::string& name) const
{
    std::vector<std::string> labels;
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
    // Reached only with more labels than maps_shown, so the subtraction cannot wrap. With five
    // labels the summary names three and says "and 2 more", while the folded list holds all five.
    return "<details><summary>" + count + ": " + list + " and " + num(labels.size() - maps_shown) +
           " more</summary><ul>" + all + "</ul></details>";
}

// The replacement textures that the renames of a variant's maps leave
// behind, each once with the copy that keeps it; nothing when there are none.
std::string lost_html(const FindingVariant& variant)
{
    std::vector<std::string> lost;
    for (const MapFate& fate : variant.fates) {
        for (const ReplacementCopy& copy : fate.copies) {
            std::string line = "<code>" + html_escape(replacement_label(copy)) + "</code> &rarr; <code>" +
                               html_escape(shown_path(copy.copy)) + "</code>";
            // The finished line is compared, so a file is dropped only when its copy goes to the
            // same path too; one file that needs copies under two new names gives two lines.
            if (std::find(lost.begin(), lost.end(), line) == lost.end())
                lost.push_back(std::move(line));
        }
    }
    if (lost.empty())
        return "";
    std::string files;
    for (const std::string& line : lost)
        files += (files.empty() ? "" : "; ") + line;
    return R"(<p class="rename"><span class="wrong">Replacement texture left behind:</span> )" + files +
           " (a copy under the new name keeps it)</p>";
}

// What the plan does with the maps of a variant: the new names, with how
// many maps take each, how many keep the name and how many are left.
std::string ClashPage::rename_html(const FindingVariant& variant)
{
    // Keyed by the finished list of new names, already escaped, so maps given the same names share
    // one line and the text below must not escape it again. The lines come out in the order of
    // that text, not of the maps.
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
    // When nothing in the variant is renamed or left, no number is needed. Otherwise the count
    // sets these uses apart: two maps renamed and one kept gives a rename line for 2 and a "keeps
    // the name" line for 1.
    if (kept > 0 && renamed.empty() && left == 0)
        text += "<p class=\"rename\">keeps the name</p>";
    else if (kept > 0)
        text += "<p class=\"rename\">keeps the name in " + count_text(kept, "map", "maps") + "</p>";
    if (left > 0)
        text += "<p class=\"rename\">can not be renamed in " + count_text(left, "map", "maps") +
                " (see mipscan's warnings)</p>";
    return text + lost_html(variant);
}

const char* effect_html(Consequence consequence)
{
    // There is no default label, so a compiler that checks enum switches can point at a value
    // added later. The harmless case leaves the switch for the text after it, which gives the
    // function a result on every path.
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
std::string ClashPage::entry_html(const FindingEntry& entry)
{
    // A variant's `rows` and `slots` run parallel to entry.frames, so one index `f` serves all
    // three. The entry needs at least one frame, since the note and the maps list take the first
    // frame's name.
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
            // This has to come before the row is looked up: -1 converted to std::size_t would be a
            // huge index.
            if (variant.rows[f] < 0)
                continue;
            const std::string& name = entry.frames[f].name;
            const FindingRow& row = entry.frames[f].rows[std::size_t(variant.rows[f])];
            const uint32_t w = row.width;
            const uint32_t h = row.height;
            const std::string size = row.size_known ? size_text(w, h) : "size of the game's";
            // The slot is tested first because a variant of the engine's own textures may have no
            // maps, and then maps.front() must not be reached. Such a variant has to carry npos in
            // its slots. The first map stands for the others, as they agree on every frame.
            const int picture =
                variant.slots[f] == std::string::npos ? -1 : book_.picture(variant.maps.front(), variant.slots[f]);
            const std::string missing = variant.engine ? "the engine's own picture" : "no picture";
            const std::string label = html_escape(name, true) + ", " + size;
            html += "<div class=\"frame\">";
            if (entry.animation)
                html += "<code>" + html_escape(name, true) + "</code>";
            // The box at scale 1 is written even without a picture, then with the `missing` text;
            // the enlarged one follows only when there is a picture.
            html += "<div class=\"pics\">" + picture_box(picture, w, h, 1, false, picture < 0 ? missing : label) +
                    (picture < 0 ? ""
                                 : picture_box(picture, w, h, enlargement(w, h), !liquid_shown(name).empty(),
                                               label + ", enlarged")) +
                    "</div></div>";
            std::string sized = "<strong>" + size + "</strong>";
            if (row.picture > 0)
                sized += " picture " + std::to_string(row.picture);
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

// NOLINTNEXTLINE(readability-function-cognitive-complexity): longer than the check allows; to be split up
std::string ClashPage::page()
{
    const Findings& found = *in_.found;
    // These are the same slots of the same first maps that entry_html() looks up later, so a
    // change to which pictures are shown has to be made in both places.
    for (const FindingEntry& entry : found.entries) {
        for (const FindingVariant& variant : entry.variants) {
            for (const std::size_t slot : variant.slots) {
                if (slot != std::string::npos)
                    book_.want(variant.maps.front(), slot);
            }
        }
    }
    const int unread = book_.read_all();
    // Added to the caller's counter rather than stored, so what it already holds is kept.
    if (in_.unread_maps)
        *in_.unread_maps += unread;

    std::string body = "<h1>Texture names that clash</h1>\n" + scan_summary_html(in_);
    body +=
        "<p class=\"note\">The OpenGL versions of Quake keep every texture by its exact name for the whole "
        "session. Each name below is used by more than one map with another picture; the maps of each "
        "picture are listed under it.</p>\n";
    // The order here is the order of the sections. The counts come from `names`, where each
    // clashing frame counts, while an animation is a single entry below: an animation with two
    // frames of several sizes and one plain name of several sizes give a heading of 3 over two
    // entries.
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
        // The whole list is walked again for each group, so entries keep their name order within
        // it.
        for (const FindingEntry& entry : found.entries) {
            if (entry.consequence == group.what)
                body += entry_html(entry);
        }
    }
    // Harmless clashes alone still lead here, and then the sentence says "that matter". Read
    // errors are tested first, so that the page claims no more than what could be read. With
    // harmful clashes the hint follows the plan: without one it names -w, and with one it gives
    // the next commands, unless the configuration has no name.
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
    return page_document("mipscan: texture names that clash", book_, body);
}

}  // namespace

std::string clash_page(const PageInput& input)
{
    // The temporary lives until the end of this statement, so its references into `input` hold
    // while the page is built.
    return ClashPage(input).page();
}
