// The progress of a long scan on a terminal: one line on the error stream,
// updated in place and erased at the end. Never written to a pipe or a file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class ScanProgress {
public:
    // Seconds since some fixed moment.
    using Clock = std::function<double()>;
    static double steady_seconds();

    // Columns of the terminal, asked before each drawing (the window may be
    // resized); 0 when unknown.
    using Columns = std::function<int()>;
    static int error_stream_columns();

    // `shown`: the error stream is a terminal and -q was not given. The line
    // first appears once the scan has run for half a second, as wide as the
    // terminal less one column (a full line would wrap on some terminals);
    // a terminal narrower than 40 columns shows none.
    ScanProgress(bool shown, int total_files, int64_t total_bytes, Clock clock = steady_seconds,
                 Columns columns = error_stream_columns);
    ~ScanProgress();
    ScanProgress(const ScanProgress&) = delete;
    ScanProgress& operator=(const ScanProgress&) = delete;
    ScanProgress(ScanProgress&&) = delete;
    ScanProgress& operator=(ScanProgress&&) = delete;

    // Before `file` (of `size` bytes) is read.
    void next_file(const std::string& file, int64_t size);

    // Erases the line; the scan is over.
    void finish();

    // The line for `done` files and bytes of the totals with `file` being read,
    // at most `columns` characters (the file's name is cut at its start).
    static std::string line(int done, int total_files, int64_t done_bytes, int64_t total_bytes, const std::string& file,
                            std::size_t columns);

private:
    bool shown_;
    int total_files_;
    int64_t total_bytes_;
    Clock clock_;
    Columns columns_;
    double started_;
    double drawn_ = -1;
    int done_ = 0;
    int64_t done_bytes_ = 0;
};
