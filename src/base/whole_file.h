// A whole file written so that what stood at its place is never lost: the
// text goes to a new file in the same folder, which takes the target's place
// (a rename) only once it is complete and on the device, and the folder's
// new name is flushed to the device after it. While this happens, an existing
// target is locked against a second writer (POSIX). Every system call goes
// through `file_calls` (file_io.h), so that tests can fail each one.
#pragma once

#include <string>

enum class whole_file_result {
    written,   // the text is at `path`, complete, and on the device
    exists,    // a file is at `path` and may not be replaced: left as it was
    held,      // another program holds the file at `path` locked: left as it was
    failed,    // a system call failed (`error`): `path` left as it was
    unsynced,  // the text is at `path`, complete, but flushing the folder failed (`error`)
};

struct WholeFileStatus {
    whole_file_result result = whole_file_result::written;
    int error = 0;       // errno value of the failed call
    std::string left;    // a temporary file that could not be removed, else ""
    int left_error = 0;  // errno value of that removal
};

// Puts `text` at `path`; a file there is replaced only with `replace`, and
// without it a file made there meanwhile by another program is not replaced
// either.
WholeFileStatus write_whole_file(const std::string& path, const std::string& text, bool replace);
