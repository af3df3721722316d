// The pages of --html: the clash report as pictures (each variant of a
// clashing name side by side, as the engine would show it), and with -l a
// texture browser (every map with its textures). One self-contained file:
// the pictures are PNGs in data: URIs, each distinct picture once in the
// style sheet, which a small script loads as the reader scrolls (without
// scripts, all at once); nothing fetched. The pages are drawn by HtmlWriter
// (html_writer.h), so every name from a file is escaped.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/whole_file.h"

#include "scan/clash/findings.h"
#include "scan/model/scan_model.h"
#include "scan/print/scan_report.h"
#include "scan/read/palette.h"

struct PageInput {
    const ScanData* scan = nullptr;
    const Findings* found = nullptr;
    bool with_plan = false;  // the plan that `found` holds is shown under each variant (once -w wrote it)
    const Palette* palette = nullptr;
    std::string grey_why;  // why the colours are grey levels (palette->grey)
    ScanTotals totals;
    std::string config;        // with the plan: the -w file as the user named it
    std::string next_command;  // with the plan: the command that checks it
    std::string write_file;    // without it: the file -w should write, never one there; empty: no rename helps
    // Receives the number of maps whose pictures could not be read again
    // (each reported as an error): a page without them is not the scan's.
    int* unread_maps = nullptr;
};

// The clash report page, into `out` as it is made; returns its size in bytes.
std::size_t clash_page(const PageInput& input, ByteSink& out);

// The texture browser page (-l), the same way.
std::size_t browser_page(const PageInput& input, ByteSink& out);
