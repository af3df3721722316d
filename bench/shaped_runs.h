// mipscan on collections shaped like a player's (shaped_collection.h) beside
// the floor's collection scan: processor time of every mode in interleaved
// rounds (medians), the cost of each map added, the peak memory, and the
// bytes read from storage with a cold cache.
#pragma once

#include <vector>

#include "bench_rows.h"

struct ShapedRuns {
    std::vector<Row> rows;
    bool written = false;       // every collection was written
    bool listing_same = false;  // the floor's listing is mipscan -l's
    bool hashes_same = false;   // every picture hash of the JSON is one of the floor's
    int64_t json_bytes = -1;    // of the document of --json at 1,000 maps
    std::string cold_note;      // why the cold rows were skipped; empty when they ran
    int64_t cold_program = -1;  // read_bytes of the cold runs
    int64_t cold_floor = -1;
};

// 250 and 1,000 maps: written into the bench folder, measured, deleted.
ShapedRuns run_shaped(const Bench& bench);
void judge_shaped(const ShapedRuns& runs, Verdicts& verdicts);

// 2,500 maps and one archive of 10,000: the same, fewer modes.
ShapedRuns run_shaped_large(const Bench& bench);
void judge_shaped_large(const ShapedRuns& runs, Verdicts& verdicts);
