// Checks an archive after a run byte for byte against what the run may have
// changed: header, directory and file length as before, every map equal to
// the expected image, and nothing but zeros in the other members.
#pragma once

#include <string>

#include "bench_layout.h"
#include "mapbuilder.h"

// The archive header followed by the directory, as they are in the file now;
// empty when they cannot be read.
bytes read_archive_frame(const std::string& path, const ArchivePlan& plan);

// An empty text when the archive at `path` is exactly as expected, else what
// differs first.
std::string check_archive(const std::string& path, const ArchivePlan& plan, const bytes& frame,
                          const bytes& expected_map);
