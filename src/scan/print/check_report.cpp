#include "scan/print/check_report.h"

#include <algorithm>

#include "scan/model/scan_console.h"

void report_findings(std::vector<Finding>& findings)
{
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    for (const Finding& finding : findings)
        scan_say("Line %i: %s\n", finding.line, finding.text.c_str());
    if (!findings.empty())
        scan_say("\n");
}

void report_left_behind(std::vector<Finding>& left_behind)
{
    std::stable_sort(left_behind.begin(), left_behind.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    for (const Finding& lost : left_behind)
        scan_warning("%s (line %i)\n", lost.text.c_str(), lost.line);
}
