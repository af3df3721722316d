// What a plan does, put into the findings that the printers read.
#pragma once

#include <cstdint>

#include "scan/clash/findings.h"
#include "scan/plan/rename_plan.h"

// How much of the plan the printers read: the text report only what it
// leaves, the replacements lost and the archives; the page and the JSON
// also each map's fate.
enum class PlanDetail : uint8_t { summary, fates };

// Adds to `found` what `plan` leaves, the replacements it loses and the
// archives it renames inside; with `fates`, what it does to each map of each variant.
void add_plan(Findings& found, const RenamePlan& plan, PlanDetail detail = PlanDetail::fates);
