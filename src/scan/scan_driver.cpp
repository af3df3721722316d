#include "scan/scan_driver.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "mapfiles/formats.h"
#include "run/startup.h"
#include "scan/clash_finder.h"
#include "scan/config_writer.h"
#include "scan/file_finder.h"
#include "scan/image_reader.h"
#include "scan/rename_plan.h"
#include "scan/scan_console.h"
#include "scan/scan_help.h"
#include "scan/scan_options.h"
#include "scan/scan_report.h"

namespace {

// Checks what can be checked before anything is read; false after reporting.
bool settings_usable(const ScanOptions& options)
{
    std::error_code ec;
    if (!options.start_dir.empty() && !std::filesystem::is_directory(options.start_dir, ec)) {
        scan_error("start directory \"%s\" is not a folder\n", printable(options.start_dir).c_str());
        return false;
    }
    // The scanned files are all .bsp or .pak files: this keeps -w off every one of them.
    if (!options.config_out.empty() && chk_extension(options.config_out.c_str()) != type_unusable) {
        scan_error("the configuration file \"%s\" would overwrite a map file\n",
                   printable(options.config_out).c_str());
        return false;
    }
    return true;
}

// Plans the renames and writes them to the -w file.
void write_renames(const ScanOptions& options, const std::vector<ScanImage>& images,
                   const std::vector<Clash>& clashes)
{
    const RenamePlan plan = plan_renames(images, clashes);
    WrittenConfig written;
    if (!write_config(plan, options.config_out, options.start_dir, written))
        return;
    scan_say("Configuration \"%s\" written: %i renames in %i maps of %i files\n",
             printable(options.config_out).c_str(), written.renames, written.maps, written.files);
    if (plan.unfixed + written.skipped > 0)
        scan_say("Left as they are (see the warnings): %i\n", plan.unfixed + written.skipped);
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
    if (!settings_usable(options))
        return 2;
    if (options.inputs.empty())
        options.inputs.push_back(options.start_dir.empty() ? "." : options.start_dir);

    std::vector<ScanImage> images;
    int files = 0;
    for (const std::string& file : find_map_files(options.inputs))
        files += read_map_file(file, images) ? 1 : 0;
    if (options.list)
        list_images(images);
    const std::vector<Clash> clashes = find_clashes(images);
    report_clashes(images, clashes);
    report_totals(files, images, clashes);
    if (!options.config_out.empty())
        write_renames(options, images, clashes);
    if (scan_errors > 0)
        return 2;
    return clashes.empty() ? 0 : 1;
}

}  // namespace

int mipscan_main(int argc, char** argv)
{
    start_program();
    scan_errors = 0;
    // Out of memory, or a file name the system can not convert: an error,
    // never a crash.
    try {
        return run_scan(argc, argv);
    } catch (const std::exception& failure) {
        scan_error("%s\n", failure.what());
        return 2;
    }
}
