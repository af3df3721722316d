/*
 * Reads the command line in one pass and then checks that the chosen options fit together.
 * parse_scan_options compares each argument in lower case but stores it as typed, and take_value
 * moves the loop's index past an option's value. options_fit runs last because options may come in
 * any order. Each failure is reported where it is found and ends the parse with false, leaving the
 * options partly filled.
 */
#include "scan/scan_options.h"

#include "base/names.h"
#include "scan/scan_console.h"
#include "scan/scan_model.h"

namespace {

// The value after option `i`; false after reporting when there is none or it
// looks like another option. `dash`: a lone "-" (standard output) is a value.
bool take_value(int argc, char** argv, int& i, std::string& value, bool dash = false)
{
    const bool lone_dash = dash && i + 1 < argc && std::string(argv[i + 1]) == "-";
    // The bounds test must come first, since the others read argv[i + 1]. A file whose name starts
    // with a dash has to be given with a folder, as in ./-x.cfg.
    if (i + 1 >= argc || (argv[i + 1][0] == '-' && !lone_dash) || argv[i + 1][0] == '\0') {
        scan_error("option %s needs a value (mipscan -? shows the options)\n", printable(argv[i]).c_str());
        return false;
    }
    // The index moves only on success; the caller's loop then steps over the value instead of
    // reading it as an input.
    value = argv[++i];
    return true;
}

// Options that only mean something beside another one; false after reporting.
bool options_fit(const ScanOptions& options)
{
    const char* problem = nullptr;
    // The first rule that fails gives the only message. For -f, a JSON document sent to standard
    // output does not count as a target: "-f --json -" is refused, while "-f --json out.json"
    // passes.
    if (!options.config_in.empty() && !options.config_out.empty())
        problem = "-c checks a configuration and -w writes one: give one of them";
    else if (!options.config_in.empty() && !options.html_out.empty())
        problem = "-c checks a configuration and --html shows a scan: give one of them";
    else if (!options.config_in.empty() && !options.json_out.empty())
        problem = "-c checks a configuration and --json shows a scan: give one of them";
    else if (options.replace && options.config_out.empty() && options.html_out.empty() &&
             (options.json_out.empty() || options.json_out == "-"))
        problem = "-f only goes with -w, --html or --json";
    else if (options.json_out == "-" && options.list && options.html_out.empty())
        problem = "--json - takes standard output, which the list of -l needs: give --json a file";
    else if (!options.palette.empty() && options.html_out.empty())
        problem = "--palette only goes with --html";
    else if (options.undo && options.config_in.empty())
        problem = "-u only goes with -c";
    if (problem)
        scan_error("%s (mipscan -? shows the options)\n", problem);
    return problem == nullptr;
}

}  // namespace

// NOLINTNEXTLINE(readability-function-cognitive-complexity): longer than the check allows; to be split up
bool parse_scan_options(int argc, char** argv, ScanOptions& options)
{
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = ascii_lowered(argv[i]);
        // Tested before the next branch, which would take it for a file because it has no leading
        // dash.
        if (!options_end && arg == "/?") {
            options.help = true;
        } else if (options_end || arg.empty() || arg[0] != '-') {
            // The original spelling is kept, since file names can be case-sensitive. After "--"
            // even "-l" lands here.
            options.inputs.push_back(argv[i]);
        } else if (arg == "--") {
            options_end = true;
        } else if (arg == "-?" || arg == "-h" || arg == "-help" || arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "-l") {
            options.list = true;
        } else if (arg == "-v") {
            options.every_map = true;
        } else if (arg == "-q") {
            options.quiet = true;
        } else if (arg == "-s") {
            options.sizes_only = true;
        } else if (arg == "-f") {
            options.replace = true;
        } else if (arg == "-u") {
            options.undo = true;
        } else if (arg == "-w") {
            if (!take_value(argc, argv, i, options.config_out))
                return false;
        } else if (arg == "-c") {
            if (!take_value(argc, argv, i, options.config_in))
                return false;
        } else if (arg == "--html") {
            if (!take_value(argc, argv, i, options.html_out))
                return false;
        } else if (arg == "--json") {
            // Only this option accepts a lone dash as its value; anywhere else before "--" it is
            // refused.
            if (!take_value(argc, argv, i, options.json_out, true))
                return false;
        } else if (arg == "--palette") {
            if (!take_value(argc, argv, i, options.palette))
                return false;
        } else if (arg == "-d") {
            if (!take_value(argc, argv, i, options.start_dir))
                return false;
        } else {
            scan_error("unknown option \"%s\" (mipscan -? shows the options)\n", printable(argv[i]).c_str());
            return false;
        }
    }
    // A request for help or the version succeeds even beside options that do not fit together,
    // such as -u without -c. Unknown options have already failed above.
    return options.help || options.version || options_fit(options);
}
