#include "scan/scan_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "base/platform.h"
#include "base/startup.h"
#include "mapfiles/formats.h"
#include "mipshift_version.h"
#include "scan/clash/clash_finder.h"
#include "scan/model/scan_console.h"
#include "scan/model/scan_help.h"
#include "scan/model/scan_options.h"
#include "scan/plan/config_check.h"
#include "scan/plan/config_output.h"
#include "scan/plan/config_writer.h"
#include "scan/plan/plan_findings.h"
#include "scan/plan/rename_plan.h"
#include "scan/plan/replacement_copies.h"
#include "scan/print/check_report.h"
#include "scan/print/next_step.h"
#include "scan/print/page_output.h"
#include "scan/print/run_messages.h"
#include "scan/print/scan_json.h"
#include "scan/print/scan_progress.h"
#include "scan/print/scan_report.h"
#include "scan/read/game_folders.h"
#include "scan/read/game_lumps.h"
#include "scan/read/map_reader.h"

namespace fs = std::filesystem;

namespace {

// The run works in the start directory (-d), as mipshift does; the folder it
// was started in is restored at the end, for callers that go on running.
class StartDirectory {
public:
    StartDirectory() : started_in_(fs::current_path(ec_)) {}
    ~StartDirectory()
    {
        if (entered_)
            fs::current_path(started_in_, ec_);
    }
    StartDirectory(const StartDirectory&) = delete;
    StartDirectory& operator=(const StartDirectory&) = delete;
    StartDirectory(StartDirectory&&) = delete;
    StartDirectory& operator=(StartDirectory&&) = delete;

    // False after reporting when `dir` can not be entered.
    bool enter(const std::string& dir)
    {
        if (dir.empty())
            return true;
        fs::current_path(dir, ec_);
        if (ec_) {
            say_start_not_entered(dir, ec_.message());
            return false;
        }
        entered_ = true;
        return true;
    }

private:
    std::error_code ec_;
    fs::path started_in_;
    bool entered_ = false;
};

// Checks what can be checked before anything is read; false after reporting.
bool settings_usable(const ScanOptions& options, const std::string& config_out)
{
    std::error_code ec;
    if (!options.start_dir.empty() && !fs::is_directory(options.start_dir, ec)) {
        say_start_not_folder(options.start_dir);
        return false;
    }
    if (options.config_out.empty())
        return true;
    // The scanned files are all .bsp or .pak files: this keeps -w off every one of them.
    if (chk_extension(options.config_out.c_str()) != type_unusable) {
        say_output_over_map("configuration file", options.config_out);
        return false;
    }
    return config_target_usable(config_out, options.config_out, options.replace);
}

// Puts the plan in the -w file, which only a scan without errors may
// replace; false after reporting why it was not written. `copies`: the
// replacement textures that its renames leave behind, which `command` copies.
bool write_renames(const ScanOptions& options, const std::string& target, const RenamePlan& plan, int errors,
                   std::size_t copies, const std::vector<DamagedFile>& damaged, const std::string& command)
{
    const char* const shown = options.config_out.c_str();
    if (errors > 0) {
        say_config_not_written(shown, NotWritten::scan_errors);
        return false;
    }
    // Checked again: the target may have changed during the scan.
    if (!config_target_usable(target, shown, options.replace))
        return false;
    WrittenConfig written;
    const std::string text = config_text(plan, "", written, damaged);
    if (written.failed) {
        say_config_not_written(shown, NotWritten::text_incomplete);
        return false;
    }
    // Line ends as the system's editors expect them; mipshift reads either.
    if (!write_config_file(target, shown, options.replace, text_with_system_line_ends(text)))
        return false;
    if (options.json_out == "-")
        return true;
    say_config_written(options.config_out, written, plan.left.size() + std::size_t(written.skipped), copies, command);
    return true;
}

const char* const json_word = "JSON file";

// Checks before the scan that the --json file (at the absolute path
// `target`) may be written; false after reporting. Standard output always may.
bool json_usable(const ScanOptions& options, const std::string& target)
{
    if (options.json_out.empty() || options.json_out == "-")
        return true;
    if (chk_extension(options.json_out.c_str()) != type_unusable) {
        say_output_over_map(json_word, options.json_out);
        return false;
    }
    return config_target_usable(target, options.json_out, options.replace, json_word);
}

// Writes the findings as JSON to the --json file or standard output; false
// after reporting.
bool write_json(const ScanOptions& options, const std::string& target, const ScanData& scan, const Findings& found,
                const ScanTotals& totals, int status, bool written)
{
    const std::string config = written ? options.config_out : "";
    if (options.json_out == "-") {
        print_findings_json(scan, found, totals, status, config);
        return true;
    }
    const auto document = [&](ByteSink& out) {
        write_findings_json(out, scan, found, totals, status, config);
        return true;
    };
    if (!write_output_file(target, options.json_out, options.replace, document, json_word))
        return false;
    say_json_written(options.json_out);
    return true;
}

SuggestedConfig suggested_config()
{
    SuggestedConfig suggested;
    for (int n = 1;; ++n) {
        suggested.name = n == 1 ? "glfix.ini" : "glfix" + std::to_string(n) + ".ini";
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(suggested.name, ec);
        // A folder that can not be looked at: -w itself will say why.
        if (ec || !fs::exists(status) || n == 1000)
            return suggested;
        suggested.existing.push_back(suggested.name);
    }
}

// The maps of every file, read with the progress line; -l lists each file's
// maps. Returns the files read; adds the errors reported to `errors`.
int read_files(const ScanOptions& options, const GameLayout& layout, ScanData& scan, int& errors)
{
    const std::vector<std::string>& files = layout.map_files;
    std::vector<int64_t> sizes;
    int64_t total = 0;
    for (const std::string& file : files) {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        sizes.push_back(ec ? 0 : int64_t(size));
        total += sizes.back();
    }
    ScanProgress progress(!options.quiet && is_terminal(console_err), int(files.size()), total);
    MapReader reader(scan, !options.sizes_only);
    reader.skip(&layout.skipped);
    int read = 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
        progress.next_file(files[f], sizes[f]);
        const std::size_t first = scan.maps.size();
        read += reader.read_map_file(files[f]) ? 1 : 0;
        // With --html the list is the page.
        if (options.list && options.html_out.empty())
            list_maps(scan, first, scan.maps.size());
    }
    progress.finish();
    errors += reader.errors();
    return read;
}

// Where the outputs go: -w, --html and --json name their files relative to
// the folder mipscan was started in (--json - is standard output).
struct OutputPaths {
    std::string config;
    std::string html;
    std::string json;
    std::vector<OutputFile> files;
};

OutputPaths output_paths(const ScanOptions& options)
{
    std::error_code ec;
    OutputPaths paths;
    paths.config = options.config_out.empty() ? "" : fs::absolute(options.config_out, ec).string();
    paths.html = options.html_out.empty() ? "" : fs::absolute(options.html_out, ec).string();
    paths.json = options.json_out.empty() || options.json_out == "-" ? "" : fs::absolute(options.json_out, ec).string();
    if (!paths.config.empty())
        paths.files.push_back({paths.config, options.config_out, "configuration file"});
    if (!paths.html.empty())
        paths.files.push_back({paths.html, options.html_out, "page"});
    if (!paths.json.empty())
        paths.files.push_back({paths.json, options.json_out, json_word});
    return paths;
}

// The loose files other than maps that the run reads: the game's lumps and
// the replacement textures.
std::vector<std::string> game_files_of(const ScanData& scan)
{
    std::vector<std::string> game_files;
    for (const GameLump& lump : scan.lumps)
        game_files.push_back(lump.file);
    for (const ReplacementFile& replacement : scan.replacements)
        game_files.push_back(replacement.file);
    return game_files;
}

// Writes what -c found as JSON to the --json file or standard output; false
// after reporting.
bool write_check_json_out(const ScanOptions& options, const std::string& target, const ScanData& scan,
                          const CheckResult& result)
{
    if (options.json_out == "-") {
        print_check_json(scan, result, options.config_in);
        return true;
    }
    const auto document = [&](ByteSink& out) {
        write_check_json(out, scan, result, options.config_in);
        return true;
    };
    if (!write_output_file(target, options.json_out, options.replace, document, json_word))
        return false;
    say_json_written(options.json_out);
    return true;
}

// The report of -c: each line's findings, the archives renamed inside, the
// clashes after the renames and the closing lines. The replacements left
// behind are warnings, given with the JSON too.
void report_check(const ScanOptions& options, const ScanData& scan, const CheckResult& result)
{
    const bool text = options.json_out != "-";
    if (text)
        report_findings(result.findings);
    report_left_behind(scan, result.played.left_behind);
    if (!text)
        return;
    report_archive_renames(result.played.archives, options.every_map);
    if (result.alongside) {
        report_clashes(scan, result.found);
        say_after_renames(result.files, result.found.counts.harmful() > 0);
    }
    report_check_outcome(options, result);
}

// With maps scanned alongside: the clashes after the renames, each one that a
// line wrote a finding of that line.
void find_clashes_after(ScanData& scan, const RenameCheck& check, CheckResult& result)
{
    // A rename onto a name of the engine's own textures stops the engine as any clash does.
    order_lumps(scan);
    read_conback_size(scan);
    add_engine_textures(scan);
    const std::vector<Clash> clashes = find_clashes(scan);
    result.found = build_findings(scan, clashes);
    result.unwritten = clashes_of_lines(scan, result.found, clashes, check, result.findings);
    // A clash a line wrote is that line's finding, among the others of the line.
    std::stable_sort(result.findings.begin(), result.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
}

// mipscan -c: the configuration file is named relative to the folder mipscan
// was started in, as mipshift's -c is; its paths relative to the start
// directory. Read, then the maps scanned alongside, then each usable target
// not among them, each rename played on them; with maps alongside, the
// clashes that remain.
int run_check(const ScanOptions& options, const OutputPaths& paths, StartDirectory& start)
{
    std::FILE* const stream = open_config_file(options.config_in.c_str());
    if (!stream) {
        say_config_unreadable(options.config_in);
        return 2;
    }
    // The configuration is named as the outputs are, before the start directory is entered.
    if (!outputs_apart_from_scanned(paths.files, {}, {options.config_in}) || !start.enter(options.start_dir)) {
        std::fclose(stream);
        return 2;
    }
    CheckedConfig config = read_checked_configuration(stream, options.config_in, options.undo);
    std::fclose(stream);
    if (config.failed)
        return 2;

    CheckResult result;
    result.alongside = !options.inputs.empty();
    ScanData scan;
    MapReader reader(scan, result.alongside && !options.sizes_only);
    ScannedFiles files;
    if (options.list)
        files.on_read = [&scan](std::size_t first, std::size_t past) { list_maps(scan, first, past); };
    const GameLayout layout = lay_out_game(options.inputs, scan, result.errors);
    if (!outputs_apart_from_scanned(paths.files, layout.map_files, game_files_of(scan)))
        return 2;
    reader.skip(&layout.skipped);
    for (const std::string& file : layout.map_files)
        files.read(file, reader, scan, path_spelling::as_named);
    result.files = layout.map_files.size();
    if (options.json_out != "-")
        report_layout(layout, options.every_map);
    RenameCheck check(scan);
    PlayedConfig played = play_configuration(config, check, reader, scan, files);
    gather_check(config, played, result);
    if (result.alongside)
        find_clashes_after(scan, check, result);
    result.errors += reader.errors();
    result.damaged = scan.damaged.size();
    report_check(options, scan, result);
    if (!options.json_out.empty() && !write_check_json_out(options, paths.json, scan, result))
        return 2;
    return result.status();
}

// mipscan --copy-replacements: the configuration read as -c reads it, in
// the renaming direction (the copies of -u are those the renames asked
// for), its renames played on the maps, and each copy of a replacement
// texture that a rename leaves behind made in the map's game folder (with
// -u: removed while it is still its source's bytes). Without folders, the
// game folders of the configuration's targets are searched.
int run_copies(const ScanOptions& options, StartDirectory& start)
{
    std::FILE* const stream = open_config_file(options.copy_config.c_str());
    if (!stream) {
        say_config_unreadable(options.copy_config);
        return 2;
    }
    if (!start.enter(options.start_dir)) {
        std::fclose(stream);
        return 2;
    }
    CheckedConfig config = read_checked_configuration(stream, options.copy_config, false);
    std::fclose(stream);
    if (config.failed)
        return 2;
    std::vector<std::string> inputs = options.inputs;
    if (inputs.empty()) {
        for (const pathentry* path = config.list.get(); path; path = path->next) {
            if (path->type == type_unusable)
                continue;
            const std::string folder = game_folder_of(path->full, path->type == type_pak);
            if (std::find(inputs.begin(), inputs.end(), folder) == inputs.end())
                inputs.push_back(folder);
        }
    }
    ScanData scan;
    MapReader reader(scan, false);
    ScannedFiles files;
    int errors = 0;
    const GameLayout layout = lay_out_game(inputs, scan, errors);
    reader.skip(&layout.skipped);
    for (const std::string& file : layout.map_files)
        files.read(file, reader, scan, path_spelling::as_named);
    RenameCheck check(scan);
    std::vector<LineCopy> copies;
    play_configuration(config, check, reader, scan, files, &copies);
    if (errors + reader.errors() > 0) {
        say_copies_refused(options.undo);
        return 2;
    }
    if (copies.empty()) {
        say_nothing_to_copy(options.copy_config, options.undo);
        return 0;
    }
    return make_replacement_copies(scan, copies, options.undo);
}

// What the scan found, and the plan of -w where a clash does harm (a tool
// texture's picture never shows).
struct ScanOutcome {
    std::vector<Clash> clashes;
    Findings found;
    RenamePlan plan;
};

ScanOutcome find_and_plan(ScanData& scan, PlanDetail detail)
{
    read_conback_size(scan);
    add_engine_textures(scan);
    ScanOutcome outcome;
    outcome.clashes = find_clashes(scan);
    outcome.found = build_findings(scan, outcome.clashes);
    if (outcome.found.counts.harmful() > 0) {
        outcome.plan = plan_renames(scan, outcome.clashes);
        add_plan(outcome.found, outcome.plan, detail);
    }
    return outcome;
}

// The report, then -w, the page and the JSON; the exit status. The errors
// are counted in `totals` alone, an output not written among them.
int report_and_write(const ScanOptions& options, const OutputPaths& paths, const ScanData& scan,
                     const ScanOutcome& outcome, const Palette& palette, ScanTotals totals,
                     const SuggestedConfig& suggested)
{
    const Findings& found = outcome.found;
    // With --json - the document is the whole of standard output.
    const bool text = options.json_out != "-";
    if (text) {
        report_clashes(scan, found, options.every_map);
        report_archive_renames(found.archives, options.every_map);
    }
    report_left_uses(scan, found);
    report_lost_replacements(scan, found, options.every_map, copies_command(options, suggested.name));
    if (text)
        report_totals(totals, found);
    const bool written = !options.config_out.empty() &&
                         write_renames(options, paths.config, outcome.plan, totals.errors, found.lost.size(),
                                       scan.damaged, copies_command(options, suggested.name));
    const bool renames = !outcome.plan.maps.empty();
    const std::string write_file = renames ? suggested.name : "";
    const bool page_written = options.html_out.empty() || write_page(options, paths.html, scan, found, written, palette,
                                                                     totals, check_command(options), write_file);
    const bool harmful = found.counts.harmful() > 0;
    if (text && totals.errors == 0 && harmful && (written || options.config_out.empty()))
        say_next_step(options, written, renames, suggested);
    if ((!options.config_out.empty() && !written) || !page_written)
        ++totals.errors;
    // A damaged map left out: the result covers the rest, never the whole game.
    const int status = totals.errors > 0 ? 2 : harmful || totals.damaged() > 0 ? 1 : 0;
    if (!options.json_out.empty() && !write_json(options, paths.json, scan, found, totals, status, written))
        return 2;
    return status;
}

// The run itself; see mipscan_main.
int run_scan(int argc, char** argv)
{
    ScanOptions options;
    if (!parse_scan_options(argc, argv, options))
        return 2;
    if (options.help) {
        show_scan_help();
        return 0;
    }
    if (options.version) {
        say_version(MIPSHIFT_VERSION_TEXT);
        return 0;
    }
    const OutputPaths paths = output_paths(options);
    Palette palette;
    if (!outputs_apart(paths.files, options.palette) || !settings_usable(options, paths.config) ||
        !page_usable(options, paths.html, palette) || !json_usable(options, paths.json))
        return 2;
    StartDirectory start;
    if (!options.config_in.empty())
        return run_check(options, paths, start);
    if (!options.copy_config.empty())
        return run_copies(options, start);
    // Looked at in the folder mipscan was started in, where -w names its file.
    const SuggestedConfig suggested = suggested_config();
    if (!start.enter(options.start_dir))
        return 2;

    ScanData scan;
    const std::vector<std::string> inputs = options.inputs.empty() ? std::vector<std::string>{"."} : options.inputs;
    int errors = 0;
    const GameLayout layout = lay_out_game(inputs, scan, errors);
    if (options.inputs.empty() && layout.map_files.empty())
        say_where_to_start();
    if (!outputs_apart_from_scanned(paths.files, layout.map_files, game_files_of(scan)))
        return 2;
    const int files = read_files(options, layout, scan, errors);
    order_lumps(scan);
    if (options.json_out != "-")
        report_layout(layout, options.every_map);
    // Only the page and the JSON show each map's fate.
    const bool fates = !options.json_out.empty() || !options.html_out.empty();
    const ScanOutcome outcome = find_and_plan(scan, fates ? PlanDetail::fates : PlanDetail::summary);
    return report_and_write(options, paths, scan, outcome, palette, scan_totals(scan, files, errors), suggested);
}

// Standard output that could not take the report: the user must not read
// its absence as a clean result. A reader that stopped reading (`| head`)
// had what it wanted: that ends the run quietly, as it ends other tools.
int output_checked(int status)
{
    const bool closed = console_out == stdout && started_without(1);
    errno = 0;
    const bool flushed = std::fflush(console_out) == 0;
    const bool reader_gone = (!flushed && errno == EPIPE) || console_write_error(console_out) == EPIPE;
    if ((flushed && !std::ferror(console_out) && !closed) || (reader_gone && !closed))
        return status;
    say_output_lost(closed);
    return 2;
}

}  // namespace

int mipscan_main(int argc, char** argv)
{
    start_program();
    scan_end_on_interrupt();
    int status = 2;
    // Out of memory, or a file name the system can not convert: an error,
    // never a crash.
    try {
        status = output_checked(run_scan(argc, argv));
    } catch (const std::exception& failure) {
        say_run_failed(failure.what());
    }
    keep_window_until_read();
    return status;
}
