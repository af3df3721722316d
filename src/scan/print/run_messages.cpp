/*
 * Words the messages of a run in one place: failures and refusals go out through scan_error,
 * results through scan_say. The functions return nothing and do not stop the run, so what follows
 * a message is up to the caller.
 */
#include "scan/print/run_messages.h"

#include "scan/model/scan_console.h"
#include "scan/model/scan_model.h"

void say_start_not_entered(const std::string& dir, const std::string& reason)
{
    // The string that shown_path returns lives until the whole call ends, so its c_str() is still
    // valid while the message is formatted.
    scan_error("can not enter the start directory \"%s\": %s\n", shown_path(dir).c_str(), reason.c_str());
}

void say_start_not_folder(const std::string& dir)
{
    scan_error("start directory \"%s\" is not a folder\n", shown_path(dir).c_str());
}

void say_output_over_map(const char* what, const std::string& path)
{
    scan_error("the %s \"%s\" would overwrite a map file\n", what, shown_path(path).c_str());
}

void say_config_not_written(const std::string& path, NotWritten why)
{
    scan_error("\"%s\" not written: %s (an existing file is left as it was)\n", shown_path(path).c_str(),
               why == NotWritten::scan_errors ? "the scan reported errors" : "its text is incomplete");
}

void say_json_written(const std::string& path)
{
    scan_say("JSON file \"%s\" written\n", shown_path(path).c_str());
}

void say_config_unreadable(const std::string& path)
{
    scan_error("can not read the configuration file \"%s\"\n", shown_path(path).c_str());
}

void say_after_renames(std::size_t files, bool clashing)
{
    // Names that still clash are a result of the check here, not an error, so both endings take
    // the same way out.
    scan_say("After the renames, with %s scanned alongside: %s\n", count_text(files, "file", "files").c_str(),
             clashing ? "texture names still clash" : "no clashing texture names");
}

void say_copies_refused(bool undo)
{
    scan_error("no copy %s: the game's files could not all be read (see above)\n", undo ? "removed" : "made");
}

void say_nothing_to_copy(const std::string& config, bool undo)
{
    scan_say("The renames of \"%s\" leave no replacement texture behind: nothing to %s\n", shown_path(config).c_str(),
             undo ? "remove" : "copy");
}

void say_version(const char* version)
{
    scan_say("mipscan %s\n", version);
}

void say_output_lost(bool closed)
{
    scan_error("could not write to standard output%s; the results are lost\n", closed ? " (it was closed)" : "");
}

void say_run_failed(const char* what)
{
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    scan_error("%s\n", what);
}
