// Reading the header and the whole directory of a PAK archive. Shared by the
// file walk and the clash scanner; nothing is printed here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "mapfiles/formats.h"

// Where reading stopped; every value but pakdir_ok is a failure of that step.
enum pakdir_result {
    pakdir_ok = 0,
    pakdir_header,     // the 12-byte header could not be read
    pakdir_memory,     // no room for the directory (a negative dirlen included)
    pakdir_directory,  // the directory could not be read
};

// Reads the archive's header from offset 0. The signature is left to the
// caller. Here and below, a failed system call's errno value goes to
// `*error` when given (read_at's rule).
pakdir_result read_pack_header(std::FILE* data, packheader_t& header, int* error = nullptr);

// Reads the whole directory (`dirlen` bytes at `dirofs`) into `directory`. A
// dirlen of 0 is an archive without members: nothing is read and `directory`
// stays empty. On failure `directory` is empty.
pakdir_result read_pack_directory(std::FILE* data, const packheader_t& header,
                                  std::unique_ptr<unsigned char[]>& directory, int* error = nullptr);

// Directory entry `i` of a directory read above; i < dirlen / 64.
packfile_t pack_entry(const unsigned char* directory, int32_t i);
