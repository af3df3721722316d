#include "renamelist/cfgfile.h"

#include "base/console.h"
#include "base/platform.h"
#include "mapfiles/binfile.h"
#include "mapfiles/renamer_rules.h"
#include "mapfiles/target_probe.h"
#include "renamelist/cfgreader.h"
#include "run/report.h"
#include "run/runstate.h"

namespace {

// Reports why the probe could not open a target. A missing or refused target
// is a warning and makes the path unusable; any other cause is an error that
// stops the reading.
void report_probe_failure(const char* path, int line, const OpenStatus& status, const ReaderSink& sink)
{
    switch (status.failure) {
    case open_failure::refused:
        sink_warning(sink, "Warning on line %i: can not access file \"%s\"- write protected or a directory?\n", line,
                     path);
        return;
    case open_failure::not_found:
        sink_warning(sink, "Warning on line %i: file \"%s\" not found\n", line, path);
        return;
    case open_failure::none:
    case open_failure::other:
        break;
    }
    sink_error(sink, "Error on line %i: couldn't open file \"%s\": %s\n", line, path, system_reason(status.error));
}

}  // namespace

// The lock that the open took is let go once the outcome is reported, and
// the stream is closed on every path.
int probe_target(const char* path, int line, const ReaderSink& sink)
{
    const TargetProbe probe = probe_target_file(path, target_access::writing);
    switch (probe.result) {
    case probe_result::usable:
        break;
    case probe_result::not_opened:
        report_probe_failure(path, line, probe.open, sink);
        return type_unusable;
    case probe_result::unknown_type:
        sink_warning(sink, "Warning on line %i: unknown file type (only .BSP and .PAK)\n", line);
        break;
    case probe_result::read_failed:
        sink_error(sink, "Error on line %i: couldn't read file \"%s\": %s\n", line, path,
                   system_reason(probe.read_error));
        break;
    case probe_result::short_file:
        // Told as the renamer tells it; the warning that follows sets the flag.
        sink_warning(sink, "Error: %s\n", signature_unread_text);
        [[fallthrough]];
    case probe_result::wrong_signature:
        if (probe.type == type_bsp)
            sink_warning(sink, "Warning on line %i: \"%s\" is not a BSP file of Classic Quake\n", line, path);
        else
            sink_warning(sink, "Warning on line %i: \"%s\" is not a pak file\n", line, path);
        break;
    }
    unlock_target(probe.stream.get());
    return probe.result == probe_result::usable ? probe.type : type_unusable;
}

const ReaderSink& echo_sink()
{
    static const ReaderSink sink{
        [](const char* out, const char* echo) {
            report_out("%s", out);
            report_echo("%s", echo);
            flag_error = 2;
        },
        [](const char* text) {
            report("%s", text);
            flag_warning = 1;
        },
        nullptr,
        // The configuration may come from a pipe that waits for what was
        // printed so far: nothing is held back while reading may block.
        console_flush_all,
    };
    return sink;
}

pathentry* read_cfgfile()
{
    flag_warning = 0;
    pathentry* head = read_configuration(cfg, flag_undo != 0, probe_target, echo_sink());
    // A blank line ends the warnings.
    if (flag_warning)
        report("\n");
    return head;
}
