// The inputs of the planning runs: archives of two maps that use the same
// names, at other sizes (every name clashes, so mipscan plans a rename for
// each) or at one size (nothing clashes: the plain scan of the same names).
#pragma once

#include <string>
#include <vector>

#include "mapbuilder.h"

struct PlanningInput {
    int names = 0;
    bool clashing = false;
    [[nodiscard]] std::string pak() const;
};

// 2,000 and 8,000 names, each plain and clashing.
std::vector<PlanningInput> planning_inputs();

bytes planning_archive(const PlanningInput& input);
