// What a mipscan run costs against what it is given: the memory of a map of
// millions of absent texture slots against its size and of a map of a
// million bare 0x0 texture headers against its texture lump, and the page of an
// archive's every map (-l --html) at 40,000 members against 10,000, each
// beside the plain scan of the same input.
#pragma once

#include <string>
#include <vector>

#include "bench_rows.h"

// The number of bare headers, for the lines that name it ("1,000,000").
std::string bare_headers_text();

// Writes the inputs into the bench folder and runs mipscan on them, several rounds.
std::vector<Row> run_scan_cost(const Bench& bench);
void judge_scan_cost(const std::vector<Row>& rows, Verdicts& verdicts);
