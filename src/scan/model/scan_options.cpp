/*
 * Turns the command line into a ScanOptions in one pass over argv, then checks that the options
 * given go together. An argument is taken as an input, a flag or an option with a value; two
 * tables map option names to pointers to members, so the loop sets a field without knowing which
 * one it is. An empty string in a value field stands for "not given", and both the test for
 * repeats and the final check rest on that. The first problem found is reported and the result is
 * false.
 */
#include "scan/model/scan_options.h"

#include "base/names.h"
#include "scan/model/scan_console.h"
#include "scan/model/scan_model.h"

namespace {

// The value after option `i`; false after reporting when there is none or it
// looks like another option. `dash`: a lone "-" (standard output) is a value.
bool take_value(int argc, char** argv, int& i, std::string& value, bool dash = false)
{
    // With `dash` set, "--json -" has a value, while "-w -" fails just as "-w -l" does, because
    // what follows begins with a dash.
    const bool lone_dash = dash && i + 1 < argc && std::string(argv[i + 1]) == "-";
    // The tests run left to right, so argv[i + 1] is read only when it exists. An empty value is
    // refused because the field would then look as if the option had not been given.
    if (i + 1 >= argc || (argv[i + 1][0] == '-' && !lone_dash) || argv[i + 1][0] == '\0') {
        scan_error("option %s needs a value (mipscan -? shows the options)\n", printable(argv[i]).c_str());
        return false;
    }
    // Moves the caller's index onto the value, so that its loop goes on with the argument after
    // it.
    value = argv[++i];
    return true;
}

// Options that only mean something beside another one; false after reporting.
bool options_fit(const ScanOptions& options)
{
    // Stays null when no rule is broken; when several are, the chain stops at the first and
    // reports that one.
    const char* problem = nullptr;
    if (!options.config_in.empty() && !options.config_out.empty())
        problem = "-c checks a configuration and -w writes one: give one of them";
    else if (!options.config_in.empty() && !options.html_out.empty())
        problem = "-c checks a configuration and --html shows a scan: give one of them";
    else if (options.replace && options.config_out.empty() && options.html_out.empty() &&
             (options.json_out.empty() || options.json_out == "-"))
        problem = "-f only goes with -w, --html or --json";
    else if (options.json_out == "-" && options.list && options.html_out.empty())
        problem = "--json - takes standard output, which the list of -l needs: give --json a file";
    else if (!options.palette.empty() && options.html_out.empty())
        problem = "--palette only goes with --html";
    else if (!options.copy_config.empty() && (!options.config_in.empty() || !options.config_out.empty() ||
                                              !options.html_out.empty() || !options.json_out.empty()))
        problem =
            "--copy-replacements makes the copies and does nothing else: give it without -c, -w, --html "
            "and --json";
    else if (options.undo && options.config_in.empty() && options.copy_config.empty())
        problem = "-u only goes with -c or --copy-replacements";
    if (problem)
        scan_error("%s (mipscan -? shows the options)\n", problem);
    return problem == nullptr;
}

// The option `arg` (lower-cased) that sets a flag, or nullptr.
bool* flag_of(ScanOptions& options, const std::string& arg)
{
    struct Flag {
        const char* name;
        bool ScanOptions::*flag;
    };
    static constexpr Flag flags[] = {
        {"-?", &ScanOptions::help},      {"-h", &ScanOptions::help},           {"-help", &ScanOptions::help},
        {"--help", &ScanOptions::help},  {"--version", &ScanOptions::version}, {"-l", &ScanOptions::list},
        {"-v", &ScanOptions::every_map}, {"-q", &ScanOptions::quiet},          {"-s", &ScanOptions::sizes_only},
        {"-f", &ScanOptions::replace},   {"-u", &ScanOptions::undo},
    };
    for (const Flag& flag : flags) {
        if (arg == flag.name)
            return &(options.*(flag.flag));
    }
    return nullptr;
}

// An option followed by a value. `dash`: a lone "-" (standard output) is a value.
struct ValueOption {
    const char* name;
    std::string ScanOptions::*value;
    bool dash;
};

const ValueOption* value_option(const std::string& arg)
{
    // Static, since the caller uses a pointer to an entry after the return.
    static const ValueOption options[] = {
        {"-w", &ScanOptions::config_out, false},
        {"-c", &ScanOptions::config_in, false},
        {"--html", &ScanOptions::html_out, false},
        {"--json", &ScanOptions::json_out, true},
        {"--palette", &ScanOptions::palette, false},
        {"-d", &ScanOptions::start_dir, false},
        {"--copy-replacements", &ScanOptions::copy_config, false},
    };
    for (const ValueOption& option : options) {
        if (arg == option.name)
            return &option;
    }
    return nullptr;
}

}  // namespace

bool parse_scan_options(int argc, char** argv, ScanOptions& options)
{
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        // Lowered for comparing only: inputs and values are stored from argv as typed.
        const std::string arg = ascii_lowered(argv[i]);
        // Tested before the inputs, because without a leading dash it would be taken for a file.
        // After "--" it is one.
        if (!options_end && arg == "/?") {
            options.help = true;
        } else if (options_end || arg.empty() || arg[0] != '-') {
            options.inputs.push_back(argv[i]);
        } else if (arg == "--") {
            options_end = true;
        } else if (bool* flag = flag_of(options, arg)) {
            *flag = true;
        } else if (const ValueOption* option = value_option(arg)) {
            // A second value would silently win over the first: which one was meant?
            if (!(options.*(option->value)).empty()) {
                scan_error("option %s is given twice: give it once (mipscan -? shows the options)\n",
                           printable(argv[i]).c_str());
                return false;
            }
            if (!take_value(argc, argv, i, options.*(option->value), option->dash))
                return false;
        } else {
            scan_error("unknown option \"%s\" (mipscan -? shows the options)\n", printable(argv[i]).c_str());
            return false;
        }
    }
    // Asking for help or the version skips the check of combinations, so "-u -?" succeeds where
    // "-u" alone is refused. A bad option or a missing value has already returned false by then.
    return options.help || options.version || options_fit(options);
}
