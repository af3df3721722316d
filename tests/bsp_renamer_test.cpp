/*
 * Builds small BSP images in memory, runs process_bspfile on them in-process and compares console
 * texts, error level, rename marks and file bytes with expected values. An image from make_bsp
 * becomes a Placed through as_single or as_member; a test may patch that copy before run_renamer
 * writes it to disk, runs the renamer and returns an Outcome. The renames travel beside it in a
 * RenameMap, whose found and changed marks are read after the run. The mode and error flags are
 * globals, so run_renamer sets them before each call. Positions in a Placed are absolute in the
 * file, while the fields inside an image are relative to the image or to its texture lump.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "file_promise.h"
#include "mapbuilder.h"
#include "mapfiles/binfile.h"
#include "mapfiles/bsp_renamer.h"
#include "run/runstate.h"
#include "support/console_capture.h"
#include "support/scratch.h"

using namespace std::string_literals;

namespace {

// One configuration line as the reader stores it. The width of the written
// name is the length of the configuration's second column, which is the
// longer of the two names in either direction.
struct Rename {
    const char* oldname;
    const char* newname;
};

// A map record with its renames, released at the end of the test.
class RenameMap {
public:
    // Builds the linked list in the order of `renames`, which matters because chains such as a ->
    // b -> c depend on it and the flags are compared by position.
    explicit RenameMap(const std::vector<Rename>& renames)
    {
        // Points at the link to fill next, first the list head and then the `next` of the last
        // entry, so the first entry needs no special case. The end of the list relies on a new
        // texentry having a null `next`, since nothing here sets it.
        texentry** tail = &map_.textures;
        for (const Rename& r : renames) {
            texentry* entry = new texentry;
            // The copies have no bound of their own, so the names in the test tables must fit the
            // record's name arrays with their NUL.
            std::strcpy(entry->oldname, r.oldname);
            std::strcpy(entry->newname, r.newname);
            // For "metal1_2" -> "met12" this is max(8, 5) = 8, and the swapped pair used for undo
            // gives 8 as well.
            entry->orgnamelength = static_cast<int>(std::max(std::strlen(r.oldname), std::strlen(r.newname)));
            *tail = entry;
            tail = &entry->next;
        }
    }
    ~RenameMap()
    {
        // Unlinks the head before deleting it, so the loop never reads a freed entry; an empty
        // list ends it at once.
        while (texentry* entry = map_.textures) {
            map_.textures = entry->next;
            delete entry;
        }
    }
    // The destructor deletes the entries, so a copy sharing the same list would delete them a
    // second time.
    RenameMap(const RenameMap&) = delete;
    RenameMap& operator=(const RenameMap&) = delete;

    // The record stays owned by this object, which must therefore outlive the renamer run and the
    // reading of the flags.
    mapentry* get() { return &map_; }
    std::vector<int> found() const { return flags(&texentry::found); }
    std::vector<int> changed() const { return flags(&texentry::changed); }

private:
    // The member pointer picks which mark to collect, so found() and changed() share one walk. The
    // result holds one value per rename, in list order.
    std::vector<int> flags(int texentry::*flag) const
    {
        std::vector<int> values;
        for (const texentry* entry = map_.textures; entry; entry = entry->next)
            values.push_back(entry->*flag);
        return values;
    }
    mapentry map_;
};

// A BSP image placed in a file: alone, or as the middle member of an archive
// whose other members hold the same texture names, so a stray write into
// them would show in the file's bytes.
struct Placed {
    bytes file;
    // Offset and length are what process_bspfile is given. A single file passes 0 and 0; an
    // archive member passes its real range, and a zero length at a nonzero offset is expected to
    // fail.
    int32_t bspofs = 0;
    int32_t bsplen = 0;
    int64_t lump = 0;              // absolute position of the texture lump
    std::vector<int64_t> headers;  // absolute position of each present texture header
    int64_t neighbour_header = 0;  // a texture header of the next member (archive only)
};

// These repeat names that the cases rename, such as "wall1" and "alpha", so a renamer that strayed
// into a neighbour would find something to match there.
const std::vector<TextureDef> neighbour_textures = {{"wall1"}, {"metal1_2"}, {"alpha"}, {"a"}, {"sky1"}};

// The image starts at byte 0 of the file, so its own offsets already are absolute and need no
// shift.
Placed as_single(const BspImage& image)
{
    return {image.data, 0, 0, image.texture_lump, image.header_offsets, 0};
}

// Puts the image between two neighbours and shifts its positions by the member's start. With the
// member at 1000 and a texture header at image offset 300, the stored position is 1300.
Placed as_member(const BspImage& image)
{
    const BspImage before = make_bsp(neighbour_textures);
    const BspImage after = make_bsp(neighbour_textures);
    const PakArchive pak =
        make_pak({{"maps/start.bsp", before.data}, {"maps/e1m1.bsp", image.data}, {"maps/e1m2.bsp", after.data}});
    // Index 1 is the middle member, matching the order of the list given to make_pak.
    const int64_t base = pak.member_offsets[1];
    Placed placed{pak.data,
                  static_cast<int32_t>(base),
                  static_cast<int32_t>(image.data.size()),
                  base + image.texture_lump,
                  {},
                  pak.member_offsets[2] + after.header_offsets[0]};
    for (int64_t ofs : image.header_offsets)
        placed.headers.push_back(base + ofs);
    return placed;
}

// Tests fill this by position, as in {redirected, c.test_mode}, so the order of the first fields
// must stay as it is.
struct Options {
    int redirected = 1;
    int test_mode = 0;
    int earlier_error = 0;   // flag_error left by an earlier member of the archive
    bool read_only = false;  // a stream on which every write fails
};

struct Outcome {
    std::string out;
    std::string err;
    int error = 0;
    bytes after;
};

// Writes the file, runs the renamer on it in-process and collects the console
// texts, the error level and the file's bytes afterwards.
Outcome run_renamer(const Placed& placed, mapentry* map, const Options& options = {})
{
    // A new folder for each run keeps one run's edits out of the next.
    ScratchDir dir;
    const std::string path = dir.write("target", placed.file);
    Outcome outcome;
    {
        // The inner block ends before the file is read back, so `target` is released first and
        // `after` is not read while the renamer's stream is still held.
        ConsoleCapture console(options.redirected);
        flag_test = options.test_mode;
        flag_error = options.earlier_error;
        std::FILE* data = nullptr;
        unique_file target;
        if (options.read_only) {
            // Opened for reading, the stream can still seek and read, so the renamer gets as far
            // as its first write before anything fails.
            data = std::fopen(path.c_str(), "rb");
            // Without a buffer no written bytes can wait for a later flush, so the failure shows
            // at the write itself.
            std::setvbuf(data, nullptr, _IONBF, 0);
        } else {
            OpenStatus status;
            target = open_target(path.c_str(), status);
            data = target.get();
        }
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and the call below is guarded by its own test.
        EXPECT_NE(data, nullptr);
        if (data)
            process_bspfile(data, placed.bspofs, placed.bsplen, map);
        // In the other branch the stream belongs to `target`, and closing it here as well would
        // close it twice.
        if (options.read_only && data)
            std::fclose(data);
        outcome.out = console.out();
        outcome.err = console.err();
        outcome.error = flag_error;
    }
    outcome.after = read_bytes(path);
    return outcome;
}

// Returns the raw 16 bytes at the start of a texture header, including what stands behind the
// name's NUL, so leftovers there are compared too.
std::string name_field(const bytes& file, int64_t header)
{
    return std::string(file.begin() + header, file.begin() + header + 16);
}

// A 16-byte name field: the text, then NUL bytes.
std::string field(std::string text)
{
    // Text that already holds NUL bytes must come in as a std::string literal (suffix s); a plain
    // literal would end at its first NUL.
    text.resize(16, '\0');
    return text;
}

// Pairs a label for the trace with the function that places the image, so a case runs unchanged in
// both surroundings.
struct Placement {
    const char* name;
    Placed (*place)(const BspImage&);
};
const Placement placements[] = {{"single file", as_single}, {"archive member", as_member}};

}  // namespace

// Checks both the reported text and the exact bytes of successful renames, refused ones and names
// that do not match.
TEST(BspRenamer, RenamesListedTexturesInPlace)
{
    struct Renamed {
        // Absent slots do not count here: in the case with slots absent, wall1, absent, metal1_2,
        // the last one is header 1 although it is slot 3.
        int header;         // index among the present headers
        std::string field;  // its 16 bytes afterwards
    };
    struct Case {
        const char* why;
        std::vector<TextureDef> textures;
        std::vector<Rename> renames;
        int test_mode;
        // The complete standard output; the expected error stream is derived from it below.
        const char* out;
        std::vector<Renamed> renamed;
        // One value per rename, in the order of `renames`: `found` tells that the old name was
        // met, `changed` that a new name was written.
        std::vector<int> found;
        std::vector<int> changed;
    };
    // In the first case "metal1_2" fills bytes 0 to 7, its NUL is byte 8 and XYZ stands in 9 to
    // 11. Writing "met12" with a width of 8 clears bytes 5 to 7 and leaves XYZ alone, hence five
    // letters, four NULs and XYZ. The second case goes the other way: the eight letters fit
    // exactly before the NUL still at byte 8. Renames are applied in order to the names as they
    // stand by then, so "beta" is found once "alpha" has become "beta", and "c" is taken once "a"
    // has become "c".
    const Case cases[] = {
        {"a shorter name keeps the bytes after the old name's NUL",
         {{"wall1"}, {"metal1_2", 16, 16, false, "XYZ"}, {"sky1"}},
         {{"metal1_2", "met12"}},
         0,
         "(3 textures)\n- Renaming \"metal1_2\" to \"met12\"\n",
         {{1, field("met12\0\0\0\0XYZ"s)}},
         {1},
         {1}},
        {"undo writes the longer name back up to its own NUL",
         {{"met12", 16, 16, false, "\0\0\0XYZ"s}},
         {{"met12", "metal1_2"}},
         0,
         "(1 textures)\n- Renaming \"met12\" to \"metal1_2\"\n",
         {{0, field("metal1_2\0XYZ"s)}},
         {1},
         {1}},
        {"names match in any case and print as stored",
         {{"sky1"}, {"WALL1"}},
         {{"wall1", "w2"}},
         0,
         "(2 textures)\n- Renaming \"WALL1\" to \"w2\"\n",
         {{1, field("w2")}},
         {1},
         {1}},
        {"a -> b -> c renames the same slot twice",
         {{"wall1"}, {"alpha"}},
         {{"alpha", "beta"}, {"beta", "gam"}},
         0,
         "(2 textures)\n- Renaming \"alpha\" to \"beta\"\n- Renaming \"beta\" to \"gam\"\n",
         {{1, field("gam")}},
         {1, 1},
         {1, 1}},
        {"a name that is taken is not renamed",
         {{"wall1"}, {"wall2"}},
         {{"wall1", "wall2"}},
         0,
         "(2 textures)\n- Warning: Can *not* rename \"wall1\" as new texture name \"wall2\" already exists\n",
         {},
         {1},
         {0}},
        {"a case-only rename meets its own slot",
         {{"wall1"}},
         {{"wall1", "WALL1"}},
         0,
         "(1 textures)\n- Warning: Can *not* rename \"wall1\" as new texture name \"wall1\" already exists\n",
         {},
         {1},
         {0}},
        {"a later rename sees the name an earlier one wrote",
         {{"a"}, {"b"}},
         {{"a", "c"}, {"b", "c"}},
         0,
         "(2 textures)\n- Renaming \"a\" to \"c\"\n"
         "- Warning: Can *not* rename \"b\" as new texture name \"c\" already exists\n",
         {{0, field("c")}},
         {1, 1},
         {1, 0}},
        {"absent slots are skipped and not counted",
         {{"", 16, 16, true}, {"wall1"}, {"", 16, 16, true}, {"metal1_2"}},
         {{"metal1_2", "met12"}},
         0,
         "(2 textures)\n- Renaming \"metal1_2\" to \"met12\"\n",
         {{1, field("met12")}},
         {1},
         {1}},
        {"a name that is not there", {{"wall1"}}, {{"nothere", "x"}}, 0, "(1 textures)\n", {}, {0}, {0}},
        {"a lump without textures", {}, {{"wall1", "w1"}}, 0, "(0 textures)\n", {}, {0}, {0}},
        {"a name field without NUL matches no shorter name",
         {{"abcdefghijklmnop"}, {"wall1xxxxxxxxxxx"}, {"wall1"}},
         {{"abcdefghijklmno", "x"}, {"wall1", "w1"}},
         0,
         "(3 textures)\n- Renaming \"wall1\" to \"w1\"\n",
         {{2, field("w1")}},
         {0, 1},
         {0, 1}},
        {"test mode reports the chain and writes nothing",
         {{"wall1"}, {"alpha"}},
         {{"alpha", "beta"}, {"beta", "gam"}},
         1,
         "(2 textures)\n- Renaming \"alpha\" to \"beta\"\n- Renaming \"beta\" to \"gam\"\n",
         {},
         {1, 1},
         {0, 0}},
    };
    for (const Case& c : cases) {
        const BspImage image = make_bsp(c.textures);
        for (const Placement& where : placements) {
            // Each case runs four times: both placements, each with and without redirected output.
            for (int redirected : {1, 0}) {
                SCOPED_TRACE(std::string(c.why) + ", " + where.name + ", outredirect " + std::to_string(redirected));
                const Placed placed = where.place(image);
                // The renamer marks the entries it handles, so every run needs a new record; marks
                // left by the previous run would blur the comparison.
                RenameMap map(c.renames);
                const Outcome run = run_renamer(placed, map.get(), {redirected, c.test_mode});

                // The count line is output only; every other line here is echoed.
                const std::string out = c.out;
                EXPECT_EQ(run.out, out);
                // With redirection the error stream repeats what follows the count line. For "(1
                // textures)\n" the line feed is at index 12, so substr(13) starts at the very end
                // and gives an empty string, as a run without messages should.
                EXPECT_EQ(run.err, redirected ? out.substr(out.find('\n') + 1) : "");
                EXPECT_EQ(run.error, 0);
                // The map counts as found because its image was reached, even where no texture
                // name matched.
                EXPECT_EQ(map.get()->found, 1);
                EXPECT_EQ(map.found(), c.found);
                // A refused rename and one in test mode are found but not changed, which is what
                // sets the two lists apart.
                EXPECT_EQ(map.changed(), c.changed);

                // Collects the headers that were meant to change. For refused renames and test
                // mode the list stays empty, so the comparison below is made with no header named
                // as renamed.
                std::vector<int64_t> renamed;
                for (const Renamed& r : c.renamed) {
                    renamed.push_back(placed.headers[r.header]);
                    EXPECT_EQ(name_field(run.after, placed.headers[r.header]), r.field);
                }
                EXPECT_EQ(file_promise::first_violation(placed.file, run.after, renamed), "");
            }
        }
    }
}

// Renames and then swaps the names back, starting the second run from the bytes the first one
// left.
TEST(BspRenamer, RenameThenUndoRestoresEveryByte)
{
    // The junk behind the NUL must survive both directions, and the absent slot must neither shift
    // the headers nor enter the count, which is 2 for three slots.
    const BspImage image = make_bsp({{"wall1"}, {"metal1_2", 16, 16, false, "\x7f\x01junk"}, {"", 16, 16, true}});
    for (const Placement& where : placements) {
        SCOPED_TRACE(where.name);
        Placed placed = where.place(image);
        RenameMap forward({Rename{"metal1_2", "met12"}});
        const Outcome renamed = run_renamer(placed, forward.get());
        ASSERT_EQ(forward.changed(), std::vector<int>{1});
        // Guards against an empty success: if the first run had changed nothing, the final
        // comparison with the original bytes would prove nothing.
        ASSERT_NE(renamed.after, placed.file);

        // A rename keeps every position in the file, so the offsets of the first placement still
        // hold and just the bytes are exchanged.
        Placed edited = placed;
        edited.file = renamed.after;
        // The width is again 8, so "metal1_2" refills the bytes that "met12" had cleared, and the
        // NUL behind them ends the name as before.
        RenameMap backward({Rename{"met12", "metal1_2"}});
        const Outcome restored = run_renamer(edited, backward.get());
        EXPECT_EQ(restored.out, "(2 textures)\n- Renaming \"met12\" to \"metal1_2\"\n");
        EXPECT_EQ(backward.changed(), std::vector<int>{1});
        EXPECT_EQ(restored.after, placed.file);
    }
}

namespace {

// The two streams word one failure differently: standard output first ends the open line and adds
// "- ", the error stream carries the bare message.
struct ErrorPair {
    const char* out;
    const char* err;
};
// These pairs follow the order of the renamer's steps: header, version, texture count, offsets,
// texture headers. The pair a case expects therefore tells how far the run got.
const ErrorPair bsp_header = {"\n- Error: couldn't read bsp header\n", "Error: couldn't read bsp header\n"};
const ErrorPair error_bsp_version = {"\n- Error: unknown BSP version\n", "Error: unknown BSP version\n"};
const ErrorPair texture_count = {"\n- Error: couldn't read number of textures\n",
                                 "Error: couldn't read number of textures\n"};
const ErrorPair texture_offsets = {"\n- Error: couldn't read texture offsets\n",
                                   "Error: couldn't read texture offsets\n"};
const ErrorPair texture_headers = {"\n- Error: couldn't read texture headers\n",
                                   "Error: couldn't read texture headers\n"};

// Field patches on a placed image, at positions relative to the image start.
void patch_image(Placed& p, int64_t ofs, int32_t value)
{
    // Adding bspofs lets one patch serve a single file and an archive member alike. A case that
    // also changes bspofs must patch first.
    put_le32(p.file, p.bspofs + ofs, value);
}
// The header is a 4-byte version followed by 8-byte entries of offset and length. The texture lump
// is entry 2, so its offset is at 4 + 16 = 20 and its length at 24.
void set_lump(Placed& p, int32_t fileofs, int32_t filelen)
{
    patch_image(p, 4 + 8 * 2, fileofs);
    patch_image(p, 8 + 8 * 2, filelen);
}
// Gives the lump's offset within the image, the form set_lump expects, so a case can alter the
// length and keep the place.
int32_t lump_ofs(const Placed& p)
{
    return static_cast<int32_t>(p.lump - p.bspofs);
}
// Reads the length from the image header itself, so it reflects an earlier set_lump.
int32_t lump_len(const Placed& p)
{
    return get_le32(p.file, p.bspofs + 8 + 8 * 2);
}
// The count is the first 4 bytes of the lump; the offsets follow directly.
void set_count(Placed& p, int32_t count)
{
    put_le32(p.file, p.lump, count);
}
// Entry i stands at 4 + 4 * i in the lump, so the third one (i = 2) is at byte 12. Its value is
// relative to the start of the lump, not of the image.
void set_dataofs(Placed& p, int i, int32_t dataofs)
{
    put_le32(p.file, p.lump + 4 + 4 * i, dataofs);
}
// `i` counts present headers while set_dataofs counts slots; the two agree for an image without
// absent textures, such as the one used below.
int32_t header_ofs(const Placed& p, int i)
{
    return static_cast<int32_t>(p.headers[i] - p.lump);
}

}  // namespace

// Whatever a damaged image holds, the renamer reports the step that failed
// and writes nothing, also when the renames would match.
TEST(BspRenamer, DamagedImagesWriteNothing)
{
    enum Where { single, member };
    struct Case {
        const char* why;
        Where where;
        // Edits a private copy: the bytes of the file, or the offset and length handed to the
        // renamer.
        std::function<void(Placed&)> damage;
        ErrorPair error;
        // 0 while the image header itself is refused, 1 once it was accepted and the textures were
        // looked for.
        int map_found;
    };
    // Many cases sit just past a limit. A lump of 400 bytes holds its count and 99 offsets, so a
    // count of 400 / 4 = 100 is one too many; 12 bytes hold two offsets where three textures need
    // 16. A texture header takes 40 bytes, so an offset of the length minus 39 leaves it one byte
    // short. An offset of -1 marks an absent texture, and the case with -2 shows that other
    // negative values are not taken for that.
    const Case cases[] = {
        {"empty file", single, [](Placed& p) { p.file.clear(); }, bsp_header, 0},
        {"file ends inside the header", single, [](Placed& p) { p.file.resize(100); }, bsp_header, 0},
        {"version 30", single, [](Placed& p) { patch_image(p, 0, 30); }, error_bsp_version, 0},
        {"version 30 in a member", member, [](Placed& p) { patch_image(p, 0, 30); }, error_bsp_version, 0},
        {"member before the file start", member, [](Placed& p) { p.bspofs = -4; }, bsp_header, 0},
        {"member past the file end", member, [](Placed& p) { p.bspofs = static_cast<int32_t>(p.file.size()); },
         bsp_header, 0},

        {"lump past the file end", single, [](Placed& p) { set_lump(p, static_cast<int32_t>(p.file.size()) + 8, 64); },
         texture_count, 1},
        {"lump at a negative offset", single, [](Placed& p) { set_lump(p, -8, 64); }, texture_count, 1},
        {"lump of negative length", single, [](Placed& p) { set_lump(p, lump_ofs(p), -1); }, texture_count, 1},
        {"lump longer than the file", single, [](Placed& p) { set_lump(p, lump_ofs(p), lump_len(p) + 1); },
         texture_count, 1},
        {"file ends inside the lump", single, [](Placed& p) { p.file.resize(static_cast<size_t>(p.headers[1])); },
         texture_count, 1},
        {"lump too short for its offsets", single, [](Placed& p) { set_lump(p, lump_ofs(p), 12); }, texture_count, 1},
        {"negative count", single, [](Placed& p) { set_count(p, -1); }, texture_count, 1},
        {"largest count", single, [](Placed& p) { set_count(p, INT32_MAX); }, texture_count, 1},
        {"count whose offset block wraps to 4 bytes in 32 bits", single, [](Placed& p) { set_count(p, 0x3FFFFFFF); },
         texture_count, 1},
        {"count one past what the lump holds", single, [](Placed& p) { set_count(p, lump_len(p) / 4); }, texture_count,
         1},
        {"lump running into the next member", member, [](Placed& p) { set_lump(p, lump_ofs(p), lump_len(p) + 64); },
         texture_count, 1},
        {"lump reaching back to the archive header", member, [](Placed& p) { set_lump(p, -p.bspofs, lump_len(p)); },
         texture_count, 1},
        {"member of negative length", member, [](Placed& p) { p.bsplen = -1; }, texture_count, 1},
        {"member shorter than its own header", member, [](Placed& p) { p.bsplen = 100; }, texture_count, 1},
        {"member of length 0 is no whole file", member, [](Placed& p) { p.bsplen = 0; }, texture_count, 1},

        {"member claims more than the file holds", member,
         [](Placed& p) {
             // The largest length for which offset plus length still fits in 32 bits, so the
             // claimed range covers the lump and just the real end of the file can stop the
             // reading.
             p.bsplen = INT32_MAX - p.bspofs;
             // Keeps the 4 bytes of the count and 2 more, so the count is read and the offsets are
             // the first thing to fail.
             p.file.resize(static_cast<size_t>(p.lump + 6));
         },
         texture_offsets, 1},

        {"offset past the lump end", single, [](Placed& p) { set_dataofs(p, 1, lump_len(p)); }, texture_headers, 1},
        {"offset -2", single, [](Placed& p) { set_dataofs(p, 2, -2); }, texture_headers, 1},
        {"smallest offset", single, [](Placed& p) { set_dataofs(p, 2, INT32_MIN); }, texture_headers, 1},
        {"header crossing the lump end", single, [](Placed& p) { set_dataofs(p, 2, lump_len(p) - 39); },
         texture_headers, 1},
        {"header before the lump, inside the image", single, [](Placed& p) { set_dataofs(p, 0, -lump_ofs(p)); },
         texture_headers, 1},
        {"lump ends inside the last header, earlier ones read", single,
         [](Placed& p) { set_lump(p, lump_ofs(p), header_ofs(p, 2) + 20); }, texture_headers, 1},
        {"header in the next member", member,
         [](Placed& p) { set_dataofs(p, 0, static_cast<int32_t>(p.neighbour_header - p.lump)); }, texture_headers, 1},
        {"file ends inside a header of a member", member,
         [](Placed& p) { p.file.resize(static_cast<size_t>(p.headers[1] + 20)); }, texture_headers, 1},
    };
    // Three present textures and no absent slot, so an index means the same for offsets and
    // headers in the cases above.
    const BspImage image = make_bsp({{"wall1"}, {"metal1_2"}, {"sky1"}});
    for (const Case& c : cases) {
        for (int redirected : {1, 0}) {
            SCOPED_TRACE(std::string(c.why) + ", outredirect " + std::to_string(redirected));
            // Placed anew for every run, because the damage would otherwise pile up from one run
            // to the next.
            Placed placed = c.where == single ? as_single(image) : as_member(image);
            c.damage(placed);
            // Each of these would match on the intact image, so marks that stay 0 show that
            // renaming waits until the headers of all textures are read, even where just the last
            // one is damaged.
            RenameMap map({{"wall1", "w1"}, {"metal1_2", "met12"}, {"sky1", "sky9"}});
            const Outcome run = run_renamer(placed, map.get(), {redirected});

            EXPECT_EQ(run.out, c.error.out);
            EXPECT_EQ(run.err, redirected ? c.error.err : "");
            EXPECT_EQ(run.error, 2);
            EXPECT_EQ(map.get()->found, c.map_found);
            EXPECT_EQ(map.found(), (std::vector<int>{0, 0, 0}));
            EXPECT_EQ(map.changed(), (std::vector<int>{0, 0, 0}));
            // Compares with the file as damaged, not with the intact image, since the damaged
            // bytes are what was written to disk.
            EXPECT_EQ(file_promise::first_violation(placed.file, run.after, {}), "");
        }
    }
}

// Lets the first write fail and checks what is reported, marked and left on disk.
TEST(BspRenamer, FailedWriteIsReportedAndNotCounted)
{
    const BspImage image = make_bsp({{"wall1"}, {"metal1_2"}});
    for (int redirected : {1, 0}) {
        SCOPED_TRACE(redirected);
        const Placed placed = as_member(image);
        RenameMap map({{"wall1", "w1"}, {"metal1_2", "met12"}});
        Options options;
        options.redirected = redirected;
        options.read_only = true;
        const Outcome run = run_renamer(placed, map.get(), options);

        // The renaming line comes before the write, so it appears even though the write fails. The
        // open line is already ended by then, so this error has no leading line feed, unlike the
        // reading errors above.
        EXPECT_EQ(run.out, "(2 textures)\n- Renaming \"wall1\" to \"w1\"\n- Error: couldn't write texture header\n");
        EXPECT_EQ(run.err, redirected ? "- Renaming \"wall1\" to \"w1\"\nError: couldn't write texture header\n" : "");
        EXPECT_EQ(run.error, 2);
        EXPECT_EQ(map.get()->found, 1);
        // The failed rename is found but not changed; the next one is never tried.
        EXPECT_EQ(map.found(), (std::vector<int>{1, 0}));
        EXPECT_EQ(map.changed(), (std::vector<int>{0, 0}));
        EXPECT_EQ(run.after, placed.file);
    }
}

// After an error on an earlier member of the same archive, a later member is
// still read and counted as found, but nothing is printed or renamed.
TEST(BspRenamer, EarlierErrorStopsBeforeTheCountLine)
{
    const Placed placed = as_member(make_bsp({{"wall1"}}));
    RenameMap map({Rename{"wall1", "w1"}});
    Options options;
    // The value the flag has after a failed member, set here without running one.
    options.earlier_error = 2;
    const Outcome run = run_renamer(placed, map.get(), options);

    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.error, 2);
    EXPECT_EQ(map.get()->found, 1);
    // The map is marked as reached, but its textures are not compared, although "wall1" would
    // match.
    EXPECT_EQ(map.found(), std::vector<int>{0});
    EXPECT_EQ(run.after, placed.file);
}

// A single BSP file listed without textures: only the header is checked.
TEST(BspRenamer, NoMapOnlyChecksTheHeader)
{
    // Passing no map record leaves just the checks of header and version, so the expected texts
    // are either empty or one of those two errors.
    struct Case {
        const char* why;
        int32_t version;
        size_t keep;  // bytes of the file kept (0: all)
        const char* out;
        const char* err;
        int error;
    };
    const Case cases[] = {
        {"good header", 29, 0, "", "", 0},
        {"version 30", 30, 0, error_bsp_version.out, error_bsp_version.err, 2},
        {"short file", 29, 50, bsp_header.out, bsp_header.err, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The count must be patched before the file is cut: the lump lies behind the 124-byte
        // header, far beyond the 50 bytes that the last case keeps.
        Placed placed = as_single(make_bsp({{"wall1"}}, c.version));
        // A texture count that could not be read shows the lump is never looked at.
        set_count(placed, -1);
        if (c.keep)
            placed.file.resize(c.keep);
        const Outcome run = run_renamer(placed, nullptr);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.error, c.error);
        EXPECT_EQ(run.after, placed.file);
    }
}
