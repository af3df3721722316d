/*
 * Runs mipscan over the clashing collection in rounds of three modes, then holds the best
 * processor time of each page mode against that of the text report. run_page_cost labels its rows
 * through shown_mode and judge_page_cost selects them by the same labels, so rows from elsewhere
 * would find no match. One failed run fails both verdicts.
 */
#include "page_cost.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "collection.h"

namespace {

constexpr int page_rounds = 5;
constexpr double page_limit = 2.0;       // --html against the report alone, processor time
constexpr double list_page_limit = 3.0;  // -l --html against the same
constexpr int page_cpu_limit_seconds = 60;

const char* const report_mode = "report";
const char* const page_mode = "html";
const char* const list_page_mode = "-lhtml";
const char* const page_file = "collection.html";
const char* const list_page_file = "collection-l.html";

int64_t file_size(const std::string& path)
{
    struct stat st;
    // A file that cannot be looked up gives -1, which keeps a missing page apart from an empty one
    // of 0 bytes.
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

Row page_row(const Bench& bench, const std::vector<std::string>& folders, std::vector<std::string> args,
             const char* shown)
{
    // The folders go after the options, as paths relative to the bench folder.
    for (const std::string& folder : folders)
        args.push_back(std::string(bench_collection_folder) + "/" + folder);
    Row row =
        run_row("mipscan", bench.mipscan, args, bench, bench_collection_folder, Mode::test, page_cpu_limit_seconds);
    // The row keeps only the pointer, so the label must outlive it; the string literals above do.
    row.shown_mode = shown;
    return row;
}

bool shown_as(const Row& row, const char* mode)
{
    // The null test comes first because a std::string must not be built from a null pointer.
    return row.shown_mode != nullptr && std::string(row.shown_mode) == mode;
}

}  // namespace

std::vector<Row> run_page_cost(const Bench& bench)
{
    std::vector<Row> rows;
    const std::vector<std::string> folders = clashing_collection().folders;
    for (int round = 0; round < page_rounds; ++round) {
        rows.push_back(page_row(bench, folders, {}, report_mode));
        rows.push_back(page_row(bench, folders, {"--html", page_file, "-f"}, page_mode));
        rows.push_back(page_row(bench, folders, {"-l", "--html", list_page_file, "-f"}, list_page_mode));
    }
    // The first row is the report of round 0, so page_rounds must be at least 1 and the report
    // must stay first in each round.
    const Row& report = rows.front();
    std::printf("text report: %lld lines, %zu bytes; page of --html: %lld bytes; page of -l --html: %lld bytes\n",
                static_cast<long long>(std::count(report.figures.out.begin(), report.figures.out.end(), '\n')),
                report.figures.out.size(), static_cast<long long>(file_size(bench.folder + "/" + page_file)),
                static_cast<long long>(file_size(bench.folder + "/" + list_page_file)));
    return rows;
}

void judge_page_cost(const std::vector<Row>& rows, Verdicts& verdicts)
{
    // The collection clashes: every run ends with status 1.
    bool all_ran = !rows.empty();
    for (const Row& row : rows)
        all_ran = all_ran && row.figures.status == 1 && row.figures.signal == 0;
    const auto best = [&](const char* mode) {
        return best_seconds(
            rows, [&](const Row& row) { return shown_as(row, mode); }, true, 1);
    };
    const double report = best(report_mode);
    const auto judge = [&](const char* mode, const char* what, double limit) {
        const double page = best(mode);
        // A report time of 0 gives ratio 0, which would pass any limit, so the verdict also asks
        // for report > 0. A page of 0.3 s beside a report of 0.2 s gives 1.5, within the limit of
        // 2.
        const double ratio = report > 0 ? page / report : 0;
        verdicts.line(all_ran && report > 0 && ratio <= limit,
                      std::string("processor time of ") + what +
                          " / the text report alone, 240 maps: " + fixed(page, 3) + " s / " + fixed(report, 3) +
                          " s = " + fixed(ratio, 2) + " (limit " + fixed(limit, 0) + ", best of " +
                          std::to_string(page_rounds) + (all_ran ? "" : "; a run failed") + ")");
    };
    judge(page_mode, "--html", page_limit);
    judge(list_page_mode, "-l --html", list_page_limit);
}
