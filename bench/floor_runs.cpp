/*
 * Runs mipshift and mipscan in turn with the floor on one archive and judges their fastest times
 * against it. Each running function yields rows that its judging function reads later; judging
 * starts no program and reports through Verdicts. Rounds against mipshift are appended to a list
 * the caller keeps, so several can be judged together, while the scan does all its rounds in one
 * call.
 */
#include "floor_runs.h"

#include <algorithm>
#include <string>

namespace {

constexpr int scan_rounds = 3;
constexpr double floor_ratio_limit = 1.2;
constexpr double scan_ratio_limit = 1.5;
// In KiB like peak_rss_kib, so 16,384 stands for 16 MiB.
constexpr int64_t scan_rss_limit_kib = 16 * 1024;
constexpr int64_t name_field_bytes = 16;
const char* const archive = "big";

// The target is compared too, so rows of runs on other archives may stand in the same list.
bool is(const Row& row, const char* program, Mode mode)
{
    return row.program == program && row.mode == mode && row.target == archive;
}

std::string seconds(double value)
{
    return fixed(value, 3) + " s";
}

// A floor run did what the program's run in the same mode does, wrote only
// name fields, and left the archive as it should be.
bool floor_run_right(const Row& row)
{
    // For 2,000 maps a normal or undo run must report 16,000 changes and write 256,000 bytes; a
    // test run must have 0 of both. An empty problem also means that no check was asked for, in
    // which case only the status and the counts decide.
    return row.figures.status == 0 && row.changed == expected_changes(*row.plan, row.mode) &&
           archive_bytes_written(row) == name_field_bytes * row.changed && row.problem.empty();
}

}  // namespace

void run_against_floor(const Bench& bench, bool check, std::vector<Row>& rows)
{
    // Each normal run is undone by the other program, so that every run
    // starts from the archive its mode expects.
    rows.push_back(run_mipshift(bench, archive, Mode::test, check));
    rows.push_back(run_floor(bench, archive, Mode::test, check));
    rows.push_back(run_mipshift(bench, archive, Mode::normal, check));
    rows.push_back(run_floor(bench, archive, Mode::undo, check));
    rows.push_back(run_floor(bench, archive, Mode::normal, check));
    // This last undo leaves the archive pristine again, so another round can follow.
    rows.push_back(run_mipshift(bench, archive, Mode::undo, check));
}

void judge_against_floor(const std::vector<Row>& rows, Verdicts& verdicts)
{
    // Counts every matching run, also one that failed, whereas best_seconds considers only those
    // that ended with status 0.
    const auto runs = [&](const char* program, Mode mode) {
        return int(std::count_if(rows.begin(), rows.end(), [&](const Row& row) { return is(row, program, mode); }));
    };
    bool floor_right = true;
    for (const Row& row : rows) {
        if (row.program != "floor")
            continue;
        // Printed before the verdict is combined, so each damaged archive is named even after an
        // earlier run has already failed.
        if (!row.problem.empty())
            std::printf("      %s after the floor's %s run: %s\n", row.plan->pak().c_str(), mode_name(row.mode),
                        row.problem.c_str());
        floor_right = floor_right && floor_run_right(row);
    }
    verdicts.line(floor_right,
                  "floor: every run changed what mipshift changes, wrote 16 x textures changed to the "
                  "archive and left it as mipshift does");
    for (Mode mode : {Mode::test, Mode::normal, Mode::undo}) {
        const auto program_runs = [&](const Row& row) { return is(row, "mipshift", mode); };
        const auto floor_runs = [&](const Row& row) { return is(row, "floor", mode); };
        const double program = best_seconds(rows, program_runs);
        const double floor = best_seconds(rows, floor_runs);
        // A ratio of 0 only stands in for a missing floor time. It would pass the limit, which is
        // why the verdict also requires both times to be above 0. For example, 0.055 s against
        // 0.050 s gives 1.10 and passes; 0.065 s gives 1.30 and fails.
        const double ratio = floor > 0 ? program / floor : 0;
        verdicts.line(
            floor > 0 && program > 0 && ratio <= floor_ratio_limit,
            std::string("time mipshift / floor, ") + mode_name(mode) + " mode, 2,000 maps: " + seconds(program) +
                " / " + seconds(floor) + " = " + fixed(ratio, 2) + " (limit " + fixed(floor_ratio_limit, 1) +
                ", best of " + std::to_string(runs("mipshift", mode)) + " and " + std::to_string(runs("floor", mode)) +
                cpu_ratio_note(best_seconds(rows, program_runs, true), best_seconds(rows, floor_runs, true)) + ")");
    }
}

std::vector<Row> run_scan_rounds(const Bench& bench)
{
    const ArchivePlan& plan = find_plan(bench, archive);
    std::vector<Row> rows;
    for (int round = 0; round < scan_rounds; ++round) {
        rows.push_back(run_row("mipscan", bench.mipscan, {"-l", plan.pak()}, bench, archive, Mode::test));
        // Neither command has a mode of its own; Mode::test only fills the field, and this text
        // replaces it in the table.
        rows.back().shown_mode = "-l";
        rows.push_back(run_row("floor", bench.floor, {"scan", plan.pak()}, bench, archive, Mode::test));
        rows.back().shown_mode = "scan";
    }
    // run_row leaves the plan unset, and judge_scan_rounds reads the number of maps through it.
    for (Row& row : rows)
        row.plan = &plan;
    return rows;
}

void judge_scan_rounds(const std::vector<Row>& rows, Verdicts& verdicts)
{
    bool all_read = true;
    int64_t peak = 0;
    for (const Row& row : rows) {
        // No clashes in the archive: mipscan ends with 0 and both count every texture.
        const std::string every_texture = " " + std::to_string(row.plan->maps * bench_textures_per_map) + " textures";
        // For 2,000 maps of 256 textures the output must contain " 512000 textures"; the leading
        // space keeps a longer number with the same ending from matching.
        all_read = all_read && row.figures.status == 0 && row.figures.out.find(every_texture) != std::string::npos;
        // Only mipscan is held to the memory limit, so the floor's peak is left out.
        if (row.program == "mipscan")
            peak = std::max(peak, row.figures.peak_rss_kib);
    }
    const auto scan_runs = [](const Row& row) { return row.program == "mipscan"; };
    const auto floor_runs = [](const Row& row) { return row.program == "floor"; };
    const double scan = best_seconds(rows, scan_runs);
    const double floor = best_seconds(rows, floor_runs);
    const double ratio = floor > 0 ? scan / floor : 0;
    // all_read demands status 0 of every run, so a failed mipscan cannot pass on a best time of 0.
    verdicts.line(all_read && floor > 0 && ratio <= scan_ratio_limit,
                  "time mipscan -l / floor (listing every map's textures, each picture read and hashed), 2,000 maps: " +
                      seconds(scan) + " / " + seconds(floor) + " = " + fixed(ratio, 2) + " (limit " +
                      fixed(scan_ratio_limit, 1) + ", best of " + std::to_string(scan_rounds) +
                      cpu_ratio_note(best_seconds(rows, scan_runs, true), best_seconds(rows, floor_runs, true)) +
                      (all_read ? "" : "; a run failed") + ")");
    verdicts.line(peak < scan_rss_limit_kib,
                  "mipscan -l, 2,000 maps: peak resident memory < 16 MiB: " + fixed(double(peak) / 1024, 2) + " MiB");
}
