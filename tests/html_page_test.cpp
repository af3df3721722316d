// mipscan --html in-process: the command lines it takes and refuses, what the
// page holds (palette, each picture once, marks, renames, escaped names).
// How a browser shows it is tested in e2e/html_page_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "mapbuilder.h"
#include "scan/print/html_page.h"
#include "scan/print/html_writer.h"
#include "scan/print/png_picture.h"
#include "scan/read/game_lumps.h"
#include "scan/read/palette.h"
#include "scan/scan_driver.h"
#include "support/console_capture.h"
#include "support/png_uri.h"
#include "support/scan_run.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

// The search goes on one byte after each hit, so overlapping hits count too.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The pixels of a data: URI's PNG as RGBA, decoded by stb_image.
std::vector<unsigned char> decoded(const std::string& uri, int& width, int& height, int& channels)
{
    const std::string prefix = "data:image/png;base64,";
    // An EXPECT, as gtest's ASSERT macros need a function that returns nothing; a wrong prefix is
    // reported and the decoding goes on.
    EXPECT_EQ(uri.compare(0, prefix.size(), prefix), 0);
    std::vector<unsigned char> png;
    uint32_t bits = 0;
    int count = 0;
    // The padding ends the digits. The 2 or 4 bits left over in front of it are filler and are
    // dropped.
    for (std::size_t i = prefix.size(); i < uri.size() && uri[i] != '='; ++i) {
        const char c = uri[i];
        const uint32_t v = c >= 'A' && c <= 'Z'   ? uint32_t(c - 'A')
                           : c >= 'a' && c <= 'z' ? uint32_t(c - 'a' + 26)
                           : c >= '0' && c <= '9' ? uint32_t(c - '0' + 52)
                           : c == '+'             ? 62u
                                                  : 63u;
        // Each digit adds 6 bits, and a byte leaves as soon as 8 are there. A PNG in base 64
        // starts with "iV": 34 and 21 make 12 bits, the top 8 give 0x89 and 4 stay for the next
        // byte. Older bits run off the top of the unsigned word, which does not matter since the
        // mask below takes 8.
        bits = bits << 6 | v;
        count += 6;
        if (count >= 8) {
            count -= 8;
            png.push_back(static_cast<unsigned char>(bits >> count & 255));
        }
    }
    // The 4 asks for RGBA whatever the file holds, while channels still tells the file's own
    // count; that is how a caller sees whether the PNG carries transparency.
    unsigned char* pixels = stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &channels, 4);
    if (!pixels)
        return {};
    // Copied before stbi_image_free, as the pixels belong to stb_image. The width is widened
    // first, so the product is not worked out in int.
    std::vector<unsigned char> rgba(pixels, pixels + std::size_t(width) * height * 4);
    stbi_image_free(pixels);
    return rgba;
}

}  // namespace

TEST(HtmlPage, PicturesEncodedWithTheirColoursAndHoles)
{
    Palette colours;
    colours.grey = false;
    // Multiplied by 7 and cut to a byte, neighbouring entries differ: colour 1 is 21, 28, 35 and
    // colour 255 is 235, 242, 249. A swapped channel or a shifted index then shows.
    for (std::size_t i = 0; i < Palette::bytes; ++i)
        colours.rgb[i] = static_cast<unsigned char>(i * 7);
    // Six pixels for a picture of 3 by 2; 254 is there beside 255 so that a hole taken one index
    // too early would show.
    const std::vector<unsigned char> indexes = {0, 1, 254, 255, 17, 200};
    struct Case {
        const char* why;
        Palette palette;
        PictureLook look;
        int channels;  // as stb_image tells them: a palette's colours, and alpha with tRNS
    } cases[] = {
        {"palette colours", colours, PictureLook::plain, 3},
        {"a fence: 255 is a hole", colours, PictureLook::fence, 4},
        {"grey levels", grey_palette(), PictureLook::plain, 3},
        {"grey fence", grey_palette(), PictureLook::fence, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        int width = 0, height = 0, channels = 0;
        const std::vector<unsigned char> rgba =
            decoded(png_data_uri(indexes, 3, 2, c.palette, c.look), width, height, channels);
        // The loop below reads up to rgba[23]. A picture that failed to decode comes back empty,
        // so the test has to end here.
        ASSERT_EQ(rgba.size(), 3u * 2 * 4);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(channels, c.channels);
        for (std::size_t p = 0; p < indexes.size(); ++p) {
            const unsigned char* colour = &c.palette.rgb[3 * indexes[p]];
            EXPECT_EQ(rgba[4 * p], colour[0]) << "pixel " << p;
            EXPECT_EQ(rgba[4 * p + 1], colour[1]) << "pixel " << p;
            EXPECT_EQ(rgba[4 * p + 2], colour[2]) << "pixel " << p;
            // Index 255 is a hole in a fence alone; in a plain picture it is an opaque colour like
            // the rest. The colour bytes above are compared for a hole too, so the encoder must
            // keep the palette entry and change nothing but alpha.
            const bool hole = c.look == PictureLook::fence && indexes[p] == 255;
            EXPECT_EQ(rgba[4 * p + 3], hole ? 0 : 255) << "pixel " << p;
        }
    }
}

TEST(HtmlPage, CommandLinesRefusedBeforeAnythingIsRead)
{
    ScratchDir dir;
    // The arguments and the expected messages use relative names, so the scratch directory has to
    // be the working directory while the scan runs.
    WorkingDirectory here(dir.path());
    dir.write("a.bsp", make_bsp({{"wall1", 64, 64}}).data);
    dir.write("b.bsp", make_bsp({{"wall1", 32, 32}}).data);
    dir.write("old.html", std::string("kept"));
    dir.write("short.lmp", std::string(100, 'x'));
    // In the row of a page over a map, c.bsp does not exist: the refusal rests on the page's name,
    // not on a file being there. The palette of the wrong size is refused by its length, 100 bytes
    // instead of 768, whatever it holds.
    struct Case {
        const char* why;
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {"a palette without a page", {"--palette", "short.lmp", "a.bsp"}, "--palette only goes with --html"},
        {"a page of a check", {"-c", "x.ini", "--html", "p.html"}, "-c checks a configuration and --html"},
        {"a page over a map", {"--html", "c.bsp", "a.bsp"}, "the page \"c.bsp\" would overwrite a map file"},
        {"an existing page without -f", {"--html", "old.html", "a.bsp"}, "the page \"old.html\" exists; give -f"},
        {"a palette of the wrong size",
         {"--html", "p.html", "--palette", "short.lmp", "a.bsp"},
         "a palette is 768 bytes (256 colours of red, green and blue), this file has 100 bytes"},
        {"a missing palette", {"--html", "p.html", "--palette", "none.lmp", "a.bsp"}, "can not use the palette"},
        {"one file for both", {"-w", "same.txt", "--html", "same.txt", "a.bsp"}, "name the same file"},
        {"no page name", {"a.bsp", "--html"}, "option --html needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ScanRun run = run_scan(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "") << "nothing scanned";
        EXPECT_NE(words(run.err).find(words(c.error)), std::string::npos) << run.err;
        // The rows share one directory: a page left behind by one row would make a later row stop
        // with the message for an existing page instead of its own.
        EXPECT_FALSE(fs::exists("p.html"));
        EXPECT_FALSE(fs::exists("same.txt"));
    }
    EXPECT_EQ(read_text("old.html"), "kept");

    // With -f the same page is replaced. The status is now 1 for a clash, wall1 in two sizes,
    // where the refusals above gave 2.
    const ScanRun replaced = run_scan({"-f", "--html", "old.html", "a.bsp", "b.bsp"});
    EXPECT_EQ(replaced.status, 1) << replaced.err;
    EXPECT_NE(read_text("old.html").find("<h3>wall1</h3>"), std::string::npos);
    EXPECT_NE(replaced.out.find("Page \"old.html\" written"), std::string::npos) << replaced.out;
}

TEST(HtmlPage, BrowserShowsEachPictureOnceAndMarksTheClashes)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // wall1 at 64x64 in a and b (one picture), at 32x32 in c; door in a and
    // gate in b share one picture under two names.
    dir.write("a.bsp", make_bsp({{"wall1", 64, 64, false, "", 0x11}, {"door", 16, 8, false, "", 0x22}}).data);
    // The last number fills the picture, so door and gate, both 16x8 of 0x22, have equal pixels.
    dir.write("b.bsp", make_bsp({{"wall1", 64, 64, false, "", 0x11}, {"gate", 16, 8, false, "", 0x22}}).data);
    dir.write("c.bsp", make_bsp({{"wall1", 32, 32}}).data);
    const ScanRun run = run_scan({"-l", "--html", "list.html", "a.bsp", "b.bsp", "c.bsp"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out.find("  door"), std::string::npos) << "the list is the page, not on standard output";
    const std::string page = read_text("list.html");
    // The index of the maps comes first and leads to each.
    for (const std::string map : {"a.bsp", "b.bsp", "c.bsp"}) {
        const std::size_t item = page.find("\"><code>" + map + "</code></a></li>");
        // The index line is found by its end, which holds the map's name, and then traced back to
        // its start, since the id between the two is what is wanted. If the end is not found, the
        // ASSERT on item stops the test before the subtraction below uses npos.
        const std::size_t href = page.rfind("<li><a href=\"#", item);
        ASSERT_NE(item, std::string::npos) << map;
        ASSERT_NE(href, std::string::npos) << map;
        // 14 is the length of the text searched for backwards, up to and with the '#'. What lies
        // from there to the closing quote is the id that the map's heading must carry for the link
        // to work.
        const std::string id = page.substr(href + 14, item - href - 14);
        const std::size_t heading = page.find("<h2 id=\"" + id + "\"><code>" + map + "</code>");
        EXPECT_NE(heading, std::string::npos) << map;
        EXPECT_GT(heading, item) << map;
    }
    // Five tiles but three pictures: 64x64 of 0x11, 16x8 of 0x22 and 32x32 of the default fill.
    // The image data stands in a style rule, which tiles of different names can share.
    EXPECT_EQ(occurrences(page, "{background-image:url(data:image/png;base64,"), 3u) << "three distinct pictures";
    EXPECT_EQ(occurrences(page, "<figure class=\"tile clash-stops\">"), 3u) << "every wall1, in every map";
    // The closing quote is part of the search, so tiles with a clash mark are not counted again: 3
    // and 2 make the five textures of the three maps.
    EXPECT_EQ(occurrences(page, "<figure class=\"tile\">"), 2u) << "door and gate";
    EXPECT_NE(page.find("<strong>grey levels</strong>"), std::string::npos) << "no palette scanned";
    EXPECT_NE(page.find("no usable gfx/palette.lmp was found"), std::string::npos);
}

TEST(HtmlPage, TheBrowserListsTheMapsAloneAndMarksAnEngineNameInThem)
{
    // The engine's own textures are users of their names, no map: the
    // index and the headings list the one map, whose "charset" of another
    // size is marked as stopping the engine.
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write("a.bsp", make_bsp({{"charset", 64, 64}, {"crosshair", 8, 8}, {"door", 16, 16}}).data);
    const ScanRun run = run_scan({"-l", "--html", "list.html", "a.bsp"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.find("can no longer be read"), std::string::npos) << run.err;
    const std::string page = read_text("list.html");
    EXPECT_EQ(occurrences(page, "<li><a href=\"#"), 1u);
    EXPECT_EQ(occurrences(page, "<h2 id=\"map"), 1u);
    EXPECT_NE(page.find("<li><a href=\"#map0\"><code>a.bsp</code></a></li>"), std::string::npos);
    EXPECT_NE(page.find("<h2 id=\"map0\"><code>a.bsp</code>: 3 textures</h2>"), std::string::npos);
    EXPECT_EQ(occurrences(page, "<figure class=\"tile clash-stops\">"), 1u) << "charset";
    // charset differs from the engine's own in size, crosshair in its pixels at the same size,
    // hence two different marks; door is no name of the engine's and has none.
    EXPECT_EQ(occurrences(page, "<figure class=\"tile clash-wrong\">"), 1u) << "crosshair";
    EXPECT_EQ(occurrences(page, "<figure class=\"tile\">"), 1u) << "door";
}

TEST(HtmlPage, ColoursFromTheScannedGameOrTheGivenPalette)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    bytes palette(768);
    // Index 0x55 is 85, so this is byte 255, the red of that colour; the rest stay 0. The value is
    // read back through find_game_palette near the end.
    palette[3 * 0x55] = 0xAB;  // the fill colour of make_bsp's pictures
    dir.write("id1/pak0.pak",
              make_pak({{"gfx/palette.lmp", palette}, {"maps/e1m1.bsp", make_bsp({{"wall1", 64, 64}}).data}}).data);
    // wall1 in another size than in the archive: this clash is what makes both runs below return
    // 1.
    dir.write("mod/m.bsp", make_bsp({{"wall1", 32, 32}}).data);
    // A second palette, to show that --palette wins over the one found in the scanned archive.
    bytes other(768, 0x10);
    dir.write("other.lmp", other);

    ScanRun run = run_scan({"--html", "game.html", "id1", "mod"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(read_text("game.html").find("the palette of <code>id1/pak0.pak(gfx/palette.lmp)</code>"),
              std::string::npos);
    run = run_scan({"--html", "given.html", "--palette", "other.lmp", "id1", "mod"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(read_text("given.html").find("the palette of <code>other.lmp</code>"), std::string::npos);

    // The lookup alone, without a scan. The list names the archive by its relative path, so the
    // scratch directory must still be the working directory. With no lump listed the lookup falls
    // back to grey levels.
    ScanData scan;
    scan.lumps = {{palette_lump, "id1/pak0.pak", 0}};
    Palette found = find_game_palette(scan);
    EXPECT_FALSE(found.grey);
    EXPECT_EQ(found.rgb[3 * 0x55], 0xAB);
    found = find_game_palette(ScanData{});
    EXPECT_TRUE(found.grey);
    // Byte 601 is the green of colour 200.
    EXPECT_EQ(found.rgb[3 * 200 + 1], 200) << "grey level = index";
}

TEST(HtmlPage, AnimationFramesInOneRowAndTheRenamesUnderTheirVariant)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // Fills 1 and 2 here, 3 and 4 in both b.bsp and c.bsp: the two frames make one animation, with
    // one variant in a.bsp and a second one that the other two maps share.
    dir.write("a.bsp", make_bsp({{"+0fan", 16, 16, false, "", 1}, {"+1fan", 16, 16, false, "", 2}}).data);
    dir.write("b.bsp", make_bsp({{"+0fan", 16, 16, false, "", 3}, {"+1fan", 16, 16, false, "", 4}}).data);
    dir.write("c.bsp", make_bsp({{"+0fan", 16, 16, false, "", 3}, {"+1fan", 16, 16, false, "", 4}}).data);
    const ScanRun run = run_scan({"-w", "fix.ini", "--html", "page.html", "a.bsp", "b.bsp", "c.bsp"});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string page = read_text("page.html");
    EXPECT_NE(page.find("The renames are written in <code>fix.ini</code>. Next: <code>mipscan -c fix.ini a.bsp b.bsp "
                        "c.bsp</code> checks every line"),
              std::string::npos)
        << "the configuration and the next command";
    EXPECT_EQ(occurrences(page, "<h3>"), 1u) << "one entry for the animation";
    EXPECT_EQ(occurrences(page, "<figure class=\"variant\">"), 2u) << "two variants, each with both frames";
    // Once in each variant. The new names are +0fa1 and +1fa1, so the renames do not add to these
    // counts.
    EXPECT_EQ(occurrences(page, "<code>+0fan</code>"), 2u);
    EXPECT_EQ(occurrences(page, "<code>+1fan</code>"), 2u);
    EXPECT_NE(page.find("keeps the name"), std::string::npos);
    // Both frames take the same new ending, fan becoming fa1, and keep their +0 and +1. The engine
    // groups frames by what follows the digit, so renaming them apart would break the animation.
    const std::size_t renamed = page.find("&rarr; +0fa1, +1fa1 in 2 maps");
    EXPECT_NE(renamed, std::string::npos) << page.substr(page.find("<body>"));
    // This finds b.bsp where it stands in a code element of its own; the command near the top
    // lists it within a longer element and does not match.
    EXPECT_LT(page.find("<code>b.bsp</code>"), renamed) << "under the variant of b and c";
}

TEST(HtmlPage, NamesAndPathsAreEscaped)
{
    // name() and text() differ in the bytes above 0x7f: a texture name has each one written out as
    // \xNN, while a path keeps whole UTF-8 sequences and has stray bytes written out. C3 opens a
    // sequence of two bytes, but in the stray row a dot follows it, so it is stray as well; E2 82
    // lacks its third byte, so both are written out.
    struct Case {
        const char* why;
        std::string text;
        bool name;
        std::string html;
    } cases[] = {
        {"markup characters", "a<b&c>\"'", true, "a&lt;b&amp;c&gt;&quot;&#39;"},
        {"control bytes", std::string("x\x01y\x7f", 4), true, "x\\x01y\\x7f"},
        {"a name's high bytes are the game's own characters", "\xC3\xA9t", true, "\\xc3\\xa9t"},
        {"a path in UTF-8 stays", "maps/\xC3\xA9t\xC3\xA9.bsp", false, "maps/\xC3\xA9t\xC3\xA9.bsp"},
        {"a path's stray bytes", "maps/\xFF\xC3.bsp", false, "maps/\\xff\\xc3.bsp"},
        {"a sequence cut short at the end", "a\xE2\x82", false, "a\\xe2\\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        HtmlWriter page;
        if (c.name)
            page.name(c.text);
        else
            page.text(c.text);
        EXPECT_EQ(page.html(), c.html);
    }
}

// The page's own markup is made only from string literals: a string made at
// run time, a pointer or a writable buffer is never markup.
static_assert(std::is_constructible_v<Markup, const char (&)[4]>);
static_assert(!std::is_constructible_v<Markup, std::string>);
static_assert(!std::is_constructible_v<Markup, std::string_view>);
static_assert(!std::is_constructible_v<Markup, const char*>);
// A reference to a const array binds to a writable array as well, so a constructor that takes
// literals by such a reference has to refuse this case on purpose.
static_assert(!std::is_constructible_v<Markup, char (&)[4]>);

TEST(HtmlPage, TheWriterEscapesAllButItsOwnMarkup)
{
    // The characters that have a meaning in HTML text or in a quoted attribute; below it the form
    // that each must take.
    const std::string hostile = "<script>\"&'";
    const std::string escaped = "&lt;script&gt;&quot;&amp;&#39;";
    // Some literals are split because \x takes as many hex digits as follow: \x01 joined to "cd"
    // would be one escape. In the style row < becomes \3C with a space that ends the CSS escape;
    // quotes and & stay, since a browser decodes no entities inside a style element. In base 64
    // the last two bytes, FB FF, give the digits 62, 63 and 60, thus "+/8=".
    struct Case {
        const char* why;
        std::string html;
        std::string expected;
    } cases[] = {
        {"text", HtmlWriter().text(hostile).take(), escaped},
        {"a texture name, its high bytes as the game's", HtmlWriter().name(hostile + "\xC3\xA9").take(),
         escaped + "\\xc3\\xa9"},
        {"runs of plain bytes around a control byte, UTF-8 and a stray byte",
         HtmlWriter()
             .text("ab\x01"
                   "cd\xC3\xA9"
                   "ef\xFF"
                   "gh&")
             .take(),
         "ab\\x01cd\xC3\xA9"
         "ef\\xffgh&amp;"},
        {"markup as written", HtmlWriter().markup("<p class=\"note\">&rarr; ").take(), "<p class=\"note\">&rarr; "},
        {"an element around text", HtmlWriter().element("code", hostile).take(), "<code>" + escaped + "</code>"},
        {"attribute values", HtmlWriter().open("a", {{"href", "#" + hostile}, {"title", hostile}}).close("a").take(),
         "<a href=\"#" + escaped + "\" title=\"" + escaped + "\"></a>"},
        {"an element with attributes", HtmlWriter().element("div", hostile, {{"class", "\"x"}}).take(),
         "<div class=\"&quot;x\">" + escaped + "</div>"},
        {"style rules cannot end their <style>", HtmlWriter().style_rules(".a{}</style>" + hostile).take(),
         ".a{}\\3C /style>\\3C script>\"&'"},
        {"bytes in base 64, each digit as it is",
         HtmlWriter().markup("url(").base64(reinterpret_cast<const unsigned char*>("<&>\xfb\xff"), 5).take(),
         "url(PCY++/8="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.html, c.expected);
    }
    HtmlWriter inner;
    // Escaped here, once. If fragment() escaped again, the & of each entity would become an entity
    // itself and the reader would see the escapes as text.
    inner.text(hostile);
    HtmlWriter outer;
    outer.markup("<p>").fragment(inner).markup("</p>");
    EXPECT_EQ(outer.html(), "<p>" + escaped + "</p>") << "a fragment keeps what its writer escaped";
}

// A page's writer with a sink passes its text on in pieces as it grows, so
// that a page is never held whole: what arrives, in order, is what a writer
// without a sink holds, and its size counts what was passed on.
TEST(HtmlPage, AWriterWithASinkPassesItsTextOnInPieces)
{
    // Overriding one put() hides the base's other overloads of that name, so the using line brings
    // them back. The three fields record what arrives: the joined text, the number of pieces and
    // the longest one.
    struct Pieces : ByteSink {
        using ByteSink::put;
        void put(const char* data, std::size_t len) override
        {
            text.append(data, len);
            ++count;
            largest = std::max(largest, len);
        }
        std::string text;
        std::size_t count = 0;
        std::size_t largest = 0;
    } pieces;
    HtmlWriter held;
    HtmlWriter passed(pieces);
    // Longer than the 64 KiB in the bound below, so this one write can overfill a piece by itself.
    const std::string long_rule(100000, 'r');
    // Both writers get the same calls, so any difference comes from the sink. One round of the
    // inner loop writes up to 39 bytes; 20000 rounds make some 750 KB, enough for several pieces.
    for (HtmlWriter* page : {&held, &passed}) {
        for (int i = 0; i < 20000; ++i)
            page->open("div", {{"class", "pic p" + std::to_string(i)}}).text("<" + std::to_string(i)).close("div");
        page->style_rules(long_rule + "<").markup("\n");
    }
    // Compared before flush(), while the start of the text is with the sink and its end still in
    // the writer.
    EXPECT_LT(passed.html().size(), held.html().size()) << "the sink's writer holds only the text not passed on";
    EXPECT_EQ(passed.size(), held.html().size());
    // What is still held leaves with this call; without it pieces.text would lack the end of the
    // text and the comparison with held would fail.
    passed.flush();
    EXPECT_EQ(passed.html(), "");
    EXPECT_EQ(pieces.text, held.html());
    EXPECT_GT(pieces.count, 4U);
    // 65536 + 100000 + 10: a piece can be nearly full and still take one whole write. The 10
    // leaves room for the escaped < and the line end after the long rule.
    EXPECT_LT(pieces.largest, std::size_t(64 * 1024) + long_rule.size() + 10) << "a piece and one write at most";
}

// A name of markup characters where each name of a file shows: a loose map's
// path, an archive's and its member's, a texture's (and the new name that
// the plan makes of it) and the configuration's path. None reaches either
// page as markup; each is there as text.
TEST(HtmlPage, HostileNamesNeverReachThePageAsMarkup)
{
    // Eleven characters, which fit a texture's 16-byte name field with its NUL. There is no slash
    // among them, so the same text can serve as one part of a path and as the name of a file.
    const std::string hostile = "<script>\"&'";
    const std::string escaped = "&lt;script&gt;&quot;&amp;&#39;";
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write(hostile + ".bsp", make_bsp({{hostile, 64, 64}, {"wall1", 16, 16, false, "", 1}}).data);
    // The same texture name at 32x32 instead of 64x64, so that it clashes and the plan has to make
    // a new name out of the hostile one. wall1 clashes too, by its fill.
    dir.write(hostile + ".pak", make_pak({{"maps/" + hostile + ".bsp",
                                           make_bsp({{hostile, 32, 32}, {"wall1", 16, 16, false, "", 2}}).data}})
                                    .data);
    const std::string config = hostile + ".ini";
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "-l --html" : "--html");
        // The second round meets the page and the configuration that the first one wrote, so it
        // needs -f.
        std::vector<std::string> args = {"-f", "-w", config, "--html", "page.html", hostile + ".bsp", hostile + ".pak"};
        if (list)
            args.insert(args.begin(), "-l");
        const ScanRun run = run_scan(args);
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string page = read_text("page.html");
        // A raw name would raise this count above the page's one script element. The searches
        // after it also catch a name that was escaped in part, with its tag, its quotes or its &
        // left as they were.
        EXPECT_EQ(occurrences(page, "<script>"), 1u) << "the page's own script alone";
        EXPECT_EQ(page.find("<script>\""), std::string::npos);
        EXPECT_EQ(page.find("\"&'"), std::string::npos);
        EXPECT_EQ(page.find("&'"), std::string::npos);
        // Both kinds of page show the two paths. The rest depends on the kind: tiles with the size
        // beside the name under -l, and without it headings, enlarged pictures and the commands to
        // run next.
        std::vector<std::string> shown = {"<code>" + escaped + ".bsp</code>",
                                          "<code>" + escaped + ".pak(maps/" + escaped + ".bsp)</code>"};
        if (list) {
            shown.push_back("<figcaption><code>" + escaped + "</code> 64x64");
            shown.push_back("aria-label=\"" + escaped + ", 32x32\"");
        } else {
            shown.push_back("<h3>" + escaped + "</h3>");
            shown.push_back("aria-label=\"" + escaped + ", 64x64, enlarged\"");
            shown.push_back("The renames are written in <code>" + escaped + ".ini</code>");
            shown.push_back("then <code>mipshift -c " + escaped + ".ini</code>");
        }
        for (const std::string& text : shown)
            EXPECT_NE(page.find(text), std::string::npos) << text;
    }
}

TEST(HtmlPage, LiquidsTiledAndAnIncompleteScanNeverClean)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // The two *water1 have one size and fills 1 and 2, so they clash by picture; charset at 64x64
    // clashes with the engine's own by size. One run thus covers the liquid's view and an entry
    // without a picture in a map.
    dir.write("a.bsp", make_bsp({{"*water1", 16, 16, false, "", 1}, {"charset", 64, 64}}).data);
    dir.write("b.bsp", make_bsp({{"*water1", 16, 16, false, "", 2}}).data);
    ScanRun run = run_scan({"--html", "page.html", "a.bsp", "b.bsp"});
    EXPECT_EQ(run.status, 1) << run.err;
    std::string page = read_text("page.html");
    EXPECT_NE(page.find("water: drawn rippling and unlit in the game; shown tiled"), std::string::npos);
    // A liquid of 16x16 is repeated over a box 128 pixels wide, with one box for each of its two
    // variants.
    EXPECT_EQ(occurrences(page, " tiled\" style=\"width:128px;aspect-ratio:16/16\""), 2u) << "each enlarged view";
    EXPECT_NE(page.find("1 map: the engine&#39;s console font"), std::string::npos) << "charset's other size";
    EXPECT_NE(page.find("<div class=\"none\">the engine&#39;s own picture</div>"), std::string::npos);

    // A file that can not be read: the page says the result is incomplete.
    run = run_scan({"-f", "--html", "page.html", "b.bsp", "c.bsp"});
    // c.bsp does not exist yet. A file that can not be read is an error and gives 2, not the 1
    // that stands for findings.
    EXPECT_EQ(run.status, 2);
    page = read_text("page.html");
    EXPECT_NE(page.find("<strong>Incomplete:</strong> 1 error"), std::string::npos);
    // b.bsp by itself has no clash, but while a file is unread the page must not claim that there
    // are none.
    EXPECT_EQ(page.find("No clashing texture names"), std::string::npos);
    // A damaged map is left out, and named: the rest was compared.
    dir.write("c.bsp", std::string("not a map"));
    // Now c.bsp can be read but holds no map, which is a warning and no error. The status is 1
    // although the one map left has nothing to clash with, so a caller who looks at the status
    // alone still learns that something is wrong.
    run = run_scan({"-f", "--html", "page.html", "b.bsp", "c.bsp"});
    EXPECT_EQ(run.status, 1);
    page = read_text("page.html");
    EXPECT_NE(page.find("Left out: 1 damaged map (see mipscan's warnings); the rest was compared."), std::string::npos);
}

TEST(HtmlPage, ThePictureOfAMapIsReadFromItsOwnMember)
{
    // Two members of one name: the first is left out (a version-30 map) or
    // damaged, the second is read. Its picture on the page is its own, read
    // from the second member, and the page never calls it unreadable.
    bytes damaged = make_bsp({{"wall1", 16, 16, false, "", 0x11}}).data;
    // The second make_bsp has the same arguments and so the same layout; it is there to tell where
    // the texture lump starts. The lump opens with its count of textures, and -1 makes the map a
    // damaged one.
    put_le32(damaged, make_bsp({{"wall1", 16, 16, false, "", 0x11}}).texture_lump, -1);
    const std::vector<std::pair<const char*, bytes>> firsts = {
        {"a version-30 map", make_bsp({{"wall1", 16, 16, false, "", 0x11}}, 30).data},
        {"a damaged map", damaged},
    };
    for (const auto& [why, first] : firsts) {
        SCOPED_TRACE(why);
        ScratchDir dir;
        WorkingDirectory here(dir.path());
        // The members share their name, so a picture looked up by name would come from the first
        // one. The fills tell the sources apart: 0x11 for the first member, 0x22 for the second
        // and 0x33 for b.bsp.
        dir.write("a.pak",
                  make_pak({{"maps/x.bsp", first}, {"maps/x.bsp", make_bsp({{"wall1", 16, 16, false, "", 0x22}}).data}})
                      .data);
        dir.write("b.bsp", make_bsp({{"wall1", 16, 16, false, "", 0x33}}).data);
        const ScanRun run = run_scan({"-l", "--html", "list.html", "a.pak", "b.bsp"});
        EXPECT_EQ(run.err.find("can no longer be read"), std::string::npos) << run.err;
        const std::string page = read_text("list.html");
        // No palette is scanned, so a pixel's grey level is its index: the red of a picture's
        // first pixel is the fill that make_bsp was given.
        std::vector<int> levels;
        const std::string rule = "{background-image:url(";
        for (std::size_t at = page.find(rule); at != std::string::npos; at = page.find(rule, at + 1)) {
            // The data URI runs from behind the opening bracket to the next ')', a character that
            // base 64 does not use.
            const std::size_t start = at + rule.size();
            int width = 0;
            int height = 0;
            int channels = 0;
            const std::vector<unsigned char> rgba =
                decoded(page.substr(start, page.find(')', start) - start), width, height, channels);
            ASSERT_FALSE(rgba.empty());
            levels.push_back(rgba[0]);
        }
        // Sorted because the order of the rules on the page is not what is tested; a third picture
        // or one of 0x11 would still fail.
        std::sort(levels.begin(), levels.end());
        EXPECT_EQ(levels, (std::vector<int>{0x22, 0x33})) << "grey level = index: the second member's own picture";
    }
}

TEST(HtmlPage, ATexturesSizeIsItsOwnEvenAt0x0)
{
    // Only the engine's console background, without a gfx/conback.lmp to
    // give its size, has none.
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // 0x0 is a size like another and differs from the 16x16 in b.bsp, so it must be printed as it
    // is. The conback in b.bsp brings the engine's own background into the report; nothing here
    // gives its size, so it prints as "?".
    dir.write("a.bsp", make_bsp({{"wall1", 0, 0}}).data);
    dir.write("b.bsp", make_bsp({{"wall1", 16, 16}, {"conback", 320, 200}}).data);
    const ScanRun run = run_scan({"--html", "p.html", "a.bsp", "b.bsp"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("  0x0    a.bsp\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  ?        the engine's console background\n"), std::string::npos) << run.out;
    const std::string page = read_text("p.html");
    EXPECT_NE(page.find("<strong>0x0</strong></p><div class=\"maps\">1 map: <code>a.bsp</code>"), std::string::npos);
    // If 0x0 were taken for "no size", wall1 would get this note as well and the count would be 2.
    EXPECT_EQ(occurrences(page, "size of the game&#39;s"), 1u) << "the engine's console background alone";
}

// The text report and the page are views of one model: the same counts, the
// same rows, and the plan of -w under the variant of the maps it renames.
TEST(HtmlPage, TheReportAndThePageShowOneModel)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // Each name stands for one class: wall1 differs in size and stops engines, door has one size
    // and other pixels and shows the wrong picture, and skip, in the two loose maps, also has
    // other pixels but is a tool texture. That is why each count below is 1.
    dir.write("a.pak", make_pak({{"maps/m.bsp", make_bsp({{"wall1", 64, 64}, {"door", 16, 16, false, "", 1}}).data},
                                 {"maps/n.bsp", make_bsp({{"wall1", 32, 32}, {"door", 16, 16, false, "", 2}}).data}})
                           .data);
    dir.write("b.bsp", make_bsp({{"wall1", 32, 32}, {"skip", 16, 16, false, "", 3}}).data);
    dir.write("c.bsp", make_bsp({{"skip", 16, 16, false, "", 4}}).data);
    const ScanRun run = run_scan({"-w", "fix.ini", "--html", "page.html", "a.pak", "b.bsp", "c.bsp"});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string page = read_text("page.html");
    EXPECT_NE(run.out.find("(more than one size): 1\n"), std::string::npos) << run.out;
    EXPECT_NE(page.find("Texture names that stop GL engines: 1</h2>"), std::string::npos);
    EXPECT_NE(run.out.find("(one size, other pixels): 1\n"), std::string::npos) << run.out;
    EXPECT_NE(page.find("Texture names shown with the wrong picture: 1</h2>"), std::string::npos);
    EXPECT_NE(run.out.find("Harmless: 1 tool texture with other pictures, never drawn (\"skip\")"), std::string::npos);
    EXPECT_NE(page.find("Harmless: tool textures with other pictures, never drawn: 1</h2>"), std::string::npos);
    // The wall1 of maps/n.bsp and of b.bsp agree in size and fill, so the two maps share one row
    // here and one new name in the plan.
    EXPECT_NE(run.out.find("  32x32  2 maps: a.pak(maps/n.bsp), b.bsp\n"), std::string::npos) << run.out;
    // The plan: m keeps wall1 (first met), n and b take wall2; door is renamed in n.
    const std::string config = read_text("fix.ini");
    EXPECT_NE(config.find("maps/n.bsp  wall1"), std::string::npos) << config;
    EXPECT_NE(config.find("maps/n.bsp  door "), std::string::npos) << config;
    const std::size_t wall = page.find("<h3>wall1</h3>");
    ASSERT_NE(wall, std::string::npos);
    // Cut at the end of the section, so that "keeps the name" can not be found in the entry of
    // door instead.
    const std::string wall_entry = page.substr(wall, page.find("</section>", wall) - wall);
    // wall1 ends in a number, which goes up to wall2; door has none, so its last letter gives way
    // to a 1 and it becomes doo1. Both new names are as long as the old ones.
    EXPECT_NE(wall_entry.find("&rarr; wall2 in 2 maps"), std::string::npos) << wall_entry;
    EXPECT_NE(wall_entry.find("keeps the name"), std::string::npos) << wall_entry;
    const std::size_t door = page.find("<h3>door</h3>");
    ASSERT_NE(door, std::string::npos);
    const std::string door_entry = page.substr(door, page.find("</section>", door) - door);
    EXPECT_NE(door_entry.find("&rarr; doo1 in 1 map"), std::string::npos) << door_entry;
}
