// The configuration file reader: checks every line, probes every target and
// builds the rename list.
#pragma once

#include <cstdio>
#include <functional>

#include "renamelist/cfglines.h"
#include "renamelist/reader_sink.h"
#include "renamelist/renamelist.h"

// Finds out whether the target of the path line `line` can be processed:
// returns its file type, or 0 when it is unusable. Reports through `sink`; an
// error reported there stops the reading.
using target_probe = std::function<int(const char* path, int line, const ReaderSink& sink)>;

// Reads `stream` from where it stands into a rename list and returns its
// head (also the partial list read up to an error, which `sink` was told).
// Undo mode swaps the roles of the two names. Each target is probed by
// `probe`, which each program gives: mipshift's opens it for reading and
// writing (cfgfile.h), mipscan -c's for reading only. Every message goes to
// `sink`; no process-wide state is read or changed.
pathentry* read_configuration(std::FILE* stream, bool undo, const target_probe& probe, const ReaderSink& sink);
