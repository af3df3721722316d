// The entries of one folder, for mipscan's search of map files. Written on
// the system's own calls rather than std::filesystem's iterator, whose
// construction ends the process when memory runs out inside it.
#pragma once

#include <string>
#include <vector>

struct FolderEntry {
    enum Kind {
        folder,   // a folder itself, not a link to one
        regular,  // a regular file, itself or through a link
        other,    // anything else: a link to a folder, a device, a dangling link, ...
    };
    std::string name;
    Kind kind = other;
};

// Fills `entries` with the entries of `dir` other than "." and "..", in no
// particular order. False when the folder cannot be read to its end or the
// kind of an entry cannot be told (that entry is left out), with
// the system's reason in `why`; `entries` then holds those it could read.
bool list_folder(const std::string& dir, std::vector<FolderEntry>& entries, std::string& why);
