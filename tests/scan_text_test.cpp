// What a player reads: mipscan's lines fit an 80-column console, broken at
// word boundaries by the one wrapping rule, and long lists are cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mapbuilder.h"
#include "scan/model/scan_console.h"
#include "support/scan_run.h"
#include "support/scratch.h"

namespace {

// Characters of the widest line of `text` (a UTF-8 sequence is one).
std::size_t widest(const std::string& text)
{
    std::size_t widest = 0;
    std::size_t columns = 0;
    for (const char c : text) {
        if (c == '\n') {
            columns = 0;
            continue;
        }
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            widest = std::max(widest, ++columns);
    }
    return widest;
}

std::string without_blanks(std::string text)
{
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }), text.end());
    return text;
}

}  // namespace

TEST(ScanText, WrapsAtSpacesKeepsQuotedNamesAndIndentsWhatGoesOn)
{
    struct Case {
        const char* why;
        std::string text;
        std::size_t width;
        std::string wrapped;
    };
    const Case cases[] = {
        {"a line that fits stays as it is, spaces too", "a  b   \n\nc\n", 10, "a  b   \n\nc\n"},
        {"a text without a last line end keeps none", "one two three", 7, "one two\n  three"},
        {"broken at the last space that fits; later lines indented by two",
         "Note: the fix renames textures inside it.\n", 17, "Note: the fix\n  renames\n  textures inside\n  it.\n"},
        {"an indented line goes on two further in, its rows stay apart", "  64x64  3 maps: aa, bb, cc\n  32x32  dd\n",
         18, "  64x64  3 maps:\n    aa, bb, cc\n  32x32  dd\n"},
        {"a run of spaces where it breaks is left out", "left     right\n", 8, "left\n  right\n"},
        {"a quoted path is kept whole, breaking before it", "Error: \"my maps/a b.bsp\": gone\n", 20,
         "Error:\n  \"my maps/a b.bsp\":\n  gone\n"},
        {"quotes that do not pair up are no quotes", "a \"b c d\n", 5, "a \"b\n  c d\n"},
        {"a word wider than the line stands alone, whole", "in averyveryverylongword out\n", 8,
         "in\n  averyveryverylongword\n  out\n"},
        {"a number stays with the word after it, and an \"and\" before it", "a, bb, cc and 72 more\n", 14,
         "a, bb, cc\n  and 72 more\n"},
        {"characters, not bytes: UTF-8 names count once", "\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9\n", 6,
         "\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9\n"},
        {"a deep indent is not followed past half the width", "          aaa bbb ccc\n", 14,
         "          aaa\n       bbb ccc\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrapped_text(c.text, c.width), c.wrapped) << c.why;
        // Nothing is lost or added but blanks and line ends.
        EXPECT_EQ(without_blanks(wrapped_text(c.text, c.width)), without_blanks(c.text)) << c.why;
    }
}

TEST(ScanText, EveryLineOfAReportFitsEightyColumnsAndListsAreCut)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // Eight folders of long names; in each of six names the first four
    // folders hold one picture and the last four another: more than five
    // wrong-picture names, so the report groups them by those folders. Each
    // archive holds a map whose "wall1" is of another size than a.bsp's,
    // named after it, so the fix renames inside every archive. And a
    // name that is not there: the totals say the result is incomplete.
    std::vector<std::string> args = {"-q", "a.bsp"};
    dir.write("a.bsp", make_bsp({{"wall1", 64, 64}}).data);
    for (int f = 0; f < 8; ++f) {
        const std::string folder = "a_folder_with_a_rather_long_name_" + std::to_string(f);
        std::vector<TextureDef> textures;
        for (int n = 0; n < 6; ++n)
            textures.push_back(
                {"pic" + std::to_string(n), 16, 16, false, "", static_cast<unsigned char>(f < 4 ? 0x11 : 0x12)});
        dir.write(folder + "/m.bsp", make_bsp(textures).data);
        dir.write(folder + "/game.pak", make_pak({{"maps/p.bsp", make_bsp({{"wall1", 32, 32}}).data}}).data);
        args.push_back(folder);
    }
    args.emplace_back("no such folder of a rather long name, which the totals must count");

    const ScanRun run = run_scan(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_LE(widest(run.out), 79u) << run.out;
    EXPECT_LE(widest(run.err), 79u) << run.err;
    // Four folders of a side: three named; the sentence on archives as one
    // paragraph, wrapped at words.
    EXPECT_NE(run.out.find("  a_folder_with_a_rather_long_name_0 + a_folder_with_a_rather_long_name_1 +\n"
                           "    a_folder_with_a_rather_long_name_2 and 1 more |\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("    a_folder_with_a_rather_long_name_6 and 1 more: 6 names: \"pic0\", \"pic1\",\n"
                           "    \"pic2\", \"pic3\", \"pic4\" and 1 more\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  a_folder_with_a_rather_long_name_2/game.pak and 5 more. Other players keep\n"
                           "  their own copies of an archive and servers may check its contents, so name\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Incomplete: 1 error (see above); what could not be read was not compared. Fix\n"
                           "  it and scan again\n"),
              std::string::npos)
        << run.out;
}

TEST(ScanText, AJsonDocumentIsNeverWrapped)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // A quote in the name: the text's quotes do not pair up, so a line of
    // text would be broken at the blank inside the JSON string.
    const std::string name = std::string(60, 'a') + "\" " + std::string(60, 'b');
    dir.write(name + "1.bsp", make_bsp({{"wall1", 64, 64}}).data);
    dir.write(name + "2.bsp", make_bsp({{"wall1", 32, 32}}).data);
    const ScanRun run = run_scan({"--json", "-", name + "1.bsp", name + "2.bsp"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find(std::string(60, 'a') + "\\\" " + std::string(60, 'b') + "2.bsp"), std::string::npos)
        << run.out;
}

// Started with nothing to scan in a folder without maps (a double click
// outside the game folder): the error says where to start it. Not when the
// player named the folder.
TEST(ScanText, NothingToScanSaysWhereToStart)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write("notes.txt", std::string("no maps here\n"));
    const ScanRun bare = run_scan({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(words(bare.err).find("Error: \".\": no .bsp or .pak file in this folder Given nothing to scan, mipscan "
                                   "scans the folder it is started in. Start it in the game folder (the one that "
                                   "holds id1), or name the folders to scan: mipscan id1 mymod"),
              std::string::npos)
        << bare.err;
    EXPECT_LE(widest(bare.err), 79u) << bare.err;
    const ScanRun named = run_scan({"."});
    EXPECT_EQ(named.status, 2);
    EXPECT_EQ(named.err, "Error: \".\": no .bsp or .pak file in this folder\n");
}
