// What the file access's common files and the files of each system share:
// the real system calls that file_calls starts with, one definition of each
// per system (file_io_posix.cpp and whole_file_posix.cpp, or their _win32
// twins) as FileCalls describes it; and a helper of file_io.cpp.
#pragma once

#include <cstddef>
#include <cstdio>

#include "base/file_io.h"

long long system_read(std::FILE* stream, void* buffer, std::size_t len, long long pos);
long long system_write(std::FILE* stream, const void* buffer, std::size_t len, long long pos);
int system_sync(std::FILE* stream);
int system_hold(const char* path, std::FILE** held);
std::FILE* system_create(const char* path);
int system_link(const char* from, const char* to);
int system_rename(const char* from, const char* to);
int system_remove(const char* path);
int system_sync_folder(const char* path);

// A number of this process, different from any other process running now.
unsigned long process_number();

// Records why an open failed (file_io.cpp); returns nullptr for the caller to pass on.
std::FILE* open_failed(OpenStatus& status, open_failure failure, int error = 0);
