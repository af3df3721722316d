#include "scan/scan_driver.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "base/platform.h"
#include "base/startup.h"
#include "mapfiles/formats.h"
#include "scan/clash_finder.h"
#include "scan/config_check.h"
#include "scan/config_output.h"
#include "scan/config_writer.h"
#include "scan/file_finder.h"
#include "scan/image_reader.h"
#include "scan/rename_plan.h"
#include "scan/scan_console.h"
#include "scan/scan_help.h"
#include "scan/scan_options.h"
#include "scan/scan_report.h"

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
            scan_error("can not enter the start directory \"%s\": %s\n", printable(dir).c_str(), ec_.message().c_str());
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
        scan_error("start directory \"%s\" is not a folder\n", printable(options.start_dir).c_str());
        return false;
    }
    if (options.config_out.empty())
        return true;
    // The scanned files are all .bsp or .pak files: this keeps -w off every one of them.
    if (chk_extension(options.config_out.c_str()) != type_unusable) {
        scan_error("the configuration file \"%s\" would overwrite a map file\n", printable(options.config_out).c_str());
        return false;
    }
    return config_target_usable(config_out, options.config_out, options.replace);
}

// Plans the renames and puts them in the -w file, which only a scan without
// errors (`read_errors`) may replace. False after reporting an error.
bool write_renames(const ScanOptions& options, const std::string& target, const ScanData& scan,
                   const std::vector<Clash>& clashes, int read_errors)
{
    const char* const shown = options.config_out.c_str();
    if (read_errors > 0) {
        scan_error("\"%s\" not written: the scan reported errors (an existing file is left as it was)\n",
                   printable(shown).c_str());
        return false;
    }
    const RenamePlan plan = plan_renames(scan, clashes);
    // Checked again: the target may have changed during the scan.
    if (!config_target_usable(target, shown, options.replace))
        return false;
    WrittenConfig written;
    const std::string text = config_text(plan, "", written);
    if (written.failed) {
        scan_error("\"%s\" not written: its text is incomplete (an existing file is left as it was)\n",
                   printable(shown).c_str());
        return false;
    }
    if (!write_config_file(target, shown, options.replace, text))
        return false;
    scan_say("Configuration \"%s\" written: %i renames in %i maps of %i files\n", printable(shown).c_str(),
             written.renames, written.maps, written.files);
    const std::size_t left = plan.unfixed.size() + std::size_t(written.skipped);
    if (left > 0)
        scan_say("Left as they are (see the warnings): %zu\n", left);
    return true;
}

// mipscan -c: the configuration file is named relative to the folder mipscan
// was started in, as mipshift's -c is; its paths relative to the start directory.
int run_check(const ScanOptions& options, StartDirectory& start)
{
    std::FILE* const stream = open_config_file(options.config_in.c_str());
    if (!stream) {
        scan_error("can not read the configuration file \"%s\"\n", printable(options.config_in).c_str());
        return 2;
    }
    const int status = start.enter(options.start_dir) ? check_configuration(stream, options.config_in, options) : 2;
    std::fclose(stream);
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
    // -w names its file relative to the folder mipscan was started in.
    std::error_code ec;
    const std::string config_out = options.config_out.empty() ? "" : fs::absolute(options.config_out, ec).string();
    if (!settings_usable(options, config_out))
        return 2;
    StartDirectory start;
    if (!options.config_in.empty())
        return run_check(options, start);
    if (!start.enter(options.start_dir))
        return 2;
    if (options.inputs.empty())
        options.inputs.push_back(".");

    ScanData scan;
    MapReader reader(scan, !options.sizes_only);
    int files = 0;
    int errors = 0;
    for (const std::string& file : find_map_files(options.inputs, errors)) {
        const std::size_t first = scan.images.size();
        files += reader.read_map_file(file) ? 1 : 0;
        if (options.list)
            list_images(scan, first, scan.images.size());
    }
    const std::vector<Clash> clashes = find_clashes(scan);
    report_clashes(scan.images, clashes);
    report_totals(files, scan.images, clashes);
    errors += reader.errors();
    if (!options.config_out.empty() && !write_renames(options, config_out, scan, clashes, errors))
        ++errors;
    if (errors > 0)
        return 2;
    return clashes.empty() ? 0 : 1;
}

}  // namespace

int mipscan_main(int argc, char** argv)
{
    start_program();
    // Out of memory, or a file name the system can not convert: an error,
    // never a crash.
    try {
        return run_scan(argc, argv);
    } catch (const std::exception& failure) {
        scan_error("%s\n", failure.what());
        return 2;
    }
}
