// The signature check of a target file, with its report.
#pragma once

#include <cstdio>

#include "mapfiles/formats.h"

// Reads four bytes at the stream's position; returns `type` when they are its
// signature (29 for a BSP file, "PACK" for an archive), else 0. A failed read
// is reported, but the error level is left to the caller.
int chk_fileformat(std::FILE* data, int type);
