/*
 * Checks the places a run will write to, then writes its output files and turns each outcome into
 * a message. The checks run from cheap to late: each target and its folder, then the outputs
 * against each other and the palette, then against the scanned files once those are known. Each
 * function reports its own failure and returns false, so a caller only has to stop. Both kinds of
 * text end in the FileWriter overload of write_output_file, which alone calls write_whole_file.
 */
#include "scan/plan/config_output.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/platform.h"
#include "base/whole_file.h"
#include "scan/model/scan_console.h"
#include "scan/model/scan_model.h"

namespace fs = std::filesystem;

namespace {

// Shared by the early check and the write itself, so both refuse in the same words; the arguments
// are the kind of file, then its shown name.
const char* const exists_message = "the %s \"%s\" exists; give -f to replace it\n";

// Whether the target's folder takes a new file, tried with one beside the
// target that is removed at once; so a missing or read-only folder stops the
// run before a long scan.
bool folder_takes_files(const std::string& target, const std::string& shown, const char* what)
{
    const FolderProbe probe = probe_folder(target);
    switch (probe.result) {
    case folder_probe_result::takes_files:
        return true;
    case folder_probe_result::refused:
        scan_error("can not write the %s \"%s\": %s\n", what, shown_path(shown).c_str(), system_reason(probe.error));
        return false;
    // The folder takes files, but the trial file is still there; this counts as a failure, told
    // below with that file's own path.
    case folder_probe_result::left:
        break;
    }
    scan_error("couldn't remove \"%s\", made to try the %s's folder: %s\n", shown_path(probe.probe).c_str(), what,
               system_reason(probe.error));
    return false;
}

}  // namespace

bool config_target_usable(const std::string& target, const std::string& shown, bool replace, const char* what)
{
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    // A status that could not be determined also counts as not existing here, so the folder trial
    // decides and supplies the reason.
    if (!fs::exists(status))
        return folder_takes_files(target, shown, what);
    // fs::status follows links, so a link to a regular file passes, while a folder or device is
    // refused even with `replace`.
    if (!fs::is_regular_file(status)) {
        scan_error("can not write the %s \"%s\": not a regular file\n", what, shown_path(shown).c_str());
        return false;
    }
    if (!replace) {
        scan_error(exists_message, what, shown_path(shown).c_str());
        return false;
    }
    // The new text is written beside the old file and moved over it: its
    // folder must take a file as much as for a new one.
    return folder_takes_files(target, shown, what);
}

bool write_output_file(const std::string& target, const std::string& shown, bool replace, const std::string& text,
                       const char* what)
{
    // The lambda converts to FileWriter and not to a string, so this picks the other overload
    // instead of calling itself.
    return write_output_file(
        target, shown, replace,
        [&text](ByteSink& out) {
            out.put(text);
            return true;
        },
        what);
}

bool write_output_file(const std::string& target, const std::string& shown, bool replace, const FileWriter& write,
                       const char* what)
{
    const WholeFileStatus status = write_whole_file(target, write, replace);
    const std::string name = shown_path(shown);
    switch (status.result) {
    case whole_file_result::written:
    // Silent because `write` has told why, yet the return below still gives false.
    case whole_file_result::withdrawn:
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
    // The file is in place here, but the result is still false.
    case whole_file_result::unsynced:
        scan_error("the %s \"%s\" was written, but may not be on the disk yet: %s\n", what, name.c_str(),
                   system_reason(status.error));
        break;
    }
    // Outside the switch because a leftover is reported in addition to the result: a file written
    // with its temporary left behind gives this message and false.
    if (!status.left.empty())
        scan_error("couldn't remove the temporary file \"%s\": %s\n", shown_path(status.left).c_str(),
                   system_reason(status.left_error));
    return status.result == whole_file_result::written && status.left.empty();
}

bool outputs_apart(const std::vector<OutputFile>& outputs, const std::string& palette)
{
    std::vector<FileIdentity> ids;
    for (const OutputFile& output : outputs)
        ids.push_back(identify_file(output.target));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // Starting at i + 1 compares each pair once: three outputs give 0-1, 0-2 and 1-2.
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            if (same_file(ids[i], ids[j])) {
                scan_error("the %s \"%s\" and the %s \"%s\" name the same file: give each its own\n", outputs[i].what,
                           shown_path(outputs[i].shown).c_str(), outputs[j].what, shown_path(outputs[j].shown).c_str());
                return false;
            }
        }
        if (!palette.empty() && same_file(ids[i], identify_file(palette))) {
            scan_error("the %s \"%s\" is the palette \"%s\": give each its own\n", outputs[i].what,
                       shown_path(outputs[i].shown).c_str(), shown_path(palette).c_str());
            return false;
        }
    }
    return true;
}

bool outputs_apart_from_scanned(const std::vector<OutputFile>& outputs, const std::vector<std::string>& files,
                                const std::vector<std::string>& game_files)
{
    std::vector<FileIdentity> ids;
    for (const OutputFile& output : outputs)
        ids.push_back(identify_file(output.target));
    // A file not there yet is none of the scanned files, which are all there.
    if (std::none_of(ids.begin(), ids.end(), [](const FileIdentity& id) { return id.kind == FileIdentity::existing; }))
        return true;
    // Stops at the first match, so one message is given; `kind` only words it.
    const auto apart = [&](const std::vector<std::string>& scanned, const char* kind) {
        for (const std::string& file : scanned) {
            const FileIdentity id = identify_file(file);
            for (std::size_t i = 0; i < outputs.size(); ++i) {
                if (ids[i].kind == FileIdentity::existing && same_file(ids[i], id)) {
                    scan_error("the %s \"%s\" is the scanned %s \"%s\": it would be overwritten\n", outputs[i].what,
                               shown_path(outputs[i].shown).c_str(), kind, shown_path(file).c_str());
                    return false;
                }
            }
        }
        return true;
    };
    // Map files go first, and a match there skips the second list.
    return apart(files, "map file") && apart(game_files, "file");
}

// The name equals the default `what` of config_target_usable, so messages before and after the
// scan agree.
bool write_config_file(const std::string& target, const std::string& shown, bool replace, const std::string& text)
{
    return write_output_file(target, shown, replace, text, "configuration file");
}

bool write_page_file(const std::string& target, const std::string& shown, bool replace, const FileWriter& write)
{
    return write_output_file(target, shown, replace, write, "page");
}
