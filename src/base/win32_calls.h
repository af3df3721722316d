// What the Windows halves of the base layer share (platform_win32.cpp,
// file_io_win32.cpp, whole_file_win32.cpp); built only for Windows.
#pragma once

#include <windows.h>

#include <cstdio>

// The system's handle beneath a C runtime stream.
HANDLE os_handle(std::FILE* stream);

// The errno value of a system error code, so that both systems word a reason
// alike and the refused and missing files are told apart by one rule.
int errno_from_system(DWORD code);
