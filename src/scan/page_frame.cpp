/*
 * Builds the HTML of a page: escaped text, picture boxes, notes on special names, the scan summary
 * and the document around them. The pieces are joined as markup, so plain text has to go through
 * html_escape before it reaches picture_box or page_document. A picture is an empty box whose
 * class names a background rule of the PictureBook; page_document puts the book's rules after the
 * fixed style sheet.
 */
#include "scan/page_frame.h"

#include <algorithm>
#include <cstdio>

#include "scan/scan_model.h"

namespace {

// The class names are shared with the markup: picture_box writes pic, tiled and none, and the
// summary writes note and stops. The rule for .tiled must stay after .pic, whose no-repeat and
// size it overrides at equal weight; its 50% size shows the picture two by two in one box.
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
    ".index ul{margin:4px 0;padding:0;list-style:none;columns:16em}\n"
    "details{display:inline}\n"
    "summary{cursor:pointer}\n";

bool utf8_continuation(unsigned char c)
{
    // The top two bits are 10, which means 0x80 to 0xBF.
    return (c & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence at `i`, 0 when there is none.
std::size_t utf8_length(const std::string& text, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only spell ASCII in two
    // bytes, so neither starts one. The test for 0xE0 also lets 0xF5 and above through as 3, which
    // the next line turns away.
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

}  // namespace

std::string num(std::size_t n)
{
    return std::to_string(n);
}

// A picture as the engine shows it, at 1:1 or enlarged; a box with a word
// where there is none.
std::string picture_box(int number, uint32_t width, uint32_t height, uint32_t scale, bool tiled,
                        const std::string& label)
{
    // PictureBook::picture gives -1 for a picture it does not have.
    if (number < 0)
        return "<div class=\"none\">" + label + "</div>";
    // Only the width is set in pixels and the height follows from the ratio, so a box narrowed by
    // max-width keeps its shape. A 64 by 32 picture at scale 4 gets width:256px and
    // aspect-ratio:64/32.
    return "<div class=\"pic p" + std::to_string(number) + (tiled ? " tiled" : "") +
           "\" style=\"width:" + std::to_string(width * scale) + "px;aspect-ratio:" + std::to_string(width) + "/" +
           std::to_string(height) + R"(" role="img" aria-label=")" + label + "\"></div>";
}

// How much a picture is enlarged: to about 256 pixels, at least twice, at most 8 times.
uint32_t enlargement(uint32_t width, uint32_t height)
{
    // At least 1, so that a size of 0 by 0 does not divide by zero.
    const uint32_t side = std::max<uint32_t>(1, std::max(width, height));
    // A longer side of 64 gives 4; 16 gives 16, cut to 8; 300 gives 0, raised to 2.
    return std::clamp<uint32_t>(256 / side, 2, 8);
}

// What the engine does with a "*" texture, for the page: "water", "lava", ...
std::string liquid_shown(const std::string& name)
{
    if (name.empty() || name[0] != '*')
        return "";
    const Liquid* liquid = liquid_of(name);
    // A "*" name that fits no known liquid counts as water.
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

std::string page_document(const std::string& title, const PictureBook& book, const std::string& body)
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           title + "</title>\n<style>\n" + page_style + book.style() + "</style>\n</head>\n<body>\n" + body +
           "</body>\n</html>\n";
}

std::string scan_summary_html(const PageInput& input)
{
    // `found` and `palette` are followed without a test, so the caller must have set both.
    const Findings& found = *input.found;
    std::string text = "<p>Scanned " + count_text(std::size_t(input.totals.files), "file", "files") + ": " +
                       count_text(found.maps, "map", "maps") + ", " +
                       count_text(found.textures, "texture", "textures") + ".";
    if (input.totals.left_out > 0)
        text += " Left out: " + count_text(std::size_t(input.totals.left_out), "map", "maps") + " of another game.";
    text += "</p>\n";
    if (input.totals.errors > 0)
        text += "<p class=\"stops\"><strong>Incomplete:</strong> " +
                count_text(std::size_t(input.totals.errors), "error", "errors") +
                " (see mipscan's messages); what could not be read was not compared.</p>\n";
    if (input.palette->grey)
        text +=
            "<p class=\"note\">Colours: <strong>grey levels</strong>, palette index 0 black to 255 white, "
            "because " +
            html_escape(input.grey_why) + ". Scan the game's pak0.pak too, or give --palette FILE.</p>\n";
    else
        text +=
            "<p class=\"note\">Colours: the palette of <code>" + html_escape(input.palette->source) + "</code>.</p>\n";
    return text;
}

// Besides the five characters special in markup, control bytes and bytes that are not UTF-8 are
// changed, into visible \xNN codes. With `name` set, every byte from 128 up is shown that way,
// even where it would form valid UTF-8.
std::string html_escape(const std::string& text, bool name)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Each continue goes on to the next byte of the for loop; only the default case reaches
        // the tests below.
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
        // The bytes C3 A9 give 2 and are copied as one character. A stray E9 gives 0 and comes out
        // as \xE9, after which the next byte is judged afresh.
        const std::size_t len = name ? 0 : utf8_length(text, i);
        if (len == 0) {
            out += hex_byte(c);
            continue;
        }
        out.append(text, i, len);
        // The loop itself adds the last 1.
        i += len - 1;
    }
    return out;
}
