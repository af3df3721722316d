// The configuration file reader: checks every line, probes every target and
// builds the rename list.
#pragma once

#include "renamelist/cfglines.h"
#include "renamelist/renamelist.h"

// Reads `cfg` into a rename list and returns its head (also the partial list
// read up to an error).
pathentry* read_cfgfile();
