// The scanner's reading side: which files it reads in which order, what it
// reads from them, the clashes it finds, and damaged files left out with a warning.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mapbuilder.h"
#include "mapfiles/formats.h"
#include "mapfiles/pak_walk.h"
#include "run/runstate.h"
#include "scan/clash/clash_finder.h"
#include "scan/model/scan_console.h"
#include "scan/read/file_finder.h"
#include "scan/read/game_lumps.h"
#include "scan/read/map_reader.h"
#include "scan/read/picture_hash.h"
#include "support/console_capture.h"
#include "support/file_call_faults.h"
#include "support/ordinary_user.h"
#include "support/scratch.h"

namespace {

// Everything the scanner reads from `args`, with paths shown relative to
// `dir`; the errors that the search and the reading reported in `errors`.
ScanData scan(const ScratchDir& dir, const std::vector<std::string>& args, int& files, int* errors = nullptr)
{
    WorkingDirectory here(dir.path());
    ScanData data;
    MapReader reader(data, true);
    files = 0;
    int found_errors = 0;
    std::vector<std::string> lumps;
    const std::vector<std::string> found = find_map_files(args, found_errors, lumps);
    for (const std::string& lump : lumps)
        data.lumps.push_back({game_lump_name(lump), lump, -1});
    for (const std::string& file : found)
        files += reader.read_map_file(file) ? 1 : 0;
    read_conback_size(data);
    if (errors)
        *errors = found_errors + reader.errors();
    return data;
}

// "name: size map, map | size map" per clash, one per line.
std::string describe(const std::vector<ScannedMap>& maps, const std::vector<Clash>& clashes)
{
    std::string text;
    for (const Clash& clash : clashes) {
        text += clash.name + ":";
        for (const SizeGroup& group : clash.sizes) {
            text += " " + std::to_string(group.width) + "x" + std::to_string(group.height);
            for (std::size_t i : group.maps)
                text += " " + map_label(maps[i]);
            text += " |";
        }
        text += "\n";
    }
    return text;
}

}  // namespace

TEST(ScanReading, ClashesAcrossTwoArchivesAndALooseMap)
{
    ScratchDir dir;
    const bytes e1m1 = make_bsp({{"wall1", 64, 64}, {"", 0, 0, true}, {"Sky4", 64, 32}, {"floor1"}}).data;
    const bytes e1m2 = make_bsp({{"WALL1", 16, 16}, {"wall1", 32, 32}, {"floor1"}, {"wall1", 32, 32}}).data;
    dir.write("id1/pak0.pak",
              make_pak({{"maps/e1m1.bsp", e1m1}, {"progs/player.mdl", bytes(64, 1)}, {"maps/e1m2.bsp", e1m2}}).data);
    dir.write("mod/pak1.pak", make_pak({{"maps/m1.bsp", make_bsp({{"Sky4", 128, 64}, {"floor1"}}).data},
                                        {"maps/readme.txt", bytes(8, 'x')}})
                                  .data);
    dir.write("mod/maps/Custom.BSP", make_bsp({{"wall1", 64, 64}, {"Sky4", 64, 32}}).data);
    dir.write("mod/notes.txt", std::string("not a map"));

    ConsoleCapture capture;
    int files = 0;
    int errors = -1;
    // The archive named first comes first; the folder brings the rest sorted,
    // without reading that archive a second time.
    const ScanData data = scan(dir, {"mod/pak1.pak", ".", "id1/../id1/pak0.pak"}, files, &errors);
    const std::vector<ScannedMap>& maps = data.maps;
    EXPECT_EQ(files, 3);
    ASSERT_EQ(maps.size(), 4u);
    EXPECT_EQ(map_label(maps[0]), "mod/pak1.pak(maps/m1.bsp)");
    EXPECT_EQ(map_label(maps[1]), "id1/pak0.pak(maps/e1m1.bsp)");
    EXPECT_EQ(map_label(maps[2]), "id1/pak0.pak(maps/e1m2.bsp)");
    EXPECT_EQ(map_label(maps[3]), "mod/maps/Custom.BSP");
    EXPECT_EQ(maps[1].textures.size(), 3u) << "the absent texture is not a texture";

    // Names clash byte for byte only: "WALL1" is a name of its own, and a
    // name that a map holds twice with one size is one use.
    EXPECT_EQ(describe(maps, find_clashes(data)),
              "Sky4: 128x64 mod/pak1.pak(maps/m1.bsp) | 64x32 id1/pak0.pak(maps/e1m1.bsp) mod/maps/Custom.BSP |\n"
              "wall1: 64x64 id1/pak0.pak(maps/e1m1.bsp) mod/maps/Custom.BSP | 32x32 id1/pak0.pak(maps/e1m2.bsp) |\n");
    EXPECT_EQ(capture.err(), "");
    EXPECT_EQ(capture.out(), "");
    EXPECT_EQ(errors, 0);
}

TEST(ScanReading, OtherMapFamiliesAndTheConsoleBackground)
{
    ScratchDir dir;
    // BSP2 and 2PSB maps keep the texture lump of version 29 and are read;
    // another game's map is named in a warning and left out, not an error.
    bytes conback(8 + 64 * 40, 0);
    put_le32(conback, 0, 64);
    put_le32(conback, 4, 40);
    dir.write("id1/pak0.pak", make_pak({{"gfx/CONBACK.lmp", conback},
                                        {"maps/e1m1.bsp", make_bsp({{"wall1", 64, 64}}).data},
                                        {"maps/old.bsp", make_bsp({{"wall1", 64, 64}}, bsp2psb_version).data}})
                                  .data);
    dir.write("id1/maps/big.bsp", make_bsp({{"wall1", 32, 32}}, bsp2_version).data);
    dir.write("id1/maps/hl.bsp", make_bsp({{"wall1", 16, 16}}, 30).data);
    dir.write("id1/maps/q2.bsp", make_bsp({{"wall1", 16, 16}}, int32_t('I' | 'B' << 8 | 'S' << 16 | 'P' << 24)).data);

    ConsoleCapture capture;
    int files = 0;
    int errors = -1;
    const ScanData data = scan(dir, {"id1"}, files, &errors);
    EXPECT_EQ(capture.err(),
              "Warning: id1/maps/hl.bsp: not a Quake map (version 30); left out\n"
              "Warning: id1/maps/q2.bsp: not a Quake map (version \"IBSP\"); left out\n");
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(files, 4);
    EXPECT_EQ(data.maps_left_out, 2);
    ASSERT_EQ(data.maps.size(), 3u);
    EXPECT_TRUE(data.maps[0].editable());
    EXPECT_EQ(data.maps[1].source, MapSource::bsp2);
    EXPECT_EQ(data.maps[2].source, MapSource::bsp2);
    EXPECT_EQ(describe(data.maps, find_clashes(data)),
              "wall1: 64x64 id1/pak0.pak(maps/e1m1.bsp) id1/pak0.pak(maps/old.bsp) | 32x32 id1/maps/big.bsp |\n");
    EXPECT_TRUE(data.conback_known);
    EXPECT_EQ(size_text(data.conback_width, data.conback_height), "64x40");
}

// The folder search: maps in sub-folders, a map reached through a link,
// nothing through a link to a folder (which could lead back up the tree) or a
// dangling link, and a folder that cannot be read reported while the search
// goes on. An ordinary user: root reads any folder.
TEST(ScanReading, FolderSearchFollowsNoFolderLinkAndReportsUnreadableFolders)
{
    ScratchDir dir;
    dir.write("game/x.bsp", std::string("map"));
    dir.write("game/sub/y.pak", std::string("pak"));
    dir.write("game/notes.txt", std::string("no map"));
    dir.write("other/z.bsp", std::string("map"));
    dir.write("game/locked/w.bsp", std::string("map"));
    std::filesystem::create_directory_symlink("..", dir.file("game/up"));
    std::filesystem::create_symlink("../other/z.bsp", dir.file("game/link.bsp"));
    std::filesystem::create_symlink("nowhere.bsp", dir.file("game/dangling.bsp"));
    std::filesystem::create_directory(dir.file("game/maps.pak"));
    ASSERT_TRUE(hand_to_ordinary_user(dir.path()));
    chmod(dir.file("game/locked").c_str(), 0);

    const UserRun run = run_as_ordinary_user([&](std::string& out) {
        WorkingDirectory here(dir.path());
        ConsoleCapture capture;
        int errors = 0;
        for (const std::string& file : find_map_files({"game"}, errors))
            out += file + "\n";
        out += "error stream: " + capture.err();
        return errors;
    });
    EXPECT_EQ(run.status, 1) << "the unreadable folder is one error";
    EXPECT_EQ(run.out,
              "game/sub/y.pak\ngame/link.bsp\ngame/x.bsp\n"
              "error stream: Error: can not read folder \"game/locked\": Permission denied\n");
}

TEST(ScanReading, DamagedFilesAreReportedAndSkipped)
{
    const bytes good_map = make_bsp({{"wall1", 64, 64}}).data;
    const PakArchive good_pak = make_pak({{"maps/a.bsp", make_bsp({{"wall1", 32, 32}}).data}});
    const BspImage map = make_bsp({{"wall1", 32, 32}, {"door"}});

    struct Case {
        const char* why;
        std::string name;  // the damaged file, scanned between two good ones
        bytes content;
        const char* error;
        int maps;  // read in all, the good files' maps included
    };
    bytes no_signature = good_pak.data;
    no_signature[0] = 'J';
    bytes dir_past_end = good_pak.data;
    put_le32(dir_past_end, 4, 1 << 30);
    bytes negative_dirlen = good_pak.data;
    put_le32(negative_dirlen, 8, -64);
    bytes negative_count = map.data;
    put_le32(negative_count, map.texture_lump, -1);
    bytes header_outside = map.data;
    put_le32(header_outside, map.texture_lump + 8, 1 << 20);
    const PakArchive with_bad_members = make_pak({{"maps/v30.bsp", make_bsp({{"wall1"}}, 30).data},
                                                  {"maps/ok.bsp", map.data},
                                                  {"maps/count.bsp", negative_count},
                                                  {"maps/\x01odd.bsp", header_outside}});
    bytes member_past_end = good_pak.data;
    put_le32(member_past_end, good_pak.directory + 56, 1 << 30);
    const Case cases[] = {
        {"an archive without its signature", "b.pak", no_signature,
         "Warning: b.pak: not a pak file; damaged archive left out\n", 2},
        {"an archive shorter than its header",
         "b.pak",
         {'P', 'A', 'C'},
         "Warning: b.pak: couldn't read the pack header; damaged archive left out\n",
         2},
        {"a directory past the end", "b.pak", dir_past_end,
         "Warning: b.pak: couldn't read the pack directory; damaged archive left out\n", 2},
        {"a negative directory length", "b.pak", negative_dirlen,
         "Warning: b.pak: damaged pack directory (length -64); damaged archive left out\n", 2},
        {"a member past the end of the archive", "b.pak", member_past_end,
         "Warning: b.pak(maps/a.bsp): couldn't read the bsp header; damaged map left out\n", 2},
        {"damaged members among good ones", "b.pak", with_bad_members.data,
         "Warning: b.pak(maps/v30.bsp): not a Quake map (version 30); left out\n"
         "Warning: b.pak(maps/count.bsp): damaged texture lump (couldn't read the number of textures); damaged "
         "map left out\n"
         "Warning: b.pak(maps/\\x01odd.bsp): damaged texture directory (couldn't read a texture header); "
         "damaged map left out\n",
         3},
        {"a loose map of ten bytes", "b.bsp", bytes(10, 29),
         "Warning: b.bsp: couldn't read the bsp header; damaged map left out\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        // The folder's archives come before its loose maps: b.pak, c.pak, b.bsp, z.bsp.
        dir.write("z.bsp", good_map);
        dir.write(c.name, c.content);
        dir.write("c.pak", good_pak.data);
        ConsoleCapture capture;
        int files = 0;
        int errors = -1;
        const ScanData data = scan(dir, {"."}, files, &errors);
        const std::vector<ScannedMap>& maps = data.maps;
        EXPECT_EQ(words(capture.err()), words(c.error));
        const std::string said = words(capture.err());
        std::size_t damaged_lines = 0;
        for (std::size_t at = said.find("; damaged "); at != std::string::npos; at = said.find("; damaged ", at + 1))
            ++damaged_lines;
        EXPECT_EQ(data.damaged.size(), damaged_lines) << "each damaged file kept, by name with the reason";
        EXPECT_EQ(int(maps.size()), c.maps);
        std::size_t error_lines = 0;
        for (std::size_t at = capture.err().find("Error: "); at != std::string::npos;
             at = capture.err().find("Error: ", at + 1))
            ++error_lines;
        EXPECT_EQ(errors, 0) << "a damaged file is no error";
        EXPECT_EQ(error_lines, 0U);
        EXPECT_EQ(map_label(maps.back()), "z.bsp") << "the walk goes on after the damaged file";
    }
}

// A read that fails because the system does is an error, never a damaged
// map: each read call of a scan made to fail in turn.
TEST(ScanReading, AFailingReadIsAnErrorNotADamagedMap)
{
    ScratchDir dir;
    dir.write("b.pak", make_pak({{"maps/a.bsp", make_bsp({{"wall1", 32, 32}}).data}}).data);
    dir.write("z.bsp", make_bsp({{"wall1", 64, 64}, {"door"}}).data);
    int reads = 0;
    {
        FileCallFaults faults;
        int files = 0;
        scan(dir, {"."}, files);
        reads = int(faults->calls.size());
    }
    ASSERT_GT(reads, 3);
    for (int call = 1; call <= reads; ++call) {
        SCOPED_TRACE("read call " + std::to_string(call));
        FileCallFaults faults;
        faults->fail_call = call;
        ConsoleCapture capture;
        int files = 0;
        int errors = 0;
        const ScanData data = scan(dir, {"."}, files, &errors);
        EXPECT_TRUE(data.damaged.empty()) << capture.err();
        EXPECT_EQ(errors, 1);
        EXPECT_NE(capture.err().find("Error: "), std::string::npos);
        EXPECT_NE(words(capture.err()).find(words(std::string("(") + std::strerror(EIO) + ")")), std::string::npos)
            << capture.err();
    }
}

TEST(ScanReading, ArgumentsThatNameNoMapFile)
{
    ScratchDir dir;
    dir.write("notes.txt", std::string("text"));
    ASSERT_EQ(mkfifo(dir.file("pipe.bsp").c_str(), 0600), 0);
    ConsoleCapture capture;
    int files = 0;
    int errors = -1;
    EXPECT_TRUE(scan(dir, {"missing.pak", "notes.txt", "pipe.bsp"}, files, &errors).maps.empty());
    EXPECT_EQ(capture.err(),
              "Error: \"missing.pak\": no such file or folder\n"
              "Error: \"notes.txt\": unknown file type (only .bsp and .pak)\n"
              "Error: \"pipe.bsp\": not a regular file\n");
    EXPECT_EQ(errors, 3);
    // In a folder, such files are simply not maps; a folder without any map
    // file is an error, not an empty success.
    EXPECT_TRUE(scan(dir, {"."}, files, &errors).maps.empty());
    EXPECT_EQ(errors, 1);
    EXPECT_NE(capture.err().find("Error: \".\": no .bsp or .pak file in this folder\n"), std::string::npos);
}

TEST(ScanReading, AMemberInsideAnotherIsMarkedAsTheRenamerRefusesIt)
{
    // maps/b.bsp lies inside the bytes of maps/a.bsp: the renamer refuses b
    // ("couldn't read texture headers") when both are listed, so b's names
    // are kept and never planned. a's own headers lie before b and stay editable.
    const PakArchive pak = make_pak_with_member_inside_another();
    ScratchDir dir;
    dir.write("b.pak", pak.data);

    ConsoleCapture capture;
    int files = 0;
    int errors = -1;
    ScanData data = scan(dir, {"b.pak"}, files, &errors);
    EXPECT_EQ(
        words(capture.err()),
        words("Warning: b.pak(maps/b.bsp): its texture headers share bytes with what leads to them, another header "
              "or another member of its archive; mipshift refuses to rename in it\n"));
    EXPECT_EQ(errors, 0);
    ASSERT_EQ(data.maps.size(), 2u);
    EXPECT_TRUE(data.maps[0].editable());
    EXPECT_EQ(data.maps[1].source, MapSource::overlapping);
    EXPECT_EQ(data.maps[1].member_index, 1);
    EXPECT_EQ(describe(data.maps, find_clashes(data)), "wall1: 64x64 b.pak(maps/a.bsp) | 32x32 b.pak(maps/b.bsp) |\n");
}

TEST(ScanReading, TheGamesLumpsInArchivesAndFolders)
{
    bytes conback(8 + 32 * 20, 0);
    put_le32(conback, 0, 32);
    put_le32(conback, 4, 20);
    bytes wide_conback = conback;
    put_le32(wide_conback, 0, 64);
    bytes palette(768, 0x40);
    const bytes map = make_bsp({{"wall1", 64, 64}}).data;
    PakArchive cut_palette = make_pak({{"maps/a.bsp", map}, {"gfx/palette.lmp", palette}});
    put_le32(cut_palette.data, cut_palette.directory + 64 + 56, int32_t(cut_palette.data.size() - 100));
    struct Case {
        const char* why;
        std::vector<std::pair<std::string, bytes>> files;
        std::string warnings;
        bool conback_known;
        bool palette_used;
    };
    const Case cases[] = {
        {"loose lumps under the folder are read",
         {{"id1/maps/a.bsp", map}, {"id1/GFX/conback.lmp", conback}, {"id1/gfx/palette.lmp", palette}},
         "",
         true,
         true},
        {"a palette member that runs past the end of the archive",
         {{"id1/pak0.pak", cut_palette.data}},
         "Warning: id1/pak0.pak(gfx/palette.lmp): runs past the end of its file; not used\n",
         false,
         false},
        {"lumps of the wrong size; an earlier usable one is not overridden by them",
         {{"id1/maps/a.bsp", map},
          {"id1/gfx/conback.lmp", conback},
          {"id1/pak0.pak", make_pak({{"gfx/conback.lmp", wide_conback}, {"gfx/palette.lmp", bytes(700)}}).data}},
         "Warning: id1/pak0.pak(gfx/conback.lmp): a 64x20 picture takes 1288 bytes, this one has 648; not used\n"
         "Warning: id1/pak0.pak(gfx/palette.lmp): a palette is 768 bytes, this one has 700; not used\n",
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        for (const auto& [name, content] : c.files)
            dir.write(name, content);
        ConsoleCapture capture;
        int files = 0;
        const ScanData data = scan(dir, {"id1"}, files);
        WorkingDirectory here(dir.path());
        const Palette found = find_game_palette(data);
        EXPECT_EQ(words(capture.err()), words(c.warnings));
        EXPECT_EQ(data.conback_known, c.conback_known);
        if (c.conback_known) {
            EXPECT_EQ(size_text(data.conback_width, data.conback_height), "32x20");
        }
        EXPECT_EQ(!found.grey, c.palette_used);
        EXPECT_EQ(found.rgb[3 * 0x33], c.palette_used ? 0x40 : 0x33) << "never used in part";
    }
}

// A "\\" is a byte of a name on POSIX: the files found under a folder that
// holds one are opened by the path that was found, not one with a "/" in
// its place.
TEST(ScanReading, AFolderNameWithABackslashIsOpenedAsFound)
{
    bytes conback(8 + 32 * 20, 0);
    put_le32(conback, 0, 32);
    put_le32(conback, 4, 20);
    ScratchDir dir;
    dir.write("my\\game/maps/a.bsp", make_bsp({{"wall1", 64, 64}}).data);
    dir.write("my\\game/x\\y/b.bsp", make_bsp({{"wall1", 32, 32}}).data);
    dir.write("my\\game/gfx/conback.lmp", conback);
    dir.write("my\\game/gfx/palette.lmp", bytes(768, 0x40));
    ConsoleCapture capture;
    int files = 0;
    int errors = -1;
    const ScanData data = scan(dir, {"my\\game"}, files, &errors);
    WorkingDirectory here(dir.path());
    const Palette found = find_game_palette(data);
    EXPECT_EQ(capture.err(), "");
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(files, 2);
    EXPECT_TRUE(data.conback_known);
    EXPECT_FALSE(found.grey);
    EXPECT_EQ(describe(data.maps, find_clashes(data)),
              "wall1: 64x64 my\\\\game/maps/a.bsp | 32x32 my\\\\game/x\\\\y/b.bsp |\n")
        << "shown by the one escape rule: a backslash doubled";
}

TEST(ScanReading, EachTextureKeepsItsOwnPictureWhereverItLies)
{
    // The offsets name the headers in reverse order of their places, so the
    // pictures are hashed in another order than the lump's; one picture lies
    // outside the lump, one is a sky's, one has no pixels.
    BspImage map = make_bsp({{"first", 16, 16, false, "", 0x11},
                             {"second", 8, 8, false, "", 0x22},
                             {"third", 16, 8, false, "", 0x33},
                             {"sky4", 16, 16, false, "", 0x44},
                             {"empty", 0, 0},
                             {"outside", 16, 16, false, "", 0x55}});
    const int64_t offsets = map.texture_lump + 4;
    for (int i = 0; i < 3; ++i)
        put_le32(map.data, offsets + 4 * i, int32_t(map.header_offsets[std::size_t(2 - i)] - map.texture_lump));
    put_le32(map.data, map.header_offsets[5] + 24, 1 << 24);
    ScratchDir dir;
    dir.write("m.bsp", map.data);
    ConsoleCapture capture;
    int files = 0;
    const ScanData data = scan(dir, {"m.bsp"}, files);
    EXPECT_EQ(
        words(capture.err()),
        words("Warning: m.bsp: the picture of \"outside\" (16x16) does not lie inside the texture lump; left out of "
              "the picture comparison\n"));
    ASSERT_EQ(data.maps.size(), 1u);
    const std::vector<uint32_t>& textures = data.maps[0].textures;
    ASSERT_EQ(textures.size(), 6u);
    struct Want {
        const char* name;
        uint32_t width;
        uint32_t height;
        PictureState state;
        unsigned char fill;
    };
    const Want wants[] = {
        {"third", 16, 8, PictureState::read, 0x33},  {"second", 8, 8, PictureState::read, 0x22},
        {"first", 16, 16, PictureState::read, 0x11}, {"sky4", 16, 16, PictureState::not_read, 0},
        {"empty", 0, 0, PictureState::read, 0},      {"outside", 16, 16, PictureState::damaged, 0},
    };
    for (std::size_t i = 0; i < textures.size(); ++i) {
        SCOPED_TRACE(i);
        const TextureKind& kind = data.catalog.kind(textures[i]);
        EXPECT_EQ(data.catalog.name_of(textures[i]), wants[i].name);
        EXPECT_EQ(kind.width, wants[i].width);
        EXPECT_EQ(kind.height, wants[i].height);
        EXPECT_EQ(kind.state, wants[i].state);
        if (kind.state == PictureState::read) {
            const std::size_t size = std::size_t(kind.width) * kind.height;
            const std::vector<unsigned char> pixels(size + 1, wants[i].fill);
            EXPECT_EQ(kind.picture, picture_hash(pixels.data(), size));
        }
    }
}

TEST(ScanReading, AHeaderOrAPictureThatManyTexturesNameIsReadOnce)
{
    // One 256x256 texture, then 2,000 offsets and three more headers of its
    // name. As made, the offsets are absent and the headers have pictures of
    // their own; a hostile lump points the offsets at the first header, or
    // the headers' pictures at the first picture. A lump that fits the room
    // for one is read whole: two reads a map (its header, its lump). One that
    // does not is read in parts, each header and each picture once however
    // many textures name it: those reads grow with the distinct headers and
    // pictures, not with the offsets.
    constexpr int named = 2000;
    std::vector<TextureDef> defs = {{"wall1", 256, 256, false, "", 0x21}};
    for (int i = 0; i < 3; ++i)
        defs.push_back({"wall1", 256, 256, false, "", 0x21});
    for (int i = 0; i < named; ++i)
        defs.push_back({"", 16, 16, true});
    const BspImage made = make_bsp(defs);
    const int64_t offsets = made.texture_lump + 4;
    const int32_t first = int32_t(made.header_offsets[0] - made.texture_lump);
    // The last header's picture, which lies after every header (a picture's
    // offset counts forward from its header).
    const int64_t picture = made.header_offsets[3] + get_le32(made.data, made.header_offsets[3] + 24);

    struct Case {
        const char* why;
        bool offsets_named;    // the 2,000 offsets name the first header
        bool pictures_shared;  // the headers' pictures are the last one's
        std::size_t textures;
    };
    const Case cases[] = {
        {"as made", false, false, 4},
        {"the offsets at one header", true, false, 4 + named},
        {"the headers on one picture", false, true, 4},
    };
    for (const int32_t whole_lump : {LumpBuffer::default_limit, 0}) {
        std::size_t reads_as_made = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.why) + (whole_lump > 0 ? ", lump whole" : ", lump in parts"));
            BspImage map = made;
            for (int i = 0; i < named && c.offsets_named; ++i)
                put_le32(map.data, offsets + 4 * (4 + i), first);
            for (std::size_t h = 0; h < 3 && c.pictures_shared; ++h)
                put_le32(map.data, map.header_offsets[h] + 24, int32_t(picture - map.header_offsets[h]));
            ScratchDir dir;
            const std::string path = dir.write("m.bsp", map.data);
            ScanData data;
            FileCallFaults faults;
            MapReader reader(data, true, whole_lump);
            ASSERT_TRUE(reader.read_map_file(path));
            const std::size_t reads = std::size_t(std::count(faults->calls.begin(), faults->calls.end(), "read"));
            ASSERT_EQ(data.maps.size(), 1u);
            const std::vector<uint32_t>& textures = data.maps[0].textures;
            ASSERT_EQ(textures.size(), c.textures);
            for (const uint32_t kind : textures)
                EXPECT_EQ(kind, textures[0]) << "one name, size and picture";
            const TextureKind& kind = data.catalog.kind(textures[0]);
            ASSERT_EQ(kind.state, PictureState::read);
            const std::vector<unsigned char> pixels(256 * 256, 0x21);
            EXPECT_EQ(kind.picture, picture_hash(pixels.data(), pixels.size()));
            if (whole_lump > 0) {
                EXPECT_EQ(reads, 2u);
            } else if (!c.offsets_named && !c.pictures_shared) {
                reads_as_made = reads;
            } else if (c.offsets_named) {
                EXPECT_EQ(reads, reads_as_made) << "no read per offset";
            } else {
                // Four pictures of 64 KiB, a read each, as made; one here.
                EXPECT_EQ(reads + 3, reads_as_made) << "the shared picture read again";
            }
        }
    }
}
