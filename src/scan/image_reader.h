// Reads the texture directories of the BSP images in one map file, and the
// full-size pictures where they can decide a clash.
#pragma once

#include <string>

#include "scan/picture_reader.h"
#include "scan/scan_model.h"

class MapReader {
public:
    // `pictures`: read and hash the full-size pictures (false for -s).
    MapReader(ScanData& scan, bool pictures) : scan_(scan), pictures_(pictures) {}

    // Appends every BSP image of `file` to the scan: the file itself for a
    // ".bsp" file, every member named "*.bsp" for a ".pak" archive (in
    // directory order). Nothing is written. A file or member that cannot be
    // read, or is not a version-29 map, is reported as an error and skipped;
    // the other members of an archive are still read. A texture whose picture
    // lies outside the texture lump is warned about and left out of the
    // picture comparison. True when the file was read: a loose map whole, an
    // archive's directory (whatever became of its members).
    bool read_map_file(const std::string& file);

    // Errors reported so far: files and members skipped.
    [[nodiscard]] int errors() const { return errors_; }

private:
    ScanData& scan_;
    bool pictures_;
    PictureWindow window_;
    int errors_ = 0;
};
