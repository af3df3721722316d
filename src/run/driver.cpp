#include "run/driver.h"

#include <cerrno>
#include <cstdio>
#include <new>

#include "base/platform.h"
#include "base/startup.h"
#include "cmdline/options.h"
#include "mapfiles/pak_walk.h"
#include "mipshift_version.h"
#include "renamelist/cfgfile.h"
#include "renamelist/renamelist.h"
#include "run/report.h"
#include "run/runstate.h"

namespace {

const char* const program_version = MIPSHIFT_VERSION_TEXT;

struct Tally {
    int pathes = 0;       // files found
    int maps = 0;         // maps found
    int texsfound = 0;    // textures found
    int texschanged = 0;  // textures changed
};

void print_banner()
{
    char banner[256];
    std::snprintf(banner, sizeof banner,
                  "Mipshift\n"
                  "The Mipshift project - texture renamer for Quake maps\n"
                  "Version %s\n\n",
                  program_version);
    report_block(banner);
}

Tally count_flags(const pathentry* start)
{
    Tally tally;
    for (const pathentry* path = start; path; path = path->next) {
        tally.pathes += path->found;
        for (const mapentry* map = path->maps; map; map = map->next) {
            tally.maps += map->found;
            for (const texentry* tex = map->textures; tex; tex = tex->next) {
                tally.texsfound += tex->found;
                tally.texschanged += tex->changed;
            }
        }
    }
    return tally;
}

void print_summary(const Tally& tally)
{
    report_out("--- Summary ---\n");
    report_out("Files found: %i\n", tally.pathes);
    report_out("Maps  found: %i\n", tally.maps);
    report_out("Textures found/changed: %i / %i\n\n", tally.texsfound, tally.texschanged);
    if (tally.maps != 0 && tally.texsfound == 0 && flag_undo == 0)
        report_out("No textures found, if you want to undo previous changes then use \"-u\"\n\n");
}

void enter_start_directory()
{
    if (start_directory && !change_directory(start_directory)) {
        report("Error: couldn't find start directory \"%s\"\n", start_directory);
        flag_error = 2;
    }
}

void close_config()
{
    if (cfg) {
        std::fclose(cfg);
        cfg = nullptr;
    }
}

// The run after start-up; false when it ends with the options (a bad
// parameter, the help text, the question declined). `start` receives the
// rename list, which the caller releases.
bool run_list(int argc, char** argv, pathentry*& start)
{
    outredirect = is_terminal(console_out) ? 0 : 1;
    print_banner();

    if (chk_param(argc, argv) != 0)
        return false;
    enter_start_directory();
    if (flag_error == 0)
        start = read_cfgfile();
    if (flag_error == 0) {
        process_list(start);
        print_summary(count_flags(start));
    }
    return true;
}

// mipshift -t is run for its report: one that standard output could not
// take (a full disk, a closed descriptor) ends the run with an error on the
// error stream, where a real run's renames are echoed anyway. A reader that
// quit early (a closed pipe, as `| head` does) had what it wanted.
bool test_report_lost()
{
    if (!flag_test)
        return false;
    errno = 0;
    const bool flushed = std::fflush(console_out) == 0;
    const int flush_error = errno;
    int error = console_write_error(console_out);
    if (error == 0 && (!flushed || std::ferror(console_out)))
        error = flush_error != 0 ? flush_error : EIO;
    if (console_out == stdout && started_without(1)) {
        console_write(console_err, "Error: couldn't write the report to standard output: it was closed\n");
        return true;
    }
    if (error == 0 || error == EPIPE)
        return false;
    console_write(console_err, "Error: couldn't write the report to standard output: %s\n", system_reason(error));
    return true;
}

}  // namespace

int mipshift_main(int argc, char** argv)
{
    start_program();
    reset_runstate();
    pathentry* start = nullptr;
    bool went_on = true;
    // Memory that runs out where nothing checks for it (a string, a list of
    // offsets) ends the run with an error. Each rename is one write of a whole
    // name, so the files hold old and new names, never part of one.
    try {
        went_on = run_list(argc, argv, start);
    } catch (const std::bad_alloc&) {
        report("Error: out of memory\n");
        flag_error = 2;
    }
    freemen(start);
    close_config();
    int status = flag_error;
    if (went_on && flag_error == 0) {
        report("Finished\n");
        status = test_report_lost() ? 2 : 0;
    }
    keep_window_until_read();
    return status;
}
