// The one loop that tries a system call again when a signal interrupted it
// (EINTR) before it did anything.
#pragma once

#include <cerrno>

// Calls `call` until it succeeds or fails for another reason than an
// interruption; `failed(result)` tells a failed call, which has set errno.
// errno is cleared before each call, so that a stale EINTR is never taken
// for this call's.
template <class Call, class Failed>
auto retry_interrupted(Call call, Failed failed) -> decltype(call())
{
    for (;;) {
        errno = 0;
        auto result = call();
        if (!failed(result) || errno != EINTR)
            return result;
    }
}

// The same for the usual system call that returns -1 on failure.
template <class Call>
auto retry_interrupted(Call call) -> decltype(call())
{
    return retry_interrupted(call, [](auto result) { return result < 0; });
}
