#include "scan/print/page_frame.h"

#include <algorithm>

#include "scan/model/scan_model.h"

namespace {

constexpr char page_style[] =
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
    ".lazy .pic:not(.seen){background-image:none}\n"
    ".tiled{background-repeat:repeat;background-size:50% 50%}\n"
    ".none{display:flex;align-items:center;justify-content:center;min-width:64px;min-height:32px;"
    "border:1px dashed #8c8576;font-size:12px;text-align:center}\n"
    ".rename{font-weight:bold}\n"
    ".tile{max-width:280px}\n"
    ".tile.clash-stops{border:3px solid #a11212}\n"
    ".tile.clash-wrong{border:3px solid #c47a00}\n"
    ".tile figcaption{margin-top:4px;font-size:13px}\n"
    ".index ul{margin:4px 0;padding:0;list-style:none;columns:16em}\n"
    "details{display:inline}\n"
    "summary{cursor:pointer}\n";

// The pictures load as the reader scrolls. Each distinct picture stays one
// rule of the style sheet (".p12{background-image:url(data:...)}"), written
// once however many maps show it; a browser decodes a background only for an
// element whose computed style names it. The script marks the page "lazy",
// under which a picture's element has no background until it is "seen": at
// once for those within a screen of the window, through an
// IntersectionObserver for the others as they come within a screen of it
// (and all before printing). So a picture far below is neither loaded nor
// decoded before the reader scrolls to it, and the page holds its bytes once.
// (An <img loading="lazy"> would need the bytes in every element that shows
// them; content-visibility leaves it to the browser whether an offscreen
// background is loaded.) Without scripts the page is as it was: every
// picture at once.
constexpr char lazy_script[] =
    "if('IntersectionObserver' in window){\n"
    "document.documentElement.classList.add('lazy');\n"
    "document.addEventListener('DOMContentLoaded',function(){\n"
    "var pics=[].slice.call(document.querySelectorAll('.pic'));\n"
    "var show=function(pic){pic.classList.add('seen');};\n"
    "var near=pics.map(function(pic){var box=pic.getBoundingClientRect();"
    "return box.bottom>=-innerHeight&&box.top<=2*innerHeight;});\n"
    "var watch=new IntersectionObserver(function(changes){changes.forEach(function(change){"
    "if(change.isIntersecting){show(change.target);watch.unobserve(change.target);}});},"
    "{rootMargin:'100% 0px'});\n"
    "pics.forEach(function(pic,i){if(near[i])show(pic);else watch.observe(pic);});\n"
    "addEventListener('beforeprint',function(){pics.forEach(show);});\n"
    "});\n"
    "}\n";

}  // namespace

std::string count_in_digits(std::size_t count)
{
    return std::to_string(count);
}

void write_picture_box(HtmlWriter& page, int number, uint32_t width, uint32_t height, uint32_t scale, bool tiled,
                       const std::string& label)
{
    if (number < 0) {
        page.element("div", label, {{"class", "none"}});
        return;
    }
    const std::string classes = "pic p" + std::to_string(number) + (tiled ? " tiled" : "");
    const std::string shape = "width:" + std::to_string(width * scale) + "px;aspect-ratio:" + std::to_string(width) +
                              "/" + std::to_string(height);
    page.open("div", {{"class", classes}, {"style", shape}, {"role", "img"}, {"aria-label", label}}).close("div");
}

uint32_t enlargement(uint32_t width, uint32_t height)
{
    const uint32_t side = std::max<uint32_t>(1, std::max(width, height));
    return std::clamp<uint32_t>(256 / side, 2, 8);
}

std::string liquid_shown(const std::string& name)
{
    if (name.empty() || name[0] != '*')
        return "";
    const Liquid* liquid = liquid_of(name);
    return liquid ? liquid->shown : "water";
}

std::string drawn_note(const std::string& name)
{
    const std::string liquid = liquid_shown(name);
    if (!liquid.empty())
        return liquid + ": drawn rippling and unlit in the game; shown tiled";
    if (!name.empty() && name[0] == '{')
        return "fence: colour 255 is a hole, shown as the page behind it";
    return "";
}

void write_page_start(HtmlWriter& page, const std::string& title)
{
    page.markup("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n")
        .markup("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n")
        .element("title", title)
        .markup("\n<style>\n")
        .markup(page_style);
}

void write_page_body_start(HtmlWriter& page)
{
    page.markup("</style>\n<script>\n").markup(lazy_script).markup("</script>\n</head>\n<body>\n");
}

void write_page_end(HtmlWriter& page)
{
    page.markup("</body>\n</html>\n");
}

void write_scan_summary(HtmlWriter& page, const PageInput& input)
{
    const Findings& found = *input.found;
    page.markup("<p>Scanned ")
        .text(count_text(std::size_t(input.totals.files), "file", "files"))
        .markup(": ")
        .text(count_text(found.maps, "map", "maps"))
        .markup(", ")
        .text(count_text(found.textures, "texture", "textures"))
        .markup(".");
    if (input.totals.left_out > 0)
        page.markup(" Left out: ")
            .text(count_text(std::size_t(input.totals.left_out), "map", "maps"))
            .markup(" of another game.");
    if (input.totals.damaged() > 0)
        page.markup(" Left out: ")
            .text(damaged_text(input.totals))
            .markup(" (see mipscan's warnings); the rest was compared.");
    page.markup("</p>\n");
    if (input.totals.errors > 0)
        page.markup("<p class=\"stops\"><strong>Incomplete:</strong> ")
            .text(count_text(std::size_t(input.totals.errors), "error", "errors"))
            .markup(" (see mipscan's messages); what could not be read was not compared.</p>\n");
    if (input.palette->grey)
        page.markup(
                "<p class=\"note\">Colours: <strong>grey levels</strong>, palette index 0 black to 255 white, "
                "because ")
            .text(input.grey_why)
            .markup(". Scan the game's pak0.pak too, or give --palette FILE.</p>\n");
    else
        page.markup("<p class=\"note\">Colours: the palette of <code>")
            .text(input.palette->source)
            .markup("</code>.</p>\n");
}
