#include "planning_runs.h"

#include <string>

#include "planning_layout.h"

namespace {

constexpr int planning_rounds = 3;
// Planning 4 times the names may cost at most this many times as much (n log n, with room).
constexpr double planning_growth_limit = 6.0;
constexpr int planning_cpu_limit_seconds = 60;

}  // namespace

std::vector<Row> run_planning_rounds(const Bench& bench)
{
    std::vector<Row> rows;
    for (int round = 0; round < planning_rounds; ++round) {
        for (const PlanningInput& input : planning_inputs()) {
            rows.push_back(run_row("mipscan", bench.mipscan, {"-q", "-s", input.pak()}, bench, input.pak(), Mode::test,
                                   planning_cpu_limit_seconds));
            rows.back().shown_mode = "scan";
        }
    }
    return rows;
}

void judge_planning(const std::vector<Row>& rows, Verdicts& verdicts)
{
    bool all_ran = true;
    const auto best = [&](const PlanningInput& input) {
        const std::string pak = input.pak();
        // A clash ends mipscan with 1, a clean scan with 0.
        for (const Row& row : rows) {
            if (row.target == pak)
                all_ran = all_ran && row.figures.status == (input.clashing ? 1 : 0);
        }
        return best_seconds(
            rows, [&](const Row& row) { return row.target == pak; }, true, input.clashing ? 1 : 0);
    };
    // The planning: the clashing scan less the plain scan of as many names.
    const double small = best({2000, true}) - best({2000, false});
    const double large = best({8000, true}) - best({8000, false});
    const double ratio = small > 0 ? large / small : 0;
    verdicts.line(all_ran && small > 0 && ratio <= planning_growth_limit,
                  "processor time of planning (clashing scan - plain scan), 8,000 / 2,000 names: " + fixed(large, 3) +
                      " s / " + fixed(small, 3) + " s = " + fixed(ratio, 2) + " (limit " +
                      fixed(planning_growth_limit, 1) + ", best of " + std::to_string(planning_rounds) +
                      (all_ran ? "" : "; a run failed") + ")");
}
