// The configuration file reader: checks every line, probes every target and
// builds the rename list.
#pragma once

#include <functional>

#include "renamelist/cfglines.h"
#include "renamelist/renamelist.h"

// Finds out whether the target of the path line `line` can be processed:
// returns its file type, or 0 after reporting why not. A failure that must
// stop the reading sets flag_error.
using target_probe = std::function<int(const char* path, int line)>;

// Reads `cfg` into a rename list and returns its head (also the partial list
// read up to an error). Each target is probed by `probe`; without one, by
// the renamer's own probe, which opens it for reading and writing.
pathentry* read_cfgfile(const target_probe& probe = nullptr);
