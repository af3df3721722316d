// Where the configuration reader's messages go. The reader composes
// mipshift's texts; each program binds them to its own stream rule: mipshift
// to its echo rule (echo_sink, cfgfile.h), mipscan -c to its error stream. A plain
// struct of callbacks, not a class hierarchy: nothing on mipshift's path
// becomes polymorphic (the sanitizer build's type checks would add system
// calls that the fault tests count).
#pragma once

#include <functional>

#include "base/console.h"  // MIPSHIFT_PRINTF

struct s_pathentry;
struct s_texentry;

struct ReaderSink {
    // An error; the reading stops. `out` is mipshift's text for standard
    // output, `echo` its copy for the error stream (mostly the same text).
    std::function<void(const char* out, const char* echo)> error;

    // A warning; the reading goes on.
    std::function<void(const char* text)> warning;

    // May be left empty. The texture line `line` under `path`, renaming
    // `oldname`, is dropped: `kept`, from an earlier line of the same map,
    // already renames that old name (any case).
    std::function<void(const s_pathentry& path, int line, const char* oldname, const s_texentry& kept)> dropped;

    // May be left empty. Called before each line is read, which may wait (a
    // pipe that waits for what was printed so far).
    std::function<void()> before_read = nullptr;
};

// Formats one message (the same text for both streams) and passes it on.
void sink_error(const ReaderSink& sink, const char* fmt, ...) MIPSHIFT_PRINTF(2, 3);
void sink_warning(const ReaderSink& sink, const char* fmt, ...) MIPSHIFT_PRINTF(2, 3);

// A message formatted into a buffer of its own, without allocating: the
// reader also reports memory that ran out.
class MessageText {
public:
    explicit MessageText(const char* fmt, ...) MIPSHIFT_PRINTF(2, 3);
    [[nodiscard]] const char* c_str() const { return text_; }

private:
    char text_[1024];
};
