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

enum class folder_probe_result {
    takes_files,  // a new file could be made beside `path` (and was removed), or one of the probe's name is there
    refused,      // no file could be made there (`error`)
    left,         // the probe was made, but could not be removed (`error`): it is `probe`
};

struct FolderProbe {
    folder_probe_result result = folder_probe_result::takes_files;
    int error = 0;
    std::string probe;  // the name tried: `path` + ".probe"
};

// Whether the folder of `path` takes a new file, tried with `<path>.probe`,
// made and removed at once through `file_calls`; a file of that name already
// there is left alone. An interrupt meanwhile removes the probe.
FolderProbe probe_folder(const std::string& path);
