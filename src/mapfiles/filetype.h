// The signature check of a target file, with its report.
#pragma once

#include <cstdio>

#include "mapfiles/formats.h"

// Reads the file's first four bytes with one positioned read, leaving the
// stream where it is; returns `type` when they are its signature (29 for a
// BSP file, "PACK" for an archive), else 0. A file too short for them, or a
// failed read, is reported, but the error level is left to the caller.
// (The configuration reader's probe of a target is target_probe's.)
int chk_fileformat(std::FILE* data, int type);
