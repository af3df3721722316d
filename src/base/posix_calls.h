// What the POSIX halves of the base layer share (platform_posix.cpp,
// file_io_posix.cpp, whole_file_posix.cpp); built only for POSIX systems.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "base/retry.h"

// fstat, tried again when a signal interrupts it; false on failure (errno set).
bool stat_retrying(int fd, struct stat& st);

// Runs `call` (an open or a lock) until it is neither interrupted nor meets
// a lock that is held only for a moment: another run's probe holds a target
// while it looks at it. A lock that is still held after a few waits of 20 ms
// is taken as held by another program, and the call's failure stands.
template <class Call>
int retrying(Call call)
{
    constexpr int lock_waits = 4;
    for (int waits = 0;; ++waits) {
        const int result = retry_interrupted(call);
        if (result >= 0 || errno != EWOULDBLOCK || waits == lock_waits)
            return result;
        const struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

// Opens `path` for a look or for good: never as the controlling terminal,
// never inherited by another program.
int open_retrying(const char* path, int flags);

// A stream on the open descriptor `fd`, tried again when interrupted;
// nullptr with errno set on failure.
std::FILE* stream_on(int fd, const char* mode);
