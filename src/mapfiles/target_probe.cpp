/*
 * Opens the target, types it by extension and checks its signature, stopping at the first step
 * that fails; the stream, once open, travels back in the result.
 */
#include "mapfiles/target_probe.h"

#include "mapfiles/renamer_rules.h"

TargetProbe probe_target_file(const char* path, target_access access)
{
    TargetProbe probe;
    probe.stream =
        access == target_access::writing ? open_target(path, probe.open) : open_for_reading(path, probe.open);
    // The result still has its default, not_opened, so only the open's status needed filling.
    if (!probe.stream)
        return probe;
    probe.type = chk_extension(path);
    if (probe.type == type_unusable) {
        probe.result = probe_result::unknown_type;
        return probe;
    }
    const SignatureRead signature = read_signature(probe.stream.get(), probe.type);
    switch (signature.result) {
    case signature_check::matches:
        probe.result = probe_result::usable;
        break;
    // The type stays set, so probe_target can name the expected format in its warning.
    case signature_check::differs:
        probe.result = probe_result::wrong_signature;
        break;
    case signature_check::short_file:
        probe.result = probe_result::short_file;
        break;
    case signature_check::read_failed:
        probe.read_error = signature.error;
        probe.result = probe_result::read_failed;
        break;
    }
    return probe;
}
