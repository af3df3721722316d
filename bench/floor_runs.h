// The program and mipscan side by side with the floor: the least work a run
// can do on the same archive (one positioned read per record that must be
// read, one positioned write per rename). Runs alternate, so that other load
// on the machine falls on both alike, and the fastest of each kind counts.
#pragma once

#include <vector>

#include "bench_rows.h"

// One round of mipshift and the floor in turn on the 2,000-map archive, in
// every mode, appended to `rows`; `check` checks the archive after each run.
void run_against_floor(const Bench& bench, bool check, std::vector<Row>& rows);
// The fastest run of each program and mode among `rows` stands for it.
void judge_against_floor(const std::vector<Row>& rows, Verdicts& verdicts);

// mipscan -l and the floor's scan in turn on the 2,000-map archive.
std::vector<Row> run_scan_rounds(const Bench& bench);
void judge_scan_rounds(const std::vector<Row>& rows, Verdicts& verdicts);
