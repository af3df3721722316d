// Stands in for the system calls beneath the positioned transfers and the
// whole-file writer during one test: a transfer can be made short,
// interrupted or failed, a flush or a close can fail, any one call (counted
// over all of them) can fail with a chosen error, and every call is listed.
// The real calls still do the work, and are put back at the end of the test.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "base/file_io.h"

class FileCallFaults {
public:
    struct State {
        std::size_t chunk = SIZE_MAX;  // the most bytes one call moves: a short transfer
        bool interrupt = false;        // every transfer, flush and close is first interrupted once (EINTR)
        int fail_write = 0;            // this write call (counted from 1) fails with EIO
        int sync_error = 0;            // errno of a failing flush to the device
        int close_error = 0;           // errno of a failing close (the stream is closed all the same)
        int fail_call = 0;             // this call of any kind (counted from 1) fails with `fail_error`
        int fail_error = EIO;
        std::string made_meanwhile;  // a file that another program makes as the writer creates its new one
        std::vector<std::pair<long long, std::size_t>> writes;  // position and length of every write call
        std::vector<std::string> calls;                         // the name of every call, in order
        int syncs = 0;
        bool interrupted = false;
        FileCalls real{};
    };

    FileCallFaults()
    {
        state() = State();
        state().real = file_calls;
        file_calls = {read, write, sync, close, hold, create, link, rename, remove, sync_folder};
    }
    ~FileCallFaults() { file_calls = state().real; }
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

    // Lists the call; true (with errno set) when it is the one to fail.
    static bool failing(const char* name)
    {
        State& s = state();
        s.calls.push_back(name);
        if (static_cast<int>(s.calls.size()) != s.fail_call)
            return false;
        errno = s.fail_error;
        return true;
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
        if (failing("read") || interrupted_now())
            return -1;
        return pread(fileno(stream), buffer, len < state().chunk ? len : state().chunk, pos);
    }

    static long long write(std::FILE* stream, const void* buffer, std::size_t len, long long pos)
    {
        if (failing("write") || interrupted_now())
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
        if (failing("sync") || interrupted_now())
            return -1;
        ++state().syncs;
        if (state().sync_error != 0) {
            errno = state().sync_error;
            return -1;
        }
        return fsync(fileno(stream));
    }

    // A close that fails still closes, as a real one does.
    static int close(std::FILE* stream)
    {
        const bool fail = failing("close");
        const int result = std::fclose(stream);
        const int error = fail ? state().fail_error : state().close_error;
        if (error != 0) {
            errno = error;
            return -1;
        }
        return result == 0 ? 0 : -1;
    }

    static int hold(const char* path, std::FILE** held)
    {
        *held = nullptr;
        return failing("hold") ? -1 : state().real.hold(path, held);
    }

    static std::FILE* create(const char* path)
    {
        if (!state().made_meanwhile.empty()) {
            std::FILE* theirs = std::fopen(state().made_meanwhile.c_str(), "wb");
            std::fputs("theirs", theirs);
            std::fclose(theirs);
        }
        return failing("create") ? nullptr : state().real.create(path);
    }

    static int link(const char* from, const char* to) { return failing("link") ? -1 : state().real.link(from, to); }

    static int rename(const char* from, const char* to)
    {
        return failing("rename") ? -1 : state().real.rename(from, to);
    }

    static int remove(const char* path) { return failing("remove") ? -1 : state().real.remove(path); }

    static int sync_folder(const char* path) { return failing("sync_folder") ? -1 : state().real.sync_folder(path); }
};
