/*
 * Times mipscan and the floor program on generated map collections, then turns the figures into
 * verdict lines. A run function writes its targets into the bench folder, goes through the modes
 * round by round, keeps a Row for each measured run in ShapedRuns and deletes the written files
 * again. The judge function of the same size takes that record and finds its rows by target name
 * and by the label in shown_mode, so both sides have to build the same names. The cold runs have
 * labels of their own, which keeps them out of the medians.
 */
#include "shaped_runs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "shaped_collection.h"

namespace {

// Both counts are odd, so with no run left out median_cpu returns a time that was really measured
// instead of the mean of two.
constexpr int small_rounds = 5;
constexpr int large_rounds = 3;
constexpr int cpu_limit_seconds = 600;
// The verdict texts below spell these counts out as "250 maps" or "10,000 maps"; a changed count
// needs the texts changed with it.
constexpr int small_maps = 250;
constexpr int medium_maps = 1000;
constexpr int large_maps = 2500;
constexpr int archive_maps = 10000;

constexpr double plain_limit = 1.5;  // mipscan / floor, processor time
constexpr double list_limit = 1.5;
constexpr double sizes_limit = 1.0;
constexpr double json_limit = 2.0;
constexpr double html_limit = 3.0;
constexpr double archive_limit = 1.5;
constexpr double per_map_limit = 1.5;  // each map added, against the floor's
constexpr double cold_limit = 1.2;     // bytes read from storage, against the floor's
constexpr int64_t plain_peak_limit_kib = 24 * 1024;
constexpr int64_t json_extra_limit_kib = 16 * 1024;

// These labels pick the command line in shaped_row and are later the key that shown_as compares as
// text.
const char* const floor_mode = "floor";
const char* const plain_mode = "plain";
const char* const list_mode = "-l";
const char* const sizes_mode = "-s";
const char* const json_mode = "--json";
const char* const html_mode = "--html";
const char* const cold_floor_mode = "floor cold";
const char* const cold_plain_mode = "plain cold";
// mipscan gets the bare names while read_text and file_size look in the bench folder, so the runs
// have to start there.
const char* const json_file = "shaped.json";
const char* const html_file = "shaped.html";

std::string collection_folder(int maps)
{
    return "shaped" + std::to_string(maps);
}

std::string archive_folder(int maps)
{
    return "onepak" + std::to_string(maps);
}

bool shown_as(const Row& row, const char* mode)
{
    return row.shown_mode != nullptr && std::string(row.shown_mode) == mode;
}

// One run of `mode` on the collection or archive `target`.
Row shaped_row(const Bench& bench, const std::string& target, const char* mode)
{
    const std::string shown(mode);
    std::vector<std::string> args;
    if (shown == floor_mode || shown == cold_floor_mode) {
        Row row = run_row("floor", bench.floor, {"collection", target}, bench, target, Mode::test, cpu_limit_seconds);
        row.shown_mode = mode;
        return row;
    }
    if (shown == list_mode || shown == sizes_mode)
        args.emplace_back(shown);
    if (shown == json_mode)
        args.insert(args.end(), {"--json", json_file, "-f"});
    if (shown == html_mode)
        args.insert(args.end(), {"--html", html_file, "-f"});
    // Plain and cold plain arrive here with empty args and give "-q shaped250"; the JSON mode
    // gives "--json shaped.json -f -q shaped250".
    args.emplace_back("-q");
    args.push_back(target);
    Row row = run_row("mipscan", bench.mipscan, args, bench, target, Mode::test, cpu_limit_seconds);
    row.shown_mode = mode;
    return row;
}

// The median processor time of `mode`'s runs on `target`; 0 when none ran
// to its end.
double median_cpu(const std::vector<Row>& rows, const std::string& target, const char* mode)
{
    std::vector<double> seconds;
    for (const Row& row : rows) {
        if (row.target == target && shown_as(row, mode) && row.figures.signal == 0 && row.figures.status >= 0)
            seconds.push_back(row.figures.cpu_seconds);
    }
    if (seconds.empty())
        return 0;
    std::sort(seconds.begin(), seconds.end());
    const std::size_t middle = seconds.size() / 2;
    // Five times give index 2, the middle one; four, after one run was left out, give the mean of
    // indexes 1 and 2.
    return seconds.size() % 2 == 1 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
}

// Takes in runs stopped by a signal too, unlike median_cpu. Without a matching row it returns -1,
// which fails the peak verdicts.
int64_t highest_peak(const std::vector<Row>& rows, const std::string& target, const char* mode)
{
    int64_t peak = -1;
    for (const Row& row : rows) {
        if (row.target == target && shown_as(row, mode))
            peak = std::max(peak, row.figures.peak_rss_kib);
    }
    return peak;
}

// Every run ended as it should: the floor with 0, mipscan with 0 or 1
// (the collections clash), none stopped by a signal.
bool all_ended(const std::vector<Row>& rows)
{
    // all_of is true for an empty range, so the emptiness test keeps a bench that ran nothing from
    // passing.
    return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const Row& row) {
        const bool floor = row.program == "floor";
        return row.figures.signal == 0 && (floor ? row.figures.status == 0 : row.figures.status <= 1) &&
               row.figures.status >= 0;
    });
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int64_t file_size(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// Wants at least one character of text, a space and 16 lowercase hex digits. The length is tested
// first because size() - 17 would wrap around on shorter lines.
bool is_hash_tail(const std::string& line)
{
    return line.size() > 17 && line[line.size() - 17] == ' ' &&
           line.find_first_not_of("0123456789abcdef", line.size() - 16) == std::string::npos;
}

// The floor's lines without the hashes and its last line: the listing that
// mipscan -l prints before its findings. `hashes` gets the hashes.
std::string floor_listing(const std::string& out, std::set<std::string>* hashes = nullptr)
{
    std::string listing;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 8, "Scanned ") == 0)
            return listing;
        if (is_hash_tail(line)) {
            if (hashes)
                hashes->insert(line.substr(line.size() - 16));
            // Cuts the space and the 16 digits once the hash is saved: a line of 22 characters
            // that starts with wall1 keeps those 5.
            line.resize(line.size() - 17);
        }
        listing += line;
        listing += '\n';
    }
    // Reached when no "Scanned " line came, as with an output cut short. The lines gathered so far
    // are dropped, so a partial listing can't pass as a match in run_shaped.
    return {};
}

// Every picture hash of the JSON document is one the floor printed.
bool json_hashes_in(const std::string& json, const std::string& floor_out)
{
    std::set<std::string> floor_hashes;
    floor_listing(floor_out, &floor_hashes);
    const std::string key = R"("picture": ")";
    int found = 0;
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        const std::string value = json.substr(at + key.size(), 16);
        // A value is looked up when a closing quote stands exactly 16 characters after its first
        // one; others are passed over.
        if (json.compare(at + key.size() + 16, 1, "\"") != 0)
            continue;  // null, or not a hash
        if (floor_hashes.count(value) == 0)
            return false;
        ++found;
    }
    // A document without a single hash fails instead of passing for lack of a mismatch.
    return found > 0;
}

// The pointer leads into rows and dangles once a push_back makes the vector grow, so callers must
// be done with it before they add more runs.
const Row* first_row(const std::vector<Row>& rows, const std::string& target, const char* mode)
{
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [&](const Row& row) { return row.target == target && shown_as(row, mode); });
    return it == rows.end() ? nullptr : &*it;
}

// Drops the collection's files from the page cache: all caches when this
// runs as root with a writable drop_caches, else each file through
// posix_fadvise, which any reader of the file may ask for. Empty when done.
std::string evict(const std::string& folder)
{
    // Dirty pages can't be dropped from the page cache, so they are written out first.
    sync();
    std::FILE* drop = std::fopen("/proc/sys/vm/drop_caches", "w");
    if (drop) {
        const bool dropped = std::fputs("3\n", drop) >= 0;
        // The write is buffered and a refusal by the kernel may show only when fclose flushes, so
        // both results count. After a failure the work goes on file by file.
        if (std::fclose(drop) == 0 && dropped)
            return {};
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file())
            continue;
        const int fd = open(entry.path().c_str(), O_RDONLY);
        // fdatasync goes first because POSIX_FADV_DONTNEED leaves unwritten pages in place; the
        // length 0 means up to the end of the file. The tests short-circuit, so a failed open
        // passes no bad descriptor on.
        if (fd < 0 || fdatasync(fd) != 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
            if (fd >= 0)
                close(fd);
            return "cannot drop " + entry.path().string() + " from the page cache";
        }
        close(fd);
    }
    return error ? "cannot list " + folder : std::string();
}

bool dropped_by_root()
{
    return access("/proc/sys/vm/drop_caches", W_OK) == 0;
}

void run_cold(const Bench& bench, const std::string& target, ShapedRuns& runs)
{
    const std::string folder = bench.folder + "/" + target;
    // The caches are dropped before each run, since the floor's run fills them with the files
    // mipscan reads next. A failure leaves both byte counts at -1 and its reason in cold_note.
    for (const char* mode : {cold_floor_mode, cold_plain_mode}) {
        const std::string problem = evict(folder);
        if (!problem.empty()) {
            runs.cold_note = problem;
            return;
        }
        runs.rows.push_back(shaped_row(bench, target, mode));
    }
    runs.cold_floor = first_row(runs.rows, target, cold_floor_mode)->figures.read_bytes;
    runs.cold_program = first_row(runs.rows, target, cold_plain_mode)->figures.read_bytes;
    // judge_shaped divides by the floor's count, so a count of 0 or less becomes a note and the
    // comparison is skipped.
    if (runs.cold_floor <= 0)
        runs.cold_note = "the system accounts no bytes read from storage (read_bytes " +
                         std::to_string(runs.cold_floor) + " for the floor's cold run)";
}

void print_written(const std::string& what, const ShapedFigures& figures)
{
    std::printf("%s: %d maps, %lld textures, %.1f MiB\n", what.c_str(), figures.maps,
                static_cast<long long>(figures.textures), double(figures.bytes) / (1 << 20));
}

bool write_collection(const Bench& bench, int maps)
{
    ShapedFigures figures;
    std::string error;
    if (!write_shaped_collection(bench.folder + "/" + collection_folder(maps), maps, figures, error)) {
        std::printf("cannot write the collection: %s\n", error.c_str());
        return false;
    }
    print_written(collection_folder(maps) + " (mod folders, 28% of the maps in archives)", figures);
    return true;
}

void remove_written(const Bench& bench, const std::vector<std::string>& folders)
{
    // These overloads report a failure in the code instead of throwing, and a missing path is no
    // error, so the function also serves after a write that failed halfway.
    std::error_code ignored;
    for (const std::string& folder : folders)
        std::filesystem::remove_all(bench.folder + "/" + folder, ignored);
    std::filesystem::remove(bench.folder + "/" + json_file, ignored);
    std::filesystem::remove(bench.folder + "/" + html_file, ignored);
}

std::string ratio_text(double program, double floor)
{
    return fixed(program, 3) + " s / " + fixed(floor, 3) + " s = " + (floor > 0 ? fixed(program / floor, 2) : "-");
}

// One run that ended badly fails the processor time verdicts of all modes through ended. The tests
// for more than 0 come before the division, as median_cpu gives 0 when no run finished. Medians of
// 0.290 s and 0.200 s make a ratio of 1.45, which passes a limit of 1.5.
void judge_mode(const std::vector<Row>& rows, const std::string& target, const char* mode, double limit,
                const std::string& what, bool ended, Verdicts& verdicts)
{
    const double program = median_cpu(rows, target, mode);
    const double floor = median_cpu(rows, target, floor_mode);
    verdicts.line(ended && floor > 0 && program > 0 && program / floor <= limit,
                  "processor time mipscan " + std::string(mode) + " / floor, " + what + ": " +
                      ratio_text(program, floor) + " (limit " + fixed(limit, 1) + ", medians)");
}

void print_ratio(const std::vector<Row>& rows, const std::string& target, const char* mode, const std::string& what)
{
    std::printf("      processor time mipscan %s / floor, %s: %s (medians; no target)\n", mode, what.c_str(),
                ratio_text(median_cpu(rows, target, mode), median_cpu(rows, target, floor_mode)).c_str());
}

std::string mib(int64_t kib)
{
    return fixed(double(kib) / 1024, 1) + " MiB";
}

}  // namespace

ShapedRuns run_shaped(const Bench& bench)
{
    ShapedRuns runs;
    const std::string small = collection_folder(small_maps);
    const std::string medium = collection_folder(medium_maps);
    runs.written = write_collection(bench, small_maps) && write_collection(bench, medium_maps);
    if (!runs.written) {
        remove_written(bench, {small, medium});
        return runs;
    }
    // One run of each first, so that every measured round finds the files cached.
    for (const std::string& target : {small, medium})
        shaped_row(bench, target, floor_mode);
    // Each round goes through the modes once, 30 runs in all, so a slow spell of the machine
    // spreads over the modes instead of falling on one.
    for (int round = 0; round < small_rounds; ++round) {
        for (const char* mode : {floor_mode, plain_mode, list_mode, sizes_mode, json_mode, html_mode})
            runs.rows.push_back(shaped_row(bench, small, mode));
    }
    const Row* floor = first_row(runs.rows, small, floor_mode);
    const Row* listing = first_row(runs.rows, small, list_mode);
    // The floor's listing has to be the start of mipscan's output, as the findings follow it. An
    // empty listing would be the start of anything, so it is ruled out first.
    runs.listing_same = floor && listing && !floor_listing(floor->figures.out).empty() &&
                        listing->figures.out.compare(0, floor_listing(floor->figures.out).size(),
                                                     floor_listing(floor->figures.out)) == 0;
    for (int round = 0; round < large_rounds; ++round) {
        for (const char* mode : {floor_mode, plain_mode, json_mode})
            runs.rows.push_back(shaped_row(bench, medium, mode));
    }
    // Read after the medium rounds, whose --json runs use the same file name as those on the small
    // collection, and before remove_written deletes it.
    const std::string json = read_text(bench.folder + "/" + json_file);
    runs.json_bytes = int64_t(json.size());
    const Row* medium_floor = first_row(runs.rows, medium, floor_mode);
    runs.hashes_same = medium_floor && json_hashes_in(json, medium_floor->figures.out);
    // The last row stands for the whole system: a negative read_bytes means the count can't be
    // had. run_cold comes after the timed rounds because it empties the cache they count on.
    if (runs.rows.back().figures.read_bytes < 0)
        runs.cold_note = "the system keeps no read_bytes in /proc/PID/io";
    else
        run_cold(bench, small, runs);
    remove_written(bench, {small, medium});
    return runs;
}

void judge_shaped(const ShapedRuns& runs, Verdicts& verdicts)
{
    const std::string small = collection_folder(small_maps);
    const std::string medium = collection_folder(medium_maps);
    const bool ended = runs.written && all_ended(runs.rows);
    verdicts.line(ended, "shaped collections: written, and every run ended as it should (floor 0, mipscan 0 or 1)");
    const Row* plain = first_row(runs.rows, small, plain_mode);
    verdicts.line(plain && plain->figures.status == 1 &&
                      plain->figures.out.find("Texture names that stop GL engines: ") != std::string::npos &&
                      plain->figures.out.find("Texture names shown with the wrong picture: ") != std::string::npos,
                  "the collection of 250 maps clashes in size and in picture (mipscan ends with 1)");
    verdicts.line(runs.listing_same, "the floor's listing (its hashes left out) is mipscan -l's, 250 maps");
    verdicts.line(runs.hashes_same, "every picture hash in mipscan's JSON is one the floor computed, 1,000 maps");
    judge_mode(runs.rows, small, plain_mode, plain_limit, "250 maps", ended, verdicts);
    judge_mode(runs.rows, small, list_mode, list_limit, "250 maps", ended, verdicts);
    judge_mode(runs.rows, small, sizes_mode, sizes_limit, "250 maps", ended, verdicts);
    judge_mode(runs.rows, small, json_mode, json_limit, "250 maps", ended, verdicts);
    judge_mode(runs.rows, small, html_mode, html_limit, "250 maps", ended, verdicts);
    // Subtracting the medians of the two sizes takes out the fixed cost of a start. If mipscan
    // goes from 0.12 s to 0.48 s and the floor from 0.10 s to 0.40 s, that is 0.36 / 0.30 = 1.20,
    // or 480 us against 400 us for each of the 750 maps added.
    const double added = median_cpu(runs.rows, medium, plain_mode) - median_cpu(runs.rows, small, plain_mode);
    const double floor_added = median_cpu(runs.rows, medium, floor_mode) - median_cpu(runs.rows, small, floor_mode);
    const int maps_added = medium_maps - small_maps;
    verdicts.line(ended && floor_added > 0 && added / floor_added <= per_map_limit,
                  "processor time of each map added from 250 to 1,000, mipscan / floor: " +
                      fixed(added / maps_added * 1e6, 1) + " us / " + fixed(floor_added / maps_added * 1e6, 1) +
                      " us = " + (floor_added > 0 ? fixed(added / floor_added, 2) : "-") + " (limit " +
                      fixed(per_map_limit, 1) + ", medians)");
    const int64_t plain_peak = highest_peak(runs.rows, medium, plain_mode);
    verdicts.line(plain_peak > 0 && plain_peak <= plain_peak_limit_kib,
                  "peak memory of mipscan, 1,000 maps: " + mib(plain_peak) + " (limit " + mib(plain_peak_limit_kib) +
                      "; floor " + mib(highest_peak(runs.rows, medium, floor_mode)) + ")");
    const int64_t json_peak = highest_peak(runs.rows, medium, json_mode);
    // The document is subtracted in whole KiB: a peak of 40,960 KiB with a document of 30,720 KiB
    // leaves 10,240 KiB, inside the limit of 16,384.
    const int64_t json_kib = runs.json_bytes / 1024;
    verdicts.line(json_peak > 0 && runs.json_bytes > 0 && json_peak - json_kib <= json_extra_limit_kib,
                  "peak memory of mipscan --json, 1,000 maps: " + mib(json_peak) + " for a document of " +
                      mib(json_kib) + ", " + mib(json_peak - json_kib) + " above it (limit " +
                      mib(json_extra_limit_kib) + ")");
    // The cold verdict has to stay last, because this return would cut off whatever came after it.
    if (!runs.cold_note.empty()) {
        verdicts.skip("bytes read from storage, cold cache, 250 maps: " + runs.cold_note);
        return;
    }
    // Integer division would turn 5,500,000 / 5,000,000 into 1 instead of 1.10 and hide the
    // excess.
    const double ratio = double(runs.cold_program) / double(runs.cold_floor);
    verdicts.line(ratio <= cold_limit, "bytes read from storage, cold cache (caches dropped " +
                                           std::string(dropped_by_root() ? "by drop_caches" : "file by file") +
                                           "), mipscan / floor, 250 maps: " + std::to_string(runs.cold_program) +
                                           " / " + std::to_string(runs.cold_floor) + " = " + fixed(ratio, 2) +
                                           " (limit " + fixed(cold_limit, 1) + ")");
}

ShapedRuns run_shaped_large(const Bench& bench)
{
    ShapedRuns runs;
    const std::string large = collection_folder(large_maps);
    const std::string archive = archive_folder(archive_maps);
    ShapedFigures figures;
    std::string error;
    runs.written = write_collection(bench, large_maps) &&
                   write_shaped_archive(bench.folder + "/" + archive, archive_maps, figures, error);
    if (!runs.written) {
        std::printf("cannot write the archive: %s\n", error.c_str());
        remove_written(bench, {large, archive});
        return runs;
    }
    print_written(archive + "/" + shaped_archive_name + " (pictures at half their sides, no other lumps)", figures);
    // The runs are given the archive file, while writing and remove_written work on its folder.
    // judge_shaped_large must build the same path to find the rows.
    const std::string pak = archive + "/" + shaped_archive_name;
    for (const std::string& target : {large, pak})
        shaped_row(bench, target, floor_mode);
    for (int round = 0; round < large_rounds; ++round) {
        for (const char* mode : {floor_mode, plain_mode, list_mode, json_mode})
            runs.rows.push_back(shaped_row(bench, large, mode));
        for (const char* mode : {floor_mode, plain_mode, json_mode})
            runs.rows.push_back(shaped_row(bench, pak, mode));
    }
    // The archive's --json run is the last of each round, so this is the size for 10,000 maps, not
    // for 2,500. The size alone is needed, so the document isn't loaded.
    runs.json_bytes = file_size(bench.folder + "/" + json_file);
    remove_written(bench, {large, archive});
    return runs;
}

void judge_shaped_large(const ShapedRuns& runs, Verdicts& verdicts)
{
    const std::string large = collection_folder(large_maps);
    const std::string pak = archive_folder(archive_maps) + "/" + shaped_archive_name;
    const bool ended = runs.written && all_ended(runs.rows);
    verdicts.line(ended, "large shaped collections: written, and every run ended as it should");
    // The one time ratio with a limit here; the lines after it are printed for information and
    // can't fail.
    judge_mode(runs.rows, pak, plain_mode, archive_limit, "one archive of 10,000 maps", ended, verdicts);
    print_ratio(runs.rows, large, plain_mode, "2,500 maps");
    print_ratio(runs.rows, large, list_mode, "2,500 maps");
    print_ratio(runs.rows, large, json_mode, "2,500 maps");
    print_ratio(runs.rows, pak, json_mode, "one archive of 10,000 maps");
    std::printf("      peak memory, 2,500 maps: mipscan %s, --json %s, floor %s\n",
                mib(highest_peak(runs.rows, large, plain_mode)).c_str(),
                mib(highest_peak(runs.rows, large, json_mode)).c_str(),
                mib(highest_peak(runs.rows, large, floor_mode)).c_str());
    std::printf("      peak memory, one archive of 10,000 maps: mipscan %s, --json %s (document %s), floor %s\n",
                mib(highest_peak(runs.rows, pak, plain_mode)).c_str(),
                mib(highest_peak(runs.rows, pak, json_mode)).c_str(), mib(runs.json_bytes / 1024).c_str(),
                mib(highest_peak(runs.rows, pak, floor_mode)).c_str());
}
