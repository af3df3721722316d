// Stands in for the system calls beneath the positioned transfers during one
// test: a transfer can be made short, interrupted or failed, a flush or a
// close can fail, and every write and flush is counted. The real calls still
// do the work, and are put back at the end of the test.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include <unistd.h>

#include "base/file_io.h"

class FileCallFaults {
public:
    struct State {
        std::size_t chunk = SIZE_MAX;  // the most bytes one call moves: a short transfer
        bool interrupt = false;        // every call is first interrupted once (EINTR)
        int fail_write = 0;            // this write call (counted from 1) fails with EIO
        int sync_error = 0;            // errno of a failing flush to the device
        int close_error = 0;           // errno of a failing close (the stream is closed all the same)
        std::vector<std::pair<long long, std::size_t>> writes;  // position and length of every write call
        int syncs = 0;
        bool interrupted = false;
    };

    FileCallFaults() : saved_(file_calls)
    {
        state() = State();
        file_calls.read = read;
        file_calls.write = write;
        file_calls.sync = sync;
        file_calls.close = close;
    }
    ~FileCallFaults() { file_calls = saved_; }
    FileCallFaults(const FileCallFaults&) = delete;
    FileCallFaults& operator=(const FileCallFaults&) = delete;

    State& operator*() { return state(); }
    State* operator->() { return &state(); }

private:
    static State& state()
    {
        static State s;
        return s;
    }

    // True (with errno EINTR) when this call is the interrupted one.
    static bool interrupted_now()
    {
        State& s = state();
        if (!s.interrupt)
            return false;
        s.interrupted = !s.interrupted;
        if (s.interrupted)
            errno = EINTR;
        return s.interrupted;
    }

    static long long read(std::FILE* stream, void* buffer, std::size_t len, long long pos)
    {
        if (interrupted_now())
            return -1;
        return pread(fileno(stream), buffer, len < state().chunk ? len : state().chunk, pos);
    }

    static long long write(std::FILE* stream, const void* buffer, std::size_t len, long long pos)
    {
        if (interrupted_now())
            return -1;
        State& s = state();
        s.writes.emplace_back(pos, len);
        if (int(s.writes.size()) == s.fail_write) {
            errno = EIO;
            return -1;
        }
        return pwrite(fileno(stream), buffer, len < s.chunk ? len : s.chunk, pos);
    }

    static int sync(std::FILE* stream)
    {
        if (interrupted_now())
            return -1;
        ++state().syncs;
        if (state().sync_error != 0) {
            errno = state().sync_error;
            return -1;
        }
        return fsync(fileno(stream));
    }

    static int close(std::FILE* stream)
    {
        const int result = std::fclose(stream);
        if (state().close_error != 0) {
            errno = state().close_error;
            return -1;
        }
        return result == 0 ? 0 : -1;
    }

    FileCalls saved_;
};
