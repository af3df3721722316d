/*
 * Runs one program on each scaling input at two sizes and judges whether time and peak memory stay
 * within limits as the work grows tenfold. run_scaling gathers the rows of each input, and
 * judge_scaling turns them into two verdict lines, one for time and one for memory. The helpers
 * rely on how run_scaling builds a series: it adds no further row after a stopped or long run.
 */
#include "scaling_runs.h"

#include <cstdio>
#include <string>

namespace {

constexpr int rounds = 3;
constexpr int cpu_limit_seconds = 15;
// A run this long is not repeated: against the other size its figure tells
// already, and repeating it would hold up the benchmark.
constexpr double repeat_below_seconds = 15;
// Growth in step with the work would give 10 and growth with its square about 100, so 15 tells
// them apart with room for noise.
constexpr double growth_limit = 15;  // time for 10x the work
constexpr int64_t peak_rss_limit_kib = 64 * 1024;

Row run_size(const Bench& bench, const std::string& ini)
{
    const std::string target = ini.substr(0, ini.find('.'));
    return run_row("mipshift", bench.mipshift, {"-t", "-y", "-c", ini}, bench, target, Mode::test, cpu_limit_seconds);
}

// Looking at the last row is enough: worth_repeating lets nothing follow a signalled run, so one
// can only stand at the end.
bool stopped(const std::vector<Row>& rows)
{
    return !rows.empty() && rows.back().figures.signal != 0;
}

bool worth_repeating(const std::vector<Row>& rows)
{
    return rows.empty() || (!stopped(rows) && rows.back().figures.wall_seconds < repeat_below_seconds);
}

// Every run ended by itself with status 0 and found every texture it was to find.
bool all_found(const std::vector<Row>& rows, int count)
{
    for (const Row& row : rows) {
        if (row.figures.status != 0 || row.found != count)
            return false;
    }
    return !rows.empty();
}

// 10000 as "10,000".
std::string thousands(int value)
{
    // Meant for 1,000 to 999,999: the padding keeps inner zeros, so 10005 splits into 10 and 005,
    // and just one comma is set.
    char text[16];
    std::snprintf(text, sizeof text, "%d,%03d", value / 1000, value % 1000);
    return text;
}

int64_t peak_kib(const std::vector<Row>& rows)
{
    int64_t peak = 0;
    for (const Row& row : rows)
        peak = std::max(peak, row.figures.peak_rss_kib);
    return peak;
}

}  // namespace

std::vector<ScalingRuns> run_scaling(const Bench& bench)
{
    std::vector<ScalingRuns> all;
    for (const ScalingInput& input : scaling_inputs()) {
        ScalingRuns runs;
        runs.input = input;
        // The sizes take turns within a round, so a slow drift in the machine's load falls on
        // both. One series may end before the other, which is why their lengths are reported
        // separately.
        for (int round = 0; round < rounds; ++round) {
            if (worth_repeating(runs.small))
                runs.small.push_back(run_size(bench, input.small_ini));
            if (worth_repeating(runs.large))
                runs.large.push_back(run_size(bench, input.large_ini));
        }
        std::vector<Row> shown = runs.small;
        shown.insert(shown.end(), runs.large.begin(), runs.large.end());
        print_rows(shown);
        all.push_back(runs);
    }
    return all;
}

void judge_scaling(const std::vector<ScalingRuns>& all, Verdicts& verdicts)
{
    const auto any = [](const Row&) { return true; };
    for (const ScalingRuns& runs : all) {
        const ScalingInput& input = runs.input;
        const std::string what =
            thousands(input.small_count) + " -> " + thousands(input.large_count) + " " + input.what + ": ";
        const bool ran = all_found(runs.small, input.small_count) && all_found(runs.large, input.large_count);
        const double small = best_seconds(runs.small, any);
        const double large = best_seconds(runs.large, any);
        std::string time_text;
        if (stopped(runs.large) || stopped(runs.small)) {
            time_text = "a run did not end within " + std::to_string(cpu_limit_seconds) + " s of processor time";
        } else if (!ran) {
            time_text = "a run failed or did not find every texture";
        } else {
            time_text = fixed(small, 3) + " s -> " + fixed(large, 3) + " s, x" + fixed(large / small, 1) +
                        " for 10x the work (limit " + fixed(growth_limit, 0) + ", best of " +
                        std::to_string(runs.small.size()) + " and " + std::to_string(runs.large.size()) +
                        cpu_ratio_note(best_seconds(runs.large, any, true), best_seconds(runs.small, any, true)) + ")";
        }
        // The limit is multiplied out, so the test needs no division: with 0.2 s for the small
        // size, the large one may take 3.0 s.
        verdicts.line(ran && large <= growth_limit * small, what + time_text);
        const int64_t peak = std::max(peak_kib(runs.small), peak_kib(runs.large));
        // The 64 in the text is written out by hand and must follow peak_rss_limit_kib.
        verdicts.line(ran && peak <= peak_rss_limit_kib, what + "peak resident memory " +
                                                             fixed(double(peak) / 1024, 2) + " MiB (limit 64)" +
                                                             (ran ? "" : "; a run did not finish"));
    }
}
