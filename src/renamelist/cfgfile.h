// mipshift's binding of the configuration reader: its configuration stream,
// its direction, the renamer's probe of each target and the echo rule, with
// the run state they set (flag_error, flag_warning). mipscan reads
// configurations through read_configuration with a probe and a sink of its
// own, and links none of this.
#pragma once

#include "renamelist/reader_sink.h"
#include "renamelist/renamelist.h"

// The renamer's probe of the target of the path line `line`: opens it once
// for reading and writing, as the renamer will, and returns its file type,
// or 0 when it is unusable. A missing or refused file and one of the wrong
// type are warnings; any other failure to open it or read its signature is
// an error, and reading stops.
int probe_target(const char* path, int line, const ReaderSink& sink);

// The echo rule for the reader's messages: flag_error on an error,
// flag_warning on a warning, nothing for a dropped line; the console is
// flushed before each line is read.
const ReaderSink& echo_sink();

// Reads `cfg` in the direction of `flag_undo` with probe_target and
// echo_sink, and ends the warnings with a blank line.
pathentry* read_cfgfile();
