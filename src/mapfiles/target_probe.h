// The probe of a configuration's target: can the renamer process the file?
// It is opened once (for writing, as the renamer will open it, or for reading
// only), its extension tells the type it must be, and its signature is read
// with one positioned read. Nothing is printed: each program words the
// outcome its own way, mipshift by the echo rule, mipscan -c as findings.
#pragma once

#include "base/file_io.h"
#include "mapfiles/binfile.h"
#include "mapfiles/formats.h"

enum class target_access {
    writing,  // open_target: the renamer's own open, with its lock
    reading,  // open_for_reading: for a check that never writes
};

enum class probe_result {
    usable,           // its signature is that of its extension
    not_opened,       // `open` tells why
    unknown_type,     // neither ".bsp" nor ".pak" (any case)
    short_file,       // too short for a signature
    read_failed,      // the signature's read failed: `read_error`
    wrong_signature,  // not the signature of its extension
};

struct TargetProbe {
    probe_result result = probe_result::not_opened;
    int type = type_unusable;  // by its extension; what the probe returns when usable
    OpenStatus open;           // the open's failure, when not_opened
    int read_error = 0;        // errno value, when read_failed
    // The open target, null when not_opened: the caller reports with it still
    // open and then closes it (letting go of a writer's lock first).
    unique_file stream;
};

TargetProbe probe_target_file(const char* path, target_access access);
