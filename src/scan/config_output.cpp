/*
 * Guards and writes the files a run produces: the target is checked before the scan, and the
 * finished text goes to write_whole_file() afterwards. Both steps report their own failures
 * through scan_error() and return a bool, so a caller has nothing left to print. `target` is the
 * path that is opened, while `shown` names it in messages. The steps share no state, so the write
 * judges an existing file afresh from `replace`.
 */
#include "scan/config_output.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/platform.h"
#include "base/whole_file.h"
#include "scan/scan_console.h"
#include "scan/scan_model.h"

namespace fs = std::filesystem;

namespace {

const char* const exists_message = "the %s \"%s\" exists; give -f to replace it\n";

// Whether the target's folder takes a new file, tried with one beside the
// target that is removed at once (a file of that name already there is left
// alone); so a missing or read-only folder stops the run before a long scan.
bool folder_takes_files(const std::string& target, const std::string& shown, const char* what)
{
    const std::string probe = target + ".probe";
    std::error_code ec;
    // symlink_status() does not follow a link, so even a dangling link of this name counts as
    // there; fopen() would otherwise create the file it points to.
    if (fs::exists(fs::symlink_status(probe, ec)))
        return true;
    std::FILE* const file = std::fopen(probe.c_str(), "wb");
    if (!file) {
        scan_error("can not write the %s \"%s\": %s\n", what, printable(shown).c_str(), system_reason(errno));
        return false;
    }
    std::fclose(file);
    if (std::remove(probe.c_str()) != 0) {
        scan_error("couldn't remove \"%s\", made to try the %s's folder: %s\n", printable(probe).c_str(), what,
                   system_reason(errno));
        return false;
    }
    return true;
}

}  // namespace

bool config_target_usable(const std::string& target, const std::string& shown, bool replace, const char* what)
{
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    // A status that could not be read counts as not existing too, which leaves it to the probe's
    // fopen() to find the reason.
    if (!fs::exists(status))
        return folder_takes_files(target, shown, what);
    // Tested before `replace`, so -f does not make a folder or a device a valid target.
    if (!fs::is_regular_file(status)) {
        scan_error("can not write the %s \"%s\": not a regular file\n", what, printable(shown).c_str());
        return false;
    }
    if (!replace) {
        scan_error(exists_message, what, printable(shown).c_str());
        return false;
    }
    return true;
}

bool write_output_file(const std::string& target, const std::string& shown, bool replace, const std::string& text,
                       const char* what)
{
    const WholeFileStatus status = write_whole_file(target, text, replace);
    const std::string name = printable(shown);
    switch (status.result) {
    case whole_file_result::written:
        break;
    case whole_file_result::exists:
        scan_error(exists_message, what, name.c_str());
        break;
    case whole_file_result::held:
        scan_error("can not write the %s \"%s\": another program has it locked\n", what, name.c_str());
        break;
    case whole_file_result::failed:
        scan_error("couldn't write the %s \"%s\": %s\n", what, name.c_str(), system_reason(status.error));
        break;
    case whole_file_result::unsynced:
        scan_error("the %s \"%s\" was written, but may not be on the disk yet: %s\n", what, name.c_str(),
                   system_reason(status.error));
        break;
    }
    // Looked at whatever the result was, so one call can print two messages.
    if (!status.left.empty())
        scan_error("couldn't remove the temporary file \"%s\": %s\n", printable(status.left).c_str(),
                   system_reason(status.left_error));
    // Stricter than "the target has the new text": an unsynced file or a temporary file left
    // behind also gives false.
    return status.result == whole_file_result::written && status.left.empty();
}

bool write_config_file(const std::string& target, const std::string& shown, bool replace, const std::string& text)
{
    return write_output_file(target, shown, replace, text, "configuration file");
}

bool write_page_file(const std::string& target, const std::string& shown, bool replace, const std::string& text)
{
    return write_output_file(target, shown, replace, text, "page");
}
