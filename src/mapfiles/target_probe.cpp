#include "mapfiles/target_probe.h"

TargetProbe probe_target_file(const char* path, target_access access)
{
    TargetProbe probe;
    probe.stream =
        access == target_access::writing ? open_target(path, probe.open) : open_for_reading(path, probe.open);
    if (!probe.stream)
        return probe;
    probe.type = chk_extension(path);
    if (probe.type == type_unusable) {
        probe.result = probe_result::unknown_type;
        return probe;
    }
    unsigned char signature[4];
    const Transfer read = read_at_position(probe.stream.get(), 0, signature, sizeof signature);
    if (read.done != sizeof signature) {
        probe.read_error = read.error;
        probe.result = read.error != 0 ? probe_result::read_failed : probe_result::short_file;
        return probe;
    }
    probe.result =
        signature_type(signature, probe.type) == probe.type ? probe_result::usable : probe_result::wrong_signature;
    return probe;
}
