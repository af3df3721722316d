// A whole file written so that what stood at its place is never lost: the
// text, or the bytes a writer makes as it goes, go to a new file in the same
// folder, which takes the target's place (a rename) only once it is complete
// and on the device, and the folder's new name is flushed to the device
// after it. While this happens, an existing
// target is locked against a second writer (POSIX). Every system call goes
// through `file_calls` (file_io.h), so that tests can fail each one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

enum class whole_file_result {
    written,    // the text is at `path`, complete, and on the device
    exists,     // a file is at `path` and may not be replaced: left as it was
    held,       // another program holds the file at `path` locked: left as it was
    failed,     // a system call failed (`error`): `path` left as it was
    unsynced,   // the text is at `path`, complete, but flushing the folder failed (`error`)
    withdrawn,  // the writer withdrew its file: `path` left as it was
};

struct WholeFileStatus {
    whole_file_result result = whole_file_result::written;
    int error = 0;         // errno value of the failed call
    std::string left;      // a temporary file that could not be removed, else ""
    int left_error = 0;    // errno value of that removal
    std::size_t size = 0;  // the bytes the writer made, written or not
};

// Where a writer puts a file's bytes as it makes them, in pieces of any size.
class ByteSink {
public:
    ByteSink() = default;
    virtual ~ByteSink() = default;
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;
    ByteSink(ByteSink&&) = delete;
    ByteSink& operator=(ByteSink&&) = delete;

    virtual void put(const char* data, std::size_t len) = 0;
    void put(std::string_view text) { put(text.data(), text.size()); }
};

// The bytes in a string, for a text made whole.
class StringSink : public ByteSink {
public:
    using ByteSink::put;
    void put(const char* data, std::size_t len) override { text.append(data, len); }
    std::string text;
};

// Makes a file's bytes into `out`; false withdraws the file.
using FileWriter = std::function<bool(ByteSink& out)>;

// Puts what `write` makes at `path`, written to the new file as it comes, so
// that no more of it is held than a buffer's worth; a file there is replaced
// only with `replace`, and without it a file made there meanwhile by another
// program is not replaced either. `write` runs exactly once, also when the
// new file could not be made or a write failed (its bytes then go nowhere),
// so that what it reports on its way is the same whatever becomes of the
// file; the first failure is the result. An exception from `write` removes
// the new file and goes on to the caller.
WholeFileStatus write_whole_file(const std::string& path, const FileWriter& write, bool replace);

// Puts `text` at `path` as above.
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
