// How planning grows with the names: mipscan on the planning inputs, the
// clashing archive beside the plain scan of the same names, several rounds.
#pragma once

#include <vector>

#include "bench_rows.h"

std::vector<Row> run_planning_rounds(const Bench& bench);
void judge_planning(const std::vector<Row>& rows, Verdicts& verdicts);
