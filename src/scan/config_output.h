// The file that -w writes, written so that no existing file is ever lost: the
// text goes to a temporary file in the target's folder, which replaces the
// target only once it is complete and on the disk. While it is written, an
// existing target is locked against a second mipscan (flock on POSIX).
#pragma once

#include <cstdio>
#include <string>

// Checks before the scan whether `target` may be written: an existing file
// only with `replace` (-f). False after reporting; `shown` is the name as the
// user gave it; `what` names the file in messages.
bool config_target_usable(const std::string& target, const std::string& shown, bool replace,
                          const char* what = "configuration file");

class ConfigOutput {
public:
    // `what` names the file in messages: the -w file, or the page of --html.
    explicit ConfigOutput(const char* what = "configuration file") : what_(what) {}
    ConfigOutput(const ConfigOutput&) = delete;
    ConfigOutput& operator=(const ConfigOutput&) = delete;
    ConfigOutput(ConfigOutput&&) = delete;
    ConfigOutput& operator=(ConfigOutput&&) = delete;
    // Removes the temporary file unless it was committed, and drops the lock.
    ~ConfigOutput();

    // Locks an existing target and makes the temporary file beside it. False
    // after reporting why not.
    bool open(const std::string& target, const std::string& shown, bool replace);

    // The temporary file's stream, open after open().
    [[nodiscard]] std::FILE* stream() const { return stream_; }

    // Flushes the temporary file to the disk, closes it and puts it in the
    // target's place (an existing file only with `replace`). False after reporting.
    bool commit();

private:
    bool fail(const char* why);

    const char* what_;
    std::string target_;
    std::string shown_;
    bool replace_ = false;
    std::string temp_;
    std::FILE* stream_ = nullptr;
    int lock_fd_ = -1;
};
