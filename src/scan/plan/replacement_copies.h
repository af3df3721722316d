// The copies that keep replacement textures after renames: the bytes of a
// replacement file (loose, or an archive's member), compared with a copy,
// and mipscan --copy-replacements, which makes the copies (or, with -u,
// removes those still byte for byte their source).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scan/clash/findings.h"
#include "scan/model/scan_model.h"

// What reading a file's bytes came to.
enum class BytesRead : uint8_t {
    read,
    missing,  // no file at the path
    failed,   // it could not be read (`error`, 0 for a member cut short)
};

// The bytes of replacement file `file`.
BytesRead replacement_bytes(const ReplacementFile& file, std::string& bytes, int& error);

// The bytes of the loose file at `path`.
BytesRead loose_bytes(const std::string& path, std::string& bytes, int& error);

// True when the loose file at `path` holds the bytes of `source`.
bool same_bytes(const ReplacementFile& source, const std::string& path);

// One copy that a configuration line's rename asks for.
struct LineCopy {
    int line = 0;
    std::size_t map = 0;  // the scanned map renamed
    std::string oldname;
    std::string newname;
    ReplacementCopy copy;
    std::size_t source = 0;  // the file copied: its index in scan.replacements
};

// Makes each copy (`undo`: removes each copy that is still its source's
// bytes), reporting what it did. The exit status: 0, 1 when a copy could not
// be made because a different file stands in its place, 2 after a failed
// system call.
int make_replacement_copies(const ScanData& scan, const std::vector<LineCopy>& copies, bool undo);
