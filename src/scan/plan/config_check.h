// mipscan -c: checks a configuration before mipshift runs it. It is read by
// mipshift's own reader (so a bad line gets the same message), every target
// is opened for reading only, and each line's renames are played on the maps
// as the renamer would do them. The driver runs the steps in order.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "renamelist/renamelist.h"
#include "scan/clash/findings.h"
#include "scan/model/scan_model.h"
#include "scan/plan/rename_check.h"
#include "scan/read/map_reader.h"

struct RenameListDeleter {
    void operator()(pathentry* head) const;
};
using RenameList = std::unique_ptr<pathentry, RenameListDeleter>;

// A configuration as mipshift reads it, with what the reading found.
struct CheckedConfig {
    RenameList list;
    std::vector<Finding> findings;
    std::size_t renames = 0;  // every rename line, also one that the reader dropped
    std::size_t paths = 0;
    bool failed = false;  // the reader reported an error (told, with a hint where one helps)
    bool undo = false;    // read in the undo direction
    // Read in the renaming direction: the same configuration as mipshift -u
    // reads it (empty when the stream could not be read again), and each line
    // that this reading drops, with the line it kept.
    RenameList undo_list;
    std::map<int, int> undo_dropped;
};

// Reads the configuration open in `stream` (named `shown` in messages) in
// the direction `undo` gives; the current folder is the start directory that
// its paths are relative to. The reader's messages go to the error stream.
CheckedConfig read_checked_configuration(std::FILE* stream, const std::string& shown, bool undo);

// The maps of each file read, by the file's identity, so that a file named
// twice (or by two names) is read once.
class ScannedFiles {
public:
    // Reads `file` unless it was read before, then tells `on_read` its maps.
    // `spelling`: a file found in a folder (as named) or a configuration's target.
    void read(const std::string& file, MapReader& reader, ScanData& scan, path_spelling spelling);
    [[nodiscard]] std::vector<std::size_t> maps_of(const std::string& file, path_spelling spelling) const;
    // The maps of `file` that could not be read, and why.
    [[nodiscard]] const std::vector<UnreadMap>& unread_of(const std::string& file, path_spelling spelling) const;

    // Told the maps of each file read, [first, past) of scan.maps, so that
    // -l lists them as they come.
    std::function<void(std::size_t first, std::size_t past)> on_read;

private:
    struct Read {
        std::size_t first = 0;  // its maps in the scan: [first, past)
        std::size_t past = 0;
        std::vector<UnreadMap> unread;
    };
    std::map<std::string, Read> files_;
};

// A line of the configuration as mipshift would carry it out: a path line
// (no map) or a rename line.
struct CheckedLine {
    int line = 0;
    std::string file;     // the target as written between the brackets
    bool usable = false;  // a target that mipshift can open
    std::string map;      // a rename: the map column
    std::string oldname;  // the names in the direction checked
    std::string newname;
    std::vector<std::size_t> renamed;  // the scanned maps where it renames a texture
    std::vector<std::size_t> applied;  // those holding its new name and not its old one already
};

// What playing the renames found.
struct PlayedConfig {
    std::vector<std::string> archives;    // the archives whose maps a rename would change, in list order
    std::size_t applied = 0;              // renames that found their new name and not the old one
    std::vector<LeftBehind> left_behind;  // replacement textures that the renames leave behind; no problem
    std::vector<CheckedLine> lines;       // every path and rename line that the reader kept, in line order
};

// Plays every rename of `config` on the maps, reading each usable target
// not read yet; adds a finding per line that mipshift would not carry out as
// it says, whose rename mipshift -u could not give back (the old name held
// twice; renaming: the undo list played after the renames), or whose new name
// has a replacement texture (renaming, not undoing: the undo gives a map back
// the replacements it had).
// `copies`: where to put every copy of a replacement texture that the
// renames ask for, made or not.
PlayedConfig play_configuration(CheckedConfig& config, RenameCheck& check, MapReader& reader, ScanData& scan,
                                ScannedFiles& files, std::vector<LineCopy>* copies = nullptr);

// With maps scanned alongside: per clashing name that a line wrote, a
// finding at that line. Returns the harmful clashes that no line wrote,
// which count as problems of their own.
std::size_t clashes_of_lines(const ScanData& scan, const Findings& found, const std::vector<Clash>& clashes,
                             const RenameCheck& check, std::vector<Finding>& findings);

// Everything -c found, for its printers (the report and the JSON).
struct CheckResult {
    std::vector<Finding> findings;  // in line order
    PlayedConfig played;            // its replacements left behind in line order
    std::size_t renames = 0;        // as CheckedConfig counts them
    std::size_t paths = 0;
    bool undo = false;
    // With maps scanned alongside: their files, the clashes after the
    // renames, and how many harmful ones no line wrote.
    bool alongside = false;
    std::size_t files = 0;
    Findings found;
    std::size_t unwritten = 0;
    int errors = 0;           // errors reported while reading the maps
    std::size_t damaged = 0;  // maps and archives left out as damaged

    // Each finding counts once: a clash that a line wrote is that line's finding.
    [[nodiscard]] std::size_t problems() const { return findings.size() + unwritten; }
    // Every rename was made before: nothing is left for mipshift to do.
    [[nodiscard]] bool all_applied() const { return renames > 0 && played.applied >= renames; }
    // The exit status: 2 after an error, 1 for a problem or a damaged file left out.
    [[nodiscard]] int status() const;
};

// Puts the findings of `config` and `played` into `result` in line order,
// with the configuration's counts.
void gather_check(CheckedConfig& config, PlayedConfig& played, CheckResult& result);
