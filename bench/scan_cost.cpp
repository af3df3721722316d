/*
 * Builds maps and archives that are costly in one particular way, runs the scanner on them, and
 * compares memory with input size and processor time with the number of archive members.
 * run_scan_cost writes all inputs first, then collects rows over several rounds; judge_scan_cost
 * finds its rows again by target name and shown mode, so those strings tie the two together. An
 * empty row list is the signal that the inputs could not be written. The size functions serve both
 * the builders and the limits, which keeps the two in agreement.
 */
#include "scan_cost.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "mapbuilder.h"

namespace {

constexpr int absent_slots = 5000000;
constexpr int bare_headers = 1000000;
constexpr int shared_offsets = 1000000;
constexpr int few_members = 10000;
constexpr int many_members = 40000;
constexpr double memory_limit = 2.0;  // extra peak memory against the map's size
// For four times the members: growth in step with them gives 4, so 5 leaves a quarter more for
// noise.
constexpr double page_growth_limit = 5.0;
constexpr int cost_rounds = 3;

const char* const absent_map = "absent.bsp";
const char* const bare_map = "bare.bsp";
const char* const shared_map = "shared.bsp";
const char* const small_map = "one.bsp";

// Gives "maps10k.pak" for 10000. The name also serves to pick out rows later, so two member counts
// must differ in their whole thousands.
std::string members_pak(int members)
{
    return "maps" + std::to_string(members / 1000) + "k.pak";
}

bool write_file(const std::string& path, const bytes& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    // The stream remembers a failed open or write, so this one test covers both. It is made before
    // the destructor closes the file.
    return bool(out);
}

int64_t absent_slots_map_size(int slots)
{
    // The 124 bytes are the version and 15 lump entries of 8 bytes each (4 + 120), then come the
    // slot count and 4 bytes per slot: 5,000,000 slots make 20,000,128 bytes.
    return 124 + 4 + 4 * int64_t(slots);
}

// A version-29 map whose texture lump holds `slots` offsets of -1 and nothing else.
bytes absent_slots_map(int slots)
{
    // Filling with 0xFF already makes every slot read as -1, so only the header and the count have
    // to be written over it.
    bytes data(std::size_t(absent_slots_map_size(slots)), 0xFF);
    put_le32(data, 0, 29);
    for (int lump = 0; lump < 15; ++lump) {
        // Every lump starts right behind the header with length 0; the texture lump, number 2,
        // gets its real length after the loop.
        put_le32(data, 4 + 8 * lump, 124);
        put_le32(data, 8 + 8 * lump, 0);
    }
    put_le32(data, 4 + 8 * 2 + 4, int32_t(4 + 4 * int64_t(slots)));
    put_le32(data, 124, slots);
    return data;
}

int64_t bare_headers_lump_size(int headers)
{
    // Each header costs 44 bytes, 4 for its offset and 40 for itself, so 1,000,000 of them make a
    // lump of 44,000,004 bytes.
    return 4 + 44 * int64_t(headers);
}

// A version-29 map whose texture lump holds `headers` offsets and as many
// present texture headers of 0x0 pixels, each with the name "bare" and mip
// offsets of 0: the least a present texture can take of a lump.
bytes bare_headers_map(int headers)
{
    const int64_t lump = bare_headers_lump_size(headers);
    // The zero fill supplies the 0x0 sizes, the mip offsets and the end of each name, so the loop
    // writes just the offset and four letters.
    bytes data(std::size_t(124 + lump), 0);
    put_le32(data, 0, 29);
    for (int index = 0; index < 15; ++index) {
        put_le32(data, 4 + 8 * index, 124);
        put_le32(data, 8 + 8 * index, 0);
    }
    put_le32(data, 4 + 8 * 2 + 4, int32_t(lump));
    put_le32(data, 124, headers);
    for (int i = 0; i < headers; ++i) {
        // Offsets count from the start of the lump, hence the 124 added wherever the file itself
        // is addressed. With 1,000,000 headers the first lies at 4,000,004 and the next 40 bytes
        // on.
        const int64_t header = 4 + 4 * int64_t(headers) + 40 * int64_t(i);
        put_le32(data, 124 + 4 + 4 * int64_t(i), int32_t(header));
        std::copy_n("bare", 4, data.begin() + std::ptrdiff_t(124 + header));
    }
    return data;
}

int64_t shared_offsets_lump_size(int offsets)
{
    // After the offsets come one header and its four levels, 256 + 64 + 16 + 4 pixels; for
    // 1,000,000 offsets that is 4,000,384 bytes.
    return 4 + 4 * int64_t(offsets) + 40 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2;
}

// A version-29 map whose texture lump holds `offsets` offsets that all name
// one 16x16 texture: a hostile lump, which must cost no more than its size
// (the header read and its picture hashed once).
bytes shared_offsets_map(int offsets)
{
    const int64_t lump = shared_offsets_lump_size(offsets);
    // The fill value becomes the pixels of all four levels, which are not written again below.
    bytes data(std::size_t(124 + lump), 0x33);
    put_le32(data, 0, 29);
    for (int index = 0; index < 15; ++index) {
        put_le32(data, 4 + 8 * index, 124);
        put_le32(data, 8 + 8 * index, 0);
    }
    put_le32(data, 4 + 8 * 2 + 4, int32_t(lump));
    put_le32(data, 124, offsets);
    const int64_t header = 4 + 4 * int64_t(offsets);
    for (int i = 0; i < offsets; ++i)
        put_le32(data, 124 + 4 + 4 * int64_t(i), int32_t(header));
    // The 16 name bytes still hold the fill and must be cleared first, or "wall1" would have no
    // terminating zero.
    std::fill_n(data.begin() + std::ptrdiff_t(124 + header), 16, 0);
    std::copy_n("wall1", 5, data.begin() + std::ptrdiff_t(124 + header));
    // Width, height, then where each level starts, counted from the header: 40, 296, 360 and 376.
    const int32_t fields[] = {16, 16, 40, 40 + 256, 40 + 256 + 64, 40 + 256 + 64 + 16};
    for (int f = 0; f < 6; ++f)
        put_le32(data, 124 + header + 16 + 4 * f, fields[f]);
    return data;
}

// An archive of `members` small maps, each with a texture of its own name
// and one of 256 pictures: no clash, and every map's picture on the page.
bytes many_maps_pak(int members)
{
    std::vector<PakMember> maps;
    maps.reserve(std::size_t(members));
    for (int i = 0; i < members; ++i) {
        TextureDef texture{"w" + std::to_string(i), 16, 16};
        // The cast keeps the low byte, so member 256 has the same fill as member 0.
        texture.fill = static_cast<unsigned char>(i);
        maps.push_back({"maps/m" + std::to_string(i) + ".bsp", make_bsp({texture}).data});
    }
    return make_pak(maps).data;
}

Row scan_row(const Bench& bench, const std::string& target, std::vector<std::string> args, const char* shown)
{
    args.push_back(target);
    Row row = run_row("mipscan", bench.mipscan, args, bench, target, Mode::test);
    // Replaces the mode set by run_row, so that plain, list and page runs stay apart although all
    // run as Mode::test.
    row.shown_mode = shown;
    return row;
}

}  // namespace

std::string bare_headers_text()
{
    // Right for whole millions only, since the division drops the rest; bare_headers has to stay a
    // multiple of 1,000,000.
    return std::to_string(bare_headers / 1000000) + ",000,000";
}

std::vector<Row> run_scan_cost(const Bench& bench)
{
    std::vector<Row> rows;
    // The chain stops at the first file that fails, and no run is started unless all six were
    // written.
    if (!write_file(bench.folder + "/" + absent_map, absent_slots_map(absent_slots)) ||
        !write_file(bench.folder + "/" + bare_map, bare_headers_map(bare_headers)) ||
        !write_file(bench.folder + "/" + shared_map, shared_offsets_map(shared_offsets)) ||
        !write_file(bench.folder + "/" + small_map, make_bsp({{"wall1", 16, 16}}).data) ||
        !write_file(bench.folder + "/" + members_pak(few_members), many_maps_pak(few_members)) ||
        !write_file(bench.folder + "/" + members_pak(many_members), many_maps_pak(many_members))) {
        std::printf("cannot write the inputs of the scan's cost\n");
        return rows;
    }
    for (int round = 0; round < cost_rounds; ++round) {
        rows.push_back(scan_row(bench, small_map, {}, "plain"));
        rows.push_back(scan_row(bench, absent_map, {}, "plain"));
        rows.push_back(scan_row(bench, bare_map, {}, "plain"));
        rows.push_back(scan_row(bench, shared_map, {}, "plain"));
        for (const int members : {few_members, many_members}) {
            rows.push_back(scan_row(bench, members_pak(members), {"-l"}, "-l"));
            rows.push_back(scan_row(bench, members_pak(members), {"-l", "--html", "page.html", "-f"}, "html"));
        }
    }
    return rows;
}

void judge_scan_cost(const std::vector<Row>& rows, Verdicts& verdicts)
{
    if (rows.empty()) {
        verdicts.line(false, "the inputs of the scan's cost could not be written");
        return;
    }
    bool all_ran = true;
    int64_t absent_peak = 0;
    int64_t bare_peak = 0;
    int64_t shared_peak = 0;
    int64_t small_peak = 0;
    for (const Row& row : rows) {
        // A failed run fails the first verdict line; the memory lines below still go by whatever
        // peaks were recorded.
        all_ran = all_ran && row.figures.status == 0;
        if (row.target == absent_map)
            absent_peak = std::max(absent_peak, row.figures.peak_rss_kib);
        if (row.target == bare_map)
            bare_peak = std::max(bare_peak, row.figures.peak_rss_kib);
        if (row.target == shared_map)
            shared_peak = std::max(shared_peak, row.figures.peak_rss_kib);
        if (row.target == small_map)
            small_peak = std::max(small_peak, row.figures.peak_rss_kib);
    }
    verdicts.line(all_ran, "every run of the scan's cost exited with status 0");
    const double map_mib = double(absent_slots_map_size(absent_slots)) / (1 << 20);
    // Taking off the small map's peak removes what the program needs for any scan. Both are the
    // highest of all rounds, in KiB, hence the 1024.
    const double extra_mib = double(absent_peak - small_peak) / 1024;
    // At 5,000,000 slots the map is 19.1 MiB, so about 38.1 MiB of extra memory is allowed.
    verdicts.line(extra_mib <= memory_limit * map_mib,
                  "memory of a map of " + std::to_string(absent_slots) + " absent texture slots (" + fixed(map_mib, 1) +
                      " MiB): " + fixed(extra_mib, 1) + " MiB above the scan of a small map (limit " +
                      fixed(memory_limit, 0) + " x its size)");
    const double lump_mib = double(bare_headers_lump_size(bare_headers)) / (1 << 20);
    const double bare_extra_mib = double(bare_peak - small_peak) / 1024;
    verdicts.line(bare_extra_mib <= memory_limit * lump_mib,
                  "memory of a map of " + bare_headers_text() + " bare 0x0 texture headers (texture lump " +
                      fixed(lump_mib, 1) + " MiB): " + fixed(bare_extra_mib, 1) +
                      " MiB above the scan of a small map (limit " + fixed(memory_limit, 0) + " x its lump)");
    const double shared_mib = double(shared_offsets_lump_size(shared_offsets)) / (1 << 20);
    const double shared_extra_mib = double(shared_peak - small_peak) / 1024;
    verdicts.line(shared_extra_mib <= memory_limit * shared_mib,
                  "memory of a map of " + std::to_string(shared_offsets) +
                      " offsets of one texture header (texture lump " + fixed(shared_mib, 1) +
                      " MiB): " + fixed(shared_extra_mib, 1) + " MiB above the scan of a small map (limit " +
                      fixed(memory_limit, 0) + " x its lump)");
    const auto page_of = [](int members) {
        // The count is captured by value because the returned filter outlives the call that makes
        // it.
        return [members](const Row& row) {
            return row.target == members_pak(members) && std::string(row.shown_mode) == "html";
        };
    };
    const auto list_of = [](int members) {
        return [members](const Row& row) {
            return row.target == members_pak(members) && std::string(row.shown_mode) == "-l";
        };
    };
    const double few = best_seconds(rows, page_of(few_members), true);
    const double many = best_seconds(rows, page_of(many_members), true);
    // A time of 0 gives a growth of 0, which would pass the limit; the verdict therefore asks for
    // few > 0 as well.
    const double growth = few > 0 ? many / few : 0;
    verdicts.line(few > 0 && growth <= page_growth_limit,
                  "-l --html processor time, " + std::to_string(many_members) + " members / " +
                      std::to_string(few_members) + ": x" + fixed(growth, 2) + " (limit " +
                      fixed(page_growth_limit, 0) + "; the plain -l x" +
                      fixed(best_seconds(rows, list_of(many_members), true) /
                                std::max(1e-9, best_seconds(rows, list_of(few_members), true)),
                            2) +
                      ")");
}
