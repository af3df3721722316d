/*
 * Runs a program on a planned archive and turns its counters and printed summary into a table row.
 * The mipshift and floor runners find the plan by its stem, build the arguments, let run_row
 * measure, and only then attach the plan and compare the archive. Rows point into the bench's list
 * of plans, so that list must outlive them and must not be reallocated.
 */
#include "bench_rows.h"

#include <algorithm>
#include <cstdio>

#include "archive_check.h"

namespace {

// "Textures found/changed: F / C" of the summary.
void read_summary(const std::string& out, Row& row)
{
    const std::string key = "Textures found/changed: ";
    // The last occurrence counts, so the same words earlier in the output do no harm.
    const size_t at = out.rfind(key);
    int found = 0;
    int changed = 0;
    // Unless both numbers parse, the row keeps its -1, which differs from a run that changed 0.
    if (at == std::string::npos || std::sscanf(out.c_str() + at + key.size(), "%d / %d", &found, &changed) != 2)
        return;
    row.found = found;
    row.changed = changed;
}

// An index, not a pointer, because the same number also selects the plan's entry in `frames`. An
// unknown stem gives the size of the list, so callers must pass a stem that is in it.
size_t plan_index(const Bench& bench, const char* stem)
{
    const auto named = [&](const ArchivePlan& plan) { return plan.stem == stem; };
    return size_t(std::find_if(bench.plans.begin(), bench.plans.end(), named) - bench.plans.begin());
}

// Needs row.plan to be set already.
void check_after(const Bench& bench, const char* stem, Row& row)
{
    const size_t index = plan_index(bench, stem);
    // A test run changes nothing and an undo puts the old names back, so both are held against the
    // pristine map.
    const bytes& map = row.mode == Mode::normal ? bench.renamed_map : bench.pristine_map;
    row.problem = check_archive(bench.folder + "/" + row.plan->pak(), *row.plan, bench.frames[index], map);
}

// The mode's option, if it has one.
std::vector<std::string> mode_option(Mode mode)
{
    if (mode == Mode::test)
        return {"-t"};
    if (mode == Mode::undo)
        return {"-u"};
    return {};
}

}  // namespace

const char* mode_name(Mode mode)
{
    return mode == Mode::test ? "test" : mode == Mode::normal ? "normal" : "undo";
}

const ArchivePlan& find_plan(const Bench& bench, const char* stem)
{
    return bench.plans[plan_index(bench, stem)];
}

Row run_row(const std::string& program, const std::string& exe, const std::vector<std::string>& args,
            const Bench& bench, const std::string& target, Mode mode, int cpu_limit_seconds)
{
    Row row;
    row.program = program;
    row.target = target;
    row.mode = mode;
    row.figures = measured_run(exe, args, bench.folder, cpu_limit_seconds);
    read_summary(row.figures.out, row);
    return row;
}

Row run_mipshift(const Bench& bench, const char* stem, Mode mode, bool check)
{
    const ArchivePlan& plan = find_plan(bench, stem);
    std::vector<std::string> args = mode_option(mode);
    // A bare file name is enough: measured_run changes into the bench folder before it starts the
    // program.
    args.insert(args.end(), {"-y", "-c", plan.ini()});
    Row row = run_row("mipshift", bench.mipshift, args, bench, stem, mode);
    row.plan = &plan;
    if (check)
        check_after(bench, stem, row);
    return row;
}

Row run_floor(const Bench& bench, const char* stem, Mode mode, bool check)
{
    const ArchivePlan& plan = find_plan(bench, stem);
    std::vector<std::string> args = {"rename"};
    const std::vector<std::string> option = mode_option(mode);
    args.insert(args.end(), option.begin(), option.end());
    args.push_back(plan.ini());
    Row row = run_row("floor", bench.floor, args, bench, stem, mode);
    row.plan = &plan;
    if (check)
        check_after(bench, stem, row);
    return row;
}

int64_t archive_bytes_written(const Row& row)
{
    // wchar counts console output too, so the lengths of the two captured streams come off. With
    // 1,128 bytes written and 1,000 of them console, 128 went to the archive.
    return row.figures.wchar - row.figures.console_bytes;
}

int expected_changes(const ArchivePlan& plan, Mode mode)
{
    // An undo changes as many names as the normal run: 2,000 maps with 8 renames each give 16,000.
    return mode == Mode::test ? 0 : plan.maps * bench_renames_per_map;
}

void print_rows(const std::vector<Row>& rows)
{
    std::printf("%-8s %-13s %-6s %8s %7s %12s %9s %11s %8s %6s %8s %8s %9s\n", "program", "target", "mode", "wall s",
                "cpu s", "rchar", "wchar", "read_bytes", "syscr", "syscw", "RSS MiB", "changed", "pak bytes");
    for (const Row& row : rows) {
        const RunFigures& f = row.figures;
        // An asterisk after the memory figure marks a peak that was not read at the program's exit
        // stop. The mark fills the eighth character of that column.
        std::printf("%-8s %-13s %-6s %8.3f %7.3f %12lld %9lld %11lld %8lld %6lld %7.2f%s %8d %9lld%s\n",
                    row.program.c_str(), row.target.c_str(), row.shown_mode ? row.shown_mode : mode_name(row.mode),
                    f.wall_seconds, f.cpu_seconds, static_cast<long long>(f.rchar), static_cast<long long>(f.wchar),
                    static_cast<long long>(f.read_bytes), static_cast<long long>(f.syscr),
                    static_cast<long long>(f.syscw), double(f.peak_rss_kib) / 1024, f.peak_exact ? " " : "*",
                    row.changed, static_cast<long long>(archive_bytes_written(row)),
                    f.signal != 0 ? "  (stopped by a signal)" : "");
    }
}

void Verdicts::line(bool pass, const std::string& text)
{
    std::printf("%s  %s\n", pass ? "PASS" : "FAIL", text.c_str());
    failed += pass ? 0 : 1;
}

void Verdicts::skip(const std::string& text)
{
    std::printf("SKIP  %s\n", text.c_str());
}

std::string fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string cpu_ratio_note(double program_cpu, double floor_cpu)
{
    // Without a floor time there is nothing to divide by, so the note is left out.
    return floor_cpu > 0 ? "; processor time x" + fixed(program_cpu / floor_cpu, 2) : "";
}
