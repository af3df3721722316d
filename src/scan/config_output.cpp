#include "scan/config_output.h"

#include <filesystem>
#include <system_error>

#include "base/platform.h"
#include "base/whole_file.h"
#include "scan/scan_console.h"
#include "scan/scan_model.h"

namespace fs = std::filesystem;

namespace {

const char* const exists_message = "the configuration file \"%s\" exists; give -f to replace it\n";

}  // namespace

bool config_target_usable(const std::string& target, const std::string& shown, bool replace)
{
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (!fs::exists(status))
        return true;
    if (!fs::is_regular_file(status)) {
        scan_error("can not write the configuration file \"%s\": not a regular file\n", printable(shown).c_str());
        return false;
    }
    if (!replace) {
        scan_error(exists_message, printable(shown).c_str());
        return false;
    }
    return true;
}

bool write_config_file(const std::string& target, const std::string& shown, bool replace, const std::string& text)
{
    const WholeFileStatus status = write_whole_file(target, text, replace);
    const std::string name = printable(shown);
    switch (status.result) {
    case whole_file_result::written:
        break;
    case whole_file_result::exists:
        scan_error(exists_message, name.c_str());
        break;
    case whole_file_result::held:
        scan_error("can not write the configuration file \"%s\": another program has it locked\n", name.c_str());
        break;
    case whole_file_result::failed:
        scan_error("couldn't write the configuration file \"%s\": %s\n", name.c_str(), system_reason(status.error));
        break;
    case whole_file_result::unsynced:
        scan_error("the configuration file \"%s\" was written, but may not be on the disk yet: %s\n", name.c_str(),
                   system_reason(status.error));
        break;
    }
    if (!status.left.empty())
        scan_error("couldn't remove the temporary file \"%s\": %s\n", printable(status.left).c_str(),
                   system_reason(status.left_error));
    return status.result == whole_file_result::written && status.left.empty();
}
