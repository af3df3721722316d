// Runs the program on the benchmark's archives in test, normal and undo mode,
// prints what each run cost and checks the targets: a run costs what the
// rename list and the archive directory ask for, not what the archive weighs;
// it takes little more time than the floor (the least work on the same
// archive) and about one system call per record; its cost grows with the
// work, not faster; and mipscan's memory and page cost what their input
// asks for; and on collections of a player's shape each mode of mipscan
// takes little more than the floor's collection scan. Names of groups of
// rows after the folder run only those.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive_check.h"
#include "bench_layout.h"
#include "bench_rows.h"
#include "floor_runs.h"
#include "measured_run.h"
#include "page_cost.h"
#include "planning_runs.h"
#include "scaling_runs.h"
#include "scan_cost.h"
#include "shaped_runs.h"
#include "syscall_count.h"

namespace {

constexpr double read_ratio_limit = 1.05;       // big archive against small one
constexpr double must_read_factor_limit = 4.0;  // bytes read against records needed
constexpr int64_t peak_rss_limit_kib = 8 * 1024;
constexpr double per_map_growth_limit = 1.5;  // time per map, 2,000 maps against 200
constexpr double calls_per_header_limit = 1.05;
constexpr int timing_rounds = 3;
// Bytes a rename writes to the archive: the 16-byte name field.
constexpr int64_t header_bytes = 16;

const char* const legend =
    "wall s: elapsed time; cpu s: user and system time of the program;\n"
    "rchar, wchar: bytes through read and write calls (console output included); read_bytes: bytes\n"
    "fetched from storage (0 while the page cache holds the file); syscr, syscw: read and write calls;\n"
    "RSS: peak resident memory (VmHWM at the program's exit); changed: from the summary;\n"
    "pak bytes: wchar minus the bytes of standard output and error, i.e. written to the archive;\n"
    "floor: bench_floor, one positioned read per record that must be read, one positioned write per rename;\n"
    "on the shaped collections one read of the BSP header and one of the texture lump per map";

const Row& find_row(const std::vector<Row>& rows, const std::string& stem, Mode mode)
{
    return *std::find_if(rows.begin(), rows.end(),
                         [&](const Row& row) { return row.target == stem && row.mode == mode; });
}

void judge_runs(const std::vector<Row>& rows, Verdicts& verdicts)
{
    bool all_ran = true;
    bool writes_exact = true;
    bool contents_ok = true;
    double worst_read_factor = 0;
    int64_t peak = 0;
    for (const Row& row : rows) {
        all_ran = all_ran && row.figures.status == 0 && row.changed == expected_changes(*row.plan, row.mode);
        writes_exact = writes_exact && row.changed >= 0 && archive_bytes_written(row) == header_bytes * row.changed;
        if (!row.problem.empty()) {
            std::printf("      %s after %s: %s\n", row.plan->pak().c_str(), mode_name(row.mode), row.problem.c_str());
            contents_ok = false;
        }
        worst_read_factor = std::max(worst_read_factor, double(row.figures.rchar) / double(must_read_bytes(*row.plan)));
        peak = std::max(peak, row.figures.peak_rss_kib);
    }
    verdicts.line(all_ran, "every run exited with status 0 and changed " + std::to_string(bench_renames_per_map) +
                               " textures per map (none in test mode)");
    verdicts.line(writes_exact, "bytes written to the archive (wchar - console bytes) = " +
                                    std::to_string(header_bytes) + " x textures changed, every run");
    verdicts.line(contents_ok,
                  "archives compared byte for byte: only renamed headers differ, test and undo leave the maps as made");
    verdicts.line(worst_read_factor <= must_read_factor_limit, "bytes read <= " + fixed(must_read_factor_limit, 0) +
                                                                   " x the records that must be read: worst " +
                                                                   fixed(worst_read_factor, 3) + " x");
    verdicts.line(peak < peak_rss_limit_kib,
                  "peak resident memory < 8 MiB: highest " + fixed(double(peak) / 1024, 2) + " MiB");
}

void judge_big_against_small(const std::vector<Row>& rows, Verdicts& verdicts)
{
    for (Mode mode : {Mode::test, Mode::normal, Mode::undo}) {
        const double ratio =
            double(find_row(rows, "big", mode).figures.rchar) / double(find_row(rows, "small", mode).figures.rchar);
        verdicts.line(ratio <= read_ratio_limit, std::string("bytes read, big / small archive, ") + mode_name(mode) +
                                                     " mode: " + fixed(ratio, 4) + " (limit " +
                                                     fixed(read_ratio_limit, 2) + ")");
    }
}

// Test, normal and undo runs on the small archive, then on the big one; each
// run is followed by a check of the archive.
std::vector<Row> run_modes(const Bench& bench)
{
    std::vector<Row> rows;
    for (const char* stem : {"small", "big"}) {
        for (Mode mode : {Mode::test, Mode::normal, Mode::undo})
            rows.push_back(run_mipshift(bench, stem, mode, true));
    }
    return rows;
}

// Rounds of normal and undo runs on the 200-map archive, then of every mode
// on the 2,000-map archive with mipshift and the floor in turn; the last
// round also checks the archives.
std::vector<Row> run_timing_rounds(const Bench& bench)
{
    std::vector<Row> timing;
    for (int round = 0; round < timing_rounds; ++round) {
        const bool check = round == timing_rounds - 1;
        for (Mode mode : {Mode::normal, Mode::undo})
            timing.push_back(run_mipshift(bench, "m200", mode, check));
        run_against_floor(bench, check, timing);
    }
    return timing;
}

// The fastest normal run of each archive stands for it, which keeps other
// work on the machine out of the comparison.
void judge_time_per_map(const std::vector<Row>& timing, Verdicts& verdicts)
{
    const auto normal_on = [](const char* stem) {
        return [stem](const Row& row) {
            return row.program == "mipshift" && row.mode == Mode::normal && row.target == stem;
        };
    };
    const double few = best_seconds(timing, normal_on("m200")) / find_row(timing, "m200", Mode::normal).plan->maps;
    const double many = best_seconds(timing, normal_on("big")) / find_row(timing, "big", Mode::normal).plan->maps;
    const double growth = many / few;
    verdicts.line(growth <= per_map_growth_limit, "time per renamed map roughly flat: " + fixed(few * 1e6, 1) +
                                                      " us at 200 maps, " + fixed(many * 1e6, 1) + " us at 2,000 (x" +
                                                      fixed(growth, 2) + ", limit " + fixed(per_map_growth_limit, 1) +
                                                      ")");
}

struct CallCounts {
    std::string strace;  // empty when strace is not installed
    SyscallCount program;
    SyscallCount floor;
    int64_t headers = 0;  // texture headers that each run reads
};

// A normal run of mipshift and of the floor on the 200-map archive under
// strace (whose counts per map are those of the 2,000-map one), each undone
// untraced by the same program. The undo runs join `rows`.
CallCounts count_calls(const Bench& bench, std::vector<Row>& rows)
{
    CallCounts counts;
    counts.strace = find_in_path("strace");
    if (counts.strace.empty())
        return counts;
    const ArchivePlan& plan = find_plan(bench, "m200");
    counts.headers = int64_t(plan.maps) * bench_textures_per_map;
    counts.program =
        count_file_calls(counts.strace, bench.mipshift, {"-y", "-c", plan.ini()}, bench.folder, plan.pak());
    rows.push_back(run_mipshift(bench, "m200", Mode::undo, true));
    counts.floor = count_file_calls(counts.strace, bench.floor, {"rename", plan.ini()}, bench.folder, plan.pak());
    rows.push_back(run_floor(bench, "m200", Mode::undo, true));
    std::printf("mipshift, normal mode, 200 maps: %s\n", counts.program.summary().c_str());
    std::printf("floor,    normal mode, 200 maps: %s\n", counts.floor.summary().c_str());
    std::printf("each undone untraced:\n");
    print_rows(rows);
    return counts;
}

void judge_calls(const CallCounts& counts, Verdicts& verdicts)
{
    if (counts.strace.empty()) {
        verdicts.skip("system calls on the archive per texture header: strace is not installed");
        return;
    }
    const double program = double(counts.program.calls) / double(counts.headers);
    const double floor = double(counts.floor.calls) / double(counts.headers);
    verdicts.line(counts.program.traced && counts.floor.traced && program <= calls_per_header_limit,
                  "system calls on the archive per texture header, normal mode: " + fixed(program, 3) + " (limit " +
                      fixed(calls_per_header_limit, 2) + "; floor " + fixed(floor, 3) + ")" +
                      (counts.program.traced && counts.floor.traced ? "" : "; a traced run failed"));
}

std::string absolute(const char* path)
{
    char* resolved = realpath(path, nullptr);
    const std::string text = resolved ? resolved : path;
    std::free(resolved);
    return text;
}

Bench make_bench(char** argv)
{
    Bench bench;
    // The programs run inside the folder: every path must be absolute.
    bench.mipshift = absolute(argv[1]);
    bench.mipscan = absolute(argv[2]);
    bench.floor = absolute(argv[3]);
    bench.folder = absolute(argv[4]);
    bench.pristine_map = make_bsp(bench_textures(false)).data;
    bench.renamed_map = make_bsp(bench_textures(true)).data;
    bench.plans = bench_plans(int64_t(bench.pristine_map.size()));
    for (const ArchivePlan& plan : bench.plans)
        bench.frames.push_back(read_archive_frame(bench.folder + "/" + plan.pak(), plan));
    return bench;
}

// The groups of rows, in the order they run; `make bench BENCH_ROWS="..."`
// names the ones to run (all of them when it is empty).
const char* const row_groups[] = {"modes",   "timing",   "calls", "scan",   "scan-cost",
                                  "scaling", "planning", "page",  "shaped", "shaped-large"};

bool known_group(const std::string& name)
{
    return std::find(std::begin(row_groups), std::end(row_groups), name) != std::end(row_groups);
}

// The groups named on the command line; none names them all.
struct Groups {
    std::vector<std::string> chosen;
    [[nodiscard]] bool runs(const char* group) const
    {
        return chosen.empty() || std::find(chosen.begin(), chosen.end(), group) != chosen.end();
    }
};

// Every group's rows, kept for the verdicts that follow them all.
struct Results {
    std::vector<Row> rows;
    std::vector<Row> timing;
    std::vector<Row> undone;
    CallCounts calls;
    std::vector<Row> scans;
    std::vector<Row> scan_cost;
    std::vector<ScalingRuns> scaling;
    std::vector<Row> planning;
    std::vector<Row> page_cost;
    ShapedRuns shaped;
    ShapedRuns shaped_large;
};

// mipshift and the floor on the archives, then mipscan -l on the big one.
void run_archive_groups(const Bench& bench, const Groups& groups, Results& results)
{
    if (groups.runs("modes")) {
        std::printf("\n");
        results.rows = run_modes(bench);
        print_rows(results.rows);
    }
    if (groups.runs("timing")) {
        std::printf(
            "\ntiming, %i rounds: normal and undo on 200 maps, then every mode on 2,000 maps with mipshift\n"
            "and the floor in turn:\n",
            timing_rounds);
        results.timing = run_timing_rounds(bench);
        print_rows(results.timing);
    }
    if (groups.runs("calls")) {
        std::printf("\nsystem calls on the archive (strace):\n");
        results.calls = count_calls(bench, results.undone);
    }
    if (groups.runs("scan")) {
        std::printf("\nmipscan -l and the floor's scan in turn on 2,000 maps, 3 rounds:\n");
        results.scans = run_scan_rounds(bench);
        print_rows(results.scans);
    }
}

// What mipscan's and mipshift's costs grow with.
void run_cost_groups(const Bench& bench, const Groups& groups, Results& results)
{
    if (groups.runs("scan-cost")) {
        std::printf(
            "\nmipscan's cost: maps of 5,000,000 absent texture slots, of %s bare 0x0 texture headers and\n"
            "of 1,000,000 offsets of one header beside a small map, and -l beside -l --html on archives of\n"
            "10,000 and 40,000 maps, 3 rounds:\n",
            bare_headers_text().c_str());
        results.scan_cost = run_scan_cost(bench);
        print_rows(results.scan_cost);
    }
    if (groups.runs("scaling")) {
        std::printf("\nscaling, test mode, a tenth of the work and all of it in turn, 3 rounds:\n");
        results.scaling = run_scaling(bench);
    }
    if (groups.runs("planning")) {
        std::printf("\nplanning: mipscan on 2,000 and 8,000 names, each clashing and plain, 3 rounds:\n");
        results.planning = run_planning_rounds(bench);
        print_rows(results.planning);
    }
    if (groups.runs("page")) {
        std::printf(
            "\nthe page's cost: mipscan on 240 maps in five folders, the text report alone, --html and\n"
            "-l --html in turn, 5 rounds:\n");
        results.page_cost = run_page_cost(bench);
        print_rows(results.page_cost);
    }
}

// mipscan on collections of a player's shape beside the floor's collection scan.
void run_shaped_groups(const Bench& bench, const Groups& groups, Results& results)
{
    if (groups.runs("shaped")) {
        std::printf(
            "\nmipscan beside the floor's collection scan on collections of a player's shape (250 and 1,000\n"
            "maps), processor time: 5 rounds at 250 maps, 3 at 1,000, interleaved; then 250 maps cold:\n");
        results.shaped = run_shaped(bench);
        print_rows(results.shaped.rows);
    }
    if (groups.runs("shaped-large")) {
        std::printf(
            "\nthe same on 2,500 maps and on one archive of 10,000, 3 rounds (writes about 3.5 GB, takes\n"
            "minutes):\n");
        results.shaped_large = run_shaped_large(bench);
        print_rows(results.shaped_large.rows);
    }
}

void judge_mipshift(const Groups& groups, const Results& results, Verdicts& verdicts)
{
    // Every run of mipshift, and every run beside the floor.
    std::vector<Row> all = results.rows;
    std::vector<Row> with_floor = results.timing;
    for (const Row& row : results.timing) {
        if (row.program == "mipshift")
            all.push_back(row);
    }
    for (const Row& row : results.undone)
        (row.program == "mipshift" ? all : with_floor).push_back(row);
    if (std::any_of(all.begin(), all.end(), [](const Row& row) { return !row.figures.peak_exact; }))
        std::printf(
            "\n* peak from rusage: ptrace was refused, so it is an upper bound that includes the forked runner\n");
    std::printf("\n");
    if (!all.empty())
        judge_runs(all, verdicts);
    if (groups.runs("modes"))
        judge_big_against_small(results.rows, verdicts);
    if (groups.runs("timing")) {
        judge_time_per_map(results.timing, verdicts);
        judge_against_floor(with_floor, verdicts);
    }
    if (groups.runs("calls"))
        judge_calls(results.calls, verdicts);
}

void judge_mipscan(const Groups& groups, const Results& results, Verdicts& verdicts)
{
    if (groups.runs("scan"))
        judge_scan_rounds(results.scans, verdicts);
    if (groups.runs("scaling"))
        judge_scaling(results.scaling, verdicts);
    if (groups.runs("planning"))
        judge_planning(results.planning, verdicts);
    if (groups.runs("scan-cost"))
        judge_scan_cost(results.scan_cost, verdicts);
    if (groups.runs("page"))
        judge_page_cost(results.page_cost, verdicts);
    if (groups.runs("shaped"))
        judge_shaped(results.shaped, verdicts);
    if (groups.runs("shaped-large"))
        judge_shaped_large(results.shaped_large, verdicts);
}

// The groups named after the folder, or exit status 2 with the usage.
bool read_groups(int argc, char** argv, Groups& groups)
{
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s <mipshift> <mipscan> <bench_floor> <folder made by make_bench> [<group> ...]\n"
                     "groups (all when none is named):",
                     argv[0]);
        for (const char* group : row_groups)
            std::fprintf(stderr, " %s", group);
        std::fprintf(stderr, "\n");
        return false;
    }
    groups.chosen.assign(argv + 5, argv + argc);
    for (const std::string& group : groups.chosen) {
        if (!known_group(group)) {
            std::fprintf(stderr, "run_bench: no group of rows is called \"%s\"\n", group.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Groups groups;
    if (!read_groups(argc, argv, groups))
        return 2;
    const Bench bench = make_bench(argv);
    for (size_t i = 0; i < bench.plans.size(); ++i) {
        if (bench.frames[i].empty()) {
            std::fprintf(stderr, "run_bench: cannot read %s/%s\n", argv[4], bench.plans[i].pak().c_str());
            return 2;
        }
    }
    for (const ArchivePlan& plan : bench.plans)
        std::printf("%-6s %5i maps, %2i of %i textures renamed in each, %8.1f MiB, records to read %.2f MiB\n",
                    plan.stem.c_str(), plan.maps, bench_renames_per_map, bench_textures_per_map,
                    double(plan.size) / (1 << 20), double(must_read_bytes(plan)) / (1 << 20));
    std::printf("\n%s\n", legend);
    Results results;
    run_archive_groups(bench, groups, results);
    run_cost_groups(bench, groups, results);
    run_shaped_groups(bench, groups, results);
    Verdicts verdicts;
    judge_mipshift(groups, results, verdicts);
    judge_mipscan(groups, results, verdicts);
    std::printf("\n%s\n", verdicts.failed == 0 ? "all targets met" : "some targets missed");
    return verdicts.failed == 0 ? 0 : 1;
}
