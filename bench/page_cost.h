// What the page of --html costs beside the text report: mipscan on the
// collection of 240 maps in five folders (make_bench writes it into the
// bench folder's `bench_collection_folder`) with the report alone, with
// --html and with -l --html, in turn, several rounds.
#pragma once

#include <vector>

#include "bench_rows.h"

std::vector<Row> run_page_cost(const Bench& bench);
void judge_page_cost(const std::vector<Row>& rows, Verdicts& verdicts);
