/*
 * Words a check's results for the text report: findings go out through scan_say and left-behind
 * textures through scan_warning, one message each in the order given, and an empty list prints
 * nothing.
 */
#include "scan/print/check_report.h"

#include "scan/clash/findings.h"
#include "scan/model/scan_console.h"

void report_findings(const std::vector<Finding>& findings)
{
    for (const Finding& finding : findings)
        scan_say("Line %i: %s\n", finding.line, finding.text.c_str());
    if (!findings.empty())
        scan_say("\n");
}

void report_left_behind(const ScanData& scan, const std::vector<LeftBehind>& left_behind)
{
    for (const LeftBehind& lost : left_behind)
        scan_warning("%s: %s (line %i)\n", map_label(scan.maps[lost.map]).c_str(),
                     lost_text(lost.oldname, lost.newname, lost.copy).c_str(), lost.line);
}
