#include "cmdline/options.h"

#include <cstring>

#include "base/platform.h"
#include "cmdline/help.h"
#include "run/confirm.h"
#include "run/report.h"
#include "run/runstate.h"
#include "run/text.h"

namespace {

// Where one scan of the command line stands.
struct ParamScan {
    int argc;
    char** argv;
    int i;                // the argument being examined
    int dif;              // option values consumed so far
    int flag_help;        // the help text is to be shown
    int config_named;     // an earlier -c took a value
    int directory_named;  // an earlier -d took a value
};

// Parameters are numbered as the user sees them: an option and its value
// count as one parameter.
int parameter_number(const ParamScan& scan)
{
    return scan.i - scan.dif;
}

bool is_option(const char* arg, const char* name)
{
    return std::strcmp(arg, name) == 0;
}

// A bad parameter: the help text follows the scan and the run stops with 2.
void mark_bad(ParamScan& scan)
{
    scan.flag_help = 1;
    flag_error = 2;
}

// The value after -c or -d, consumed from the scan; nullptr when there is no
// next argument or it begins with "-". Such an argument has now been
// lower-cased and is examined on the next step as a parameter of its own.
const char* take_value(ParamScan& scan)
{
    if (scan.i + 1 >= scan.argc || chk_paramchar(scan.argv[scan.i + 1]))
        return nullptr;
    ++scan.i;
    ++scan.dif;
    return scan.argv[scan.i];
}

// -c <config file>: a later name replaces an earlier one, with a warning.
void check_config_option(ParamScan& scan)
{
    const int p = parameter_number(scan);
    const char* value = take_value(scan);
    if (!value) {
        report("Error on parameter %i: custom config file not named\n", p);
        mark_bad(scan);
        return;
    }
    if (scan.config_named) {
        report("Warning on parameter %i: a custom config file was already named\n", p);
        flag_warning = 1;
    }
    config_file = value;
    scan.config_named = 1;
}

// -d <directory>: a later directory replaces an earlier one, with a warning.
void check_directory_option(ParamScan& scan)
{
    const int p = parameter_number(scan);
    const char* value = take_value(scan);
    if (!value) {
        report("Error on parameter %i: start directory not named\n", p);
        mark_bad(scan);
        return;
    }
    if (scan.directory_named) {
        report("Warning on parameter %i: a start directory was already named\n", p);
        flag_warning = 1;
    }
    start_directory = value;
    scan.directory_named = 1;
}

// The switches: a repeat is only a warning and the switch stays on.
// Returns false when `arg` is none of them.
bool check_switch(const char* arg, int p)
{
    if (is_option(arg, "-y")) {
        if (flag_yes) {
            report("Warning on parameter %i: assume yes already defined\n", p);
            flag_warning = 1;
        }
        flag_yes = 1;
    } else if (is_option(arg, "-u")) {
        if (flag_undo) {
            report("Warning on parameter %i: undo already defined\n", p);
            flag_warning = 1;
        }
        flag_undo = 1;
    } else if (is_option(arg, "-t") || is_option(arg, "-test")) {
        if (flag_test) {
            report("Warning on parameter %i: test already defined\n", p);
            flag_warning = 1;
        }
        flag_test = 1;
    } else {
        return false;
    }
    return true;
}

// Examines argv[scan.i] (and, for -c and -d, the value after it). Every
// problem is reported; the scan always goes on to the next argument.
void check_argument(ParamScan& scan)
{
    char* arg = scan.argv[scan.i];
    const int p = parameter_number(scan);
    if (!chk_paramchar(arg)) {
        report("Error on position %i: \"%s\" is not a parameter\n", p, arg);
        mark_bad(scan);
        return;
    }
    if (check_switch(arg, p))
        return;
    if (is_option(arg, "-c")) {
        check_config_option(scan);
    } else if (is_option(arg, "-d")) {
        check_directory_option(scan);
    } else if (is_option(arg, "-?") || is_option(arg, "-h") || is_option(arg, "-help")) {
        // An assignment on purpose: help after the last bad parameter ends with 1.
        scan.flag_help = 1;
        flag_error = 1;
    } else {
        report("Error on parameter %i: \"%s\" is an unknown parameter\n", p, arg);
        mark_bad(scan);
    }
}

// Opens `config_file` into `cfg`; a failure is an error but shows no help.
void open_configuration()
{
    cfg = open_config_file(config_file);
    if (!cfg) {
        report("Error: could not open configuration file \"%s\"\n", config_file);
        flag_error = 2;
    }
}

}  // namespace

int chk_param(int argc, char** argv)
{
    flag_error = 0;
    flag_warning = 0;
    ParamScan scan{argc, argv, 1, 0, 0, 0, 0};
    for (; scan.i < argc; ++scan.i)
        check_argument(scan);

    // Opened whatever the command line held, so that a bad name is reported
    // together with the command-line problems.
    open_configuration();

    if (flag_error > 1)
        report("\n");
    if (scan.flag_help)
        display_help(argv[0]);
    if (flag_error != 0)
        return 1;

    display_settings();
    if (!confirm("\nDo you wish to proceed?"))
        return 1;  // declined: flag_error stays 0
    report("\n");
    return 0;
}

int chk_paramchar(char* text)
{
    if (text[0] != '-')
        return 0;
    strlower(text);
    return 1;
}
