// What every part of the runner shares: the programs and archives under
// test, one measured run as a table row, and the PASS/FAIL lines.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "bench_layout.h"
#include "measured_run.h"

enum class Mode { test, normal, undo };

const char* mode_name(Mode mode);

struct Bench {
    std::string mipshift;
    std::string mipscan;
    std::string floor;  // bench_floor
    std::string folder;
    std::vector<ArchivePlan> plans;
    bytes pristine_map;
    bytes renamed_map;
    std::vector<bytes> frames;  // header and directory of each plan as generated
};

struct Row {
    std::string program;                // "mipshift", "floor", "mipscan"
    std::string target;                 // archive stem or configuration
    const ArchivePlan* plan = nullptr;  // the archive run on, when it is one of the plans
    Mode mode = Mode::test;
    const char* shown_mode = nullptr;  // the mode column when it is not `mode`, e.g. "-l"
    RunFigures figures;
    int found = -1;  // from the summary; -1 when it is missing
    int changed = -1;
    std::string problem;  // what the archive check found; empty when fine
};

// Runs mipshift or the floor on a plan's archive with its configuration in
// `mode`; `check` compares the archive afterwards with what the mode leaves.
Row run_mipshift(const Bench& bench, const char* stem, Mode mode, bool check);
Row run_floor(const Bench& bench, const char* stem, Mode mode, bool check);

// Any program in the bench folder, for a row labelled `program` and `target`.
Row run_row(const std::string& program, const std::string& exe, const std::vector<std::string>& args,
            const Bench& bench, const std::string& target, Mode mode, int cpu_limit_seconds = 0);

const ArchivePlan& find_plan(const Bench& bench, const char* stem);

// Bytes the run wrote to anything but its console: the archive.
int64_t archive_bytes_written(const Row& row);

// Changes that a full run of `mode` on the plan makes.
int expected_changes(const ArchivePlan& plan, Mode mode);

void print_rows(const std::vector<Row>& rows);

// The fastest of the rows that `pick` selects and that ended with `status`
// (mipscan ends with 1 when it found clashes), in elapsed time or, with
// `cpu`, in processor time; 0 when there is none.
template <typename Pick>
double best_seconds(const std::vector<Row>& rows, Pick pick, bool cpu = false, int status = 0)
{
    double best = 0;
    for (const Row& row : rows) {
        const double seconds = cpu ? row.figures.cpu_seconds : row.figures.wall_seconds;
        if (pick(row) && row.figures.status == status)
            best = best == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// "; processor time x1.93", the same ratio in processor time: on a loaded
// machine elapsed time also holds the waits for a processor.
std::string cpu_ratio_note(double program_cpu, double floor_cpu);

struct Verdicts {
    int failed = 0;
    void line(bool pass, const std::string& text);
    void skip(const std::string& text);
};

// A figure with `decimals` decimals.
std::string fixed(double value, int decimals);
