// Where the configuration reader's messages go. The reader composes
// mipshift's texts; each program binds them to its own stream rule: mipshift
// to its echo rule (echo_sink), mipscan -c to its error stream.
#pragma once

#include "base/console.h"  // MIPSHIFT_PRINTF

struct s_pathentry;
struct s_texentry;

class ReaderSink {
public:
    ReaderSink() = default;
    ReaderSink(const ReaderSink&) = delete;
    ReaderSink& operator=(const ReaderSink&) = delete;
    ReaderSink(ReaderSink&&) = delete;
    ReaderSink& operator=(ReaderSink&&) = delete;
    virtual ~ReaderSink() = default;

    // An error; the reading stops. `out` is mipshift's text for standard
    // output, `echo` its copy for the error stream (mostly the same text).
    virtual void error(const char* out, const char* echo) = 0;

    // A warning; the reading goes on.
    virtual void warning(const char* text) = 0;

    // The texture line `line` under `path`, renaming `oldname`, is dropped:
    // `kept`, from an earlier line of the same map, already renames that old
    // name (any case).
    virtual void dropped(const s_pathentry& path, int line, const char* oldname, const s_texentry& kept);
};

// Formats one message (the same text for both streams) and passes it on.
void sink_error(ReaderSink& sink, const char* fmt, ...) MIPSHIFT_PRINTF(2, 3);
void sink_warning(ReaderSink& sink, const char* fmt, ...) MIPSHIFT_PRINTF(2, 3);

// A message formatted into a buffer of its own, without allocating: the
// reader also reports memory that ran out.
class MessageText {
public:
    explicit MessageText(const char* fmt, ...) MIPSHIFT_PRINTF(2, 3);
    [[nodiscard]] const char* c_str() const { return text_; }

private:
    char text_[1024];
};

// mipshift's binding: its echo rule, flag_error on an error, flag_warning on
// a warning, nothing for a dropped line.
ReaderSink& echo_sink();
