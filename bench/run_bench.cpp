// Runs the program on the benchmark's archives in test, normal and undo mode,
// prints what each run cost and checks the targets: a run costs what the
// rename list and the archive directory ask for, not what the archive weighs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive_check.h"
#include "bench_layout.h"
#include "measured_run.h"

namespace {

constexpr double read_ratio_limit = 1.05;      // big archive against small one
constexpr double must_read_factor_limit = 4.0;  // bytes read against records needed
constexpr int64_t peak_rss_limit_kib = 8 * 1024;
constexpr double per_map_growth_limit = 1.5;   // time per map, 2,000 maps against 200
constexpr int timing_rounds = 3;
constexpr int64_t header_bytes = 40;

const char* const legend =
    "rchar, wchar: bytes through read and write calls (console output included); read_bytes: bytes\n"
    "fetched from storage (0 while the page cache holds the file); syscr, syscw: read and write calls;\n"
    "RSS: peak resident memory (VmHWM at the program's exit); changed: from the summary;\n"
    "pak bytes: wchar minus the bytes of standard output and error, i.e. written to the archive";

enum class Mode { test, normal, undo };

const char* mode_name(Mode mode)
{
    return mode == Mode::test ? "test" : mode == Mode::normal ? "normal" : "undo";
}

struct Bench {
    std::string exe;
    std::string folder;
    std::vector<ArchivePlan> plans;
    bytes pristine_map;
    bytes renamed_map;
    std::vector<bytes> frames;  // header and directory of each plan as generated
};

struct Row {
    const ArchivePlan* plan = nullptr;
    Mode mode = Mode::test;
    RunFigures figures;
    int changed = -1;       // from the summary; -1 when it is missing
    std::string problem;    // what the archive check found; empty when fine
};

// "Textures found/changed: F / C" of the summary gives C.
int textures_changed(const std::string& out)
{
    const std::string key = "Textures found/changed: ";
    const size_t at = out.rfind(key);
    int found = 0;
    int changed = 0;
    if (at == std::string::npos || std::sscanf(out.c_str() + at + key.size(), "%d / %d", &found, &changed) != 2)
        return -1;
    return changed;
}

int expected_changes(const ArchivePlan& plan, Mode mode)
{
    return mode == Mode::test ? 0 : plan.maps * bench_renames_per_map;
}

// Bytes the run wrote to anything but its console: the archive.
int64_t archive_bytes_written(const Row& row)
{
    return row.figures.wchar - row.figures.console_bytes;
}

Row run_mode(const Bench& bench, size_t plan_index, Mode mode, bool check)
{
    Row row;
    row.plan = &bench.plans[plan_index];
    row.mode = mode;
    std::vector<std::string> args;
    if (mode == Mode::test)
        args.push_back("-t");
    if (mode == Mode::undo)
        args.push_back("-u");
    args.insert(args.end(), {"-y", "-c", row.plan->ini()});
    row.figures = measured_run(bench.exe, args, bench.folder);
    row.changed = textures_changed(row.figures.out);
    if (check) {
        const bytes& map = mode == Mode::normal ? bench.renamed_map : bench.pristine_map;
        row.problem = check_archive(bench.folder + "/" + row.plan->pak(), *row.plan, bench.frames[plan_index], map);
    }
    return row;
}

void print_row(const Row& row)
{
    const RunFigures& f = row.figures;
    std::printf("%-6s %-6s %8.3f %12lld %9lld %11lld %8lld %6lld %7.2f%s %8d %9lld\n", row.plan->stem.c_str(),
                mode_name(row.mode), f.wall_seconds, static_cast<long long>(f.rchar),
                static_cast<long long>(f.wchar), static_cast<long long>(f.read_bytes),
                static_cast<long long>(f.syscr), static_cast<long long>(f.syscw), double(f.peak_rss_kib) / 1024,
                f.peak_exact ? " " : "*", row.changed, static_cast<long long>(archive_bytes_written(row)));
}

void print_header()
{
    std::printf("%-6s %-6s %8s %12s %9s %11s %8s %6s %8s %8s %9s\n", "pak", "mode", "wall s", "rchar", "wchar",
                "read_bytes", "syscr", "syscw", "RSS MiB", "changed", "pak bytes");
}

struct Verdicts {
    int failed = 0;
    void line(bool pass, const std::string& text)
    {
        std::printf("%s  %s\n", pass ? "PASS" : "FAIL", text.c_str());
        failed += pass ? 0 : 1;
    }
};

// A figure with `decimals` decimals.
std::string fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

const Row& find_row(const std::vector<Row>& rows, const std::string& stem, Mode mode)
{
    return *std::find_if(rows.begin(), rows.end(),
                         [&](const Row& row) { return row.plan->stem == stem && row.mode == mode; });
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
    verdicts.line(writes_exact, "bytes written to the archive (wchar - console bytes) = 40 x textures changed, every run");
    verdicts.line(contents_ok, "archives compared byte for byte: only renamed headers differ, test and undo leave the maps as made");
    verdicts.line(worst_read_factor <= must_read_factor_limit,
                  "bytes read <= " + fixed(must_read_factor_limit, 0) + " x the records that must be read: worst " +
                      fixed(worst_read_factor, 3) + " x");
    verdicts.line(peak < peak_rss_limit_kib,
                  "peak resident memory < 8 MiB: highest " + fixed(double(peak) / 1024, 2) + " MiB");
}

void judge_big_against_small(const std::vector<Row>& rows, Verdicts& verdicts)
{
    for (Mode mode : {Mode::test, Mode::normal, Mode::undo}) {
        const double ratio = double(find_row(rows, "big", mode).figures.rchar) /
                             double(find_row(rows, "small", mode).figures.rchar);
        verdicts.line(ratio <= read_ratio_limit,
                      std::string("bytes read, big / small archive, ") + mode_name(mode) + " mode: " +
                          fixed(ratio, 4) + " (limit " + fixed(read_ratio_limit, 2) + ")");
    }
}

double per_map(const Row& row)
{
    return row.figures.wall_seconds / row.plan->maps;
}

size_t plan_index(const Bench& bench, const char* stem)
{
    const auto named = [&](const ArchivePlan& plan) { return plan.stem == stem; };
    return size_t(std::find_if(bench.plans.begin(), bench.plans.end(), named) - bench.plans.begin());
}

// Test, normal and undo runs on the small archive, then on the big one; each
// run is followed by a check of the archive.
std::vector<Row> run_modes(const Bench& bench)
{
    std::vector<Row> rows;
    for (const char* stem : {"small", "big"}) {
        for (Mode mode : {Mode::test, Mode::normal, Mode::undo})
            rows.push_back(run_mode(bench, plan_index(bench, stem), mode, true));
    }
    return rows;
}

// Normal and undo runs in turn on the 200-map and the 2,000-map archive,
// several rounds; the last round also checks the archives.
std::vector<Row> run_timing_rounds(const Bench& bench)
{
    std::vector<Row> timing;
    for (int round = 0; round < timing_rounds; ++round) {
        for (const char* stem : {"m200", "big"}) {
            for (Mode mode : {Mode::normal, Mode::undo})
                timing.push_back(run_mode(bench, plan_index(bench, stem), mode, round == timing_rounds - 1));
        }
    }
    return timing;
}

void print_rows(const std::vector<Row>& rows)
{
    print_header();
    for (const Row& row : rows)
        print_row(row);
}

// The fastest normal run of each archive stands for it, which keeps other
// work on the machine out of the comparison.
void judge_time_per_map(const std::vector<Row>& timing, Verdicts& verdicts)
{
    double few = 0;
    double many = 0;
    for (const Row& row : timing) {
        if (row.mode != Mode::normal)
            continue;
        double& best = row.plan->stem == "big" ? many : few;
        best = best == 0 ? per_map(row) : std::min(best, per_map(row));
    }
    const double growth = many / few;
    verdicts.line(growth <= per_map_growth_limit,
                  "time per renamed map roughly flat: " + fixed(few * 1e6, 1) + " us at 200 maps, " +
                      fixed(many * 1e6, 1) + " us at 2,000 (x" + fixed(growth, 2) + ", limit " +
                      fixed(per_map_growth_limit, 1) + ")");
}

std::string absolute(const char* path)
{
    char* resolved = realpath(path, nullptr);
    const std::string text = resolved ? resolved : path;
    std::free(resolved);
    return text;
}

Bench make_bench(const char* exe, const char* folder)
{
    Bench bench;
    // The program runs inside the folder: both must be absolute.
    bench.exe = absolute(exe);
    bench.folder = absolute(folder);
    bench.pristine_map = make_bsp(bench_textures(false)).data;
    bench.renamed_map = make_bsp(bench_textures(true)).data;
    bench.plans = bench_plans(int64_t(bench.pristine_map.size()));
    for (const ArchivePlan& plan : bench.plans)
        bench.frames.push_back(read_archive_frame(bench.folder + "/" + plan.pak(), plan));
    return bench;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program> <folder made by make_bench>\n", argv[0]);
        return 2;
    }
    const Bench bench = make_bench(argv[1], argv[2]);
    for (size_t i = 0; i < bench.plans.size(); ++i) {
        if (bench.frames[i].empty()) {
            std::fprintf(stderr, "run_bench: cannot read %s/%s\n", argv[2], bench.plans[i].pak().c_str());
            return 2;
        }
    }
    for (const ArchivePlan& plan : bench.plans)
        std::printf("%-6s %5i maps, %2i of %i textures renamed in each, %8.1f MiB, records to read %.2f MiB\n",
                    plan.stem.c_str(), plan.maps, bench_renames_per_map, bench_textures_per_map,
                    double(plan.size) / (1 << 20), double(must_read_bytes(plan)) / (1 << 20));
    std::printf("\n%s\n\n", legend);
    const std::vector<Row> rows = run_modes(bench);
    print_rows(rows);
    std::printf("\ntiming, %i rounds of normal and undo runs on 200 and 2,000 maps:\n", timing_rounds);
    const std::vector<Row> timing = run_timing_rounds(bench);
    print_rows(timing);

    std::vector<Row> all = rows;
    all.insert(all.end(), timing.begin(), timing.end());
    if (std::any_of(all.begin(), all.end(), [](const Row& row) { return !row.figures.peak_exact; }))
        std::printf("\n* peak from rusage: ptrace was refused, so it is an upper bound that includes the forked runner\n");
    std::printf("\n");
    Verdicts verdicts;
    judge_runs(all, verdicts);
    judge_big_against_small(rows, verdicts);
    judge_time_per_map(timing, verdicts);
    std::printf("\n%s\n", verdicts.failed == 0 ? "all targets met" : "some targets missed");
    return verdicts.failed == 0 ? 0 : 1;
}
