// How the cost of a run grows with the work: each scaling input is run with a
// tenth of the work and with all of it, in turn, several rounds.
#pragma once

#include <vector>

#include "bench_rows.h"
#include "scaling_layout.h"

struct ScalingRuns {
    ScalingInput input;
    std::vector<Row> small;
    std::vector<Row> large;
};

// Test-mode runs on every scaling input; a run that uses more than a limit of
// processor time is stopped, and a size whose run was stopped or took long is
// not run again.
std::vector<ScalingRuns> run_scaling(const Bench& bench);
void judge_scaling(const std::vector<ScalingRuns>& runs, Verdicts& verdicts);
