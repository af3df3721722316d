// What the fuzz targets share: one scratch folder per process, a console that
// is captured and thrown away, rename lists built by the reader's rules, and
// the checks of the program's promise about the bytes of a map file (on the
// reading of map files that every test shares, tools/file_promise.h).
// A broken promise aborts, so that the fuzzer keeps the input as a crash.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "file_promise.h"
#include "mapbuilder.h"
#include "renamelist/renamelist.h"

// ---------------------------------------------------------------------------
// Files

// The process's scratch folder, made on first use and removed at exit.
const std::string& scratch_dir();
std::string scratch_file(const std::string& name);

void write_file(const std::string& path, const bytes& content);
bytes read_file(const std::string& path);

// An input split in two: the file's bytes, and a recipe for the rename list.
// The last byte gives the recipe's length (0 to 63 bytes before it), so a
// seed is a file followed by its recipe and that length.
struct FuzzInput {
    bytes file;
    bytes recipe;
};
FuzzInput split_input(const uint8_t* data, std::size_t size);

// ---------------------------------------------------------------------------
// Console and run state

// Resets the run state and points the console streams at a scratch file that
// is emptied here; console_text() returns what was written since.
void begin_run();
std::string console_text();

// ---------------------------------------------------------------------------
// An independent reading of a map file: the one that every test uses.

using file_promise::NameField;
using file_promise::PakEntry;
using file_promise::same_name;

// ---------------------------------------------------------------------------
// Rename lists

// One texture line of a configuration: map, second column, third column.
struct ConfigLine {
    std::string map;
    std::string a;
    std::string b;
};

// Makes `text` a name that a configuration line can hold: no NUL, no white
// space, no ";", no Ctrl-Z, at most `limit` bytes, never empty.
std::string config_name(std::string text, std::size_t limit);

// A third column for a line whose second column is `old_name`: mostly a name
// that line `index` alone uses (so that lists are often reversible), at times
// one of the file's own names (a rename that meets an existing name). Never
// longer than `old_name`.
std::string pick_new_name(FuzzedDataProvider& recipe, const std::vector<NameField>& fields, const std::string& old_name,
                          int index);

// The maps and renames that the reader builds from these lines under one
// path, in normal or undo mode (duplicates dropped as the reader drops them).
mapentry* build_maps(const std::vector<ConfigLine>& lines, bool undo);
void free_maps(mapentry* maps);

// A rename counts as changed only when it was found and written (never in test mode).
void check_changed_flags(const mapentry* maps, bool test);

// What a run may rename in one file, gathered over every path line that
// names the file: the BSP images that the lists reach (the whole file, or
// each archive member that a map names) and the renames that reach each.
class FilePlan {
public:
    explicit FilePlan(bytes original);

    // One path line naming the file: its type (1 single map, 2 archive) and
    // the maps that the reader built for it in normal and in undo mode.
    void add_path(int type, const mapentry* normal, const mapentry* undo);

    // The name fields of every reached image, with their names in `state`
    // (the file as it stands before a run).
    std::vector<NameField> fields(const bytes& state) const;

    // Every name that a rename of either direction may write.
    std::vector<std::string> names() const;

    // True when a normal run followed by an undo run must give the file back
    // as it was. Per image: every old name that the image holds is there once
    // and in the same case; the new names differ from one another, from
    // every old name (no chains) and from every name already in the image.
    // Images whose name fields overlap are judged together as one.
    bool reversible() const;

private:
    struct Image {
        int64_t start = 0;
        std::vector<std::pair<std::string, std::string>> renames;  // normal-mode direction
    };
    Image& image_at(int64_t start);
    void add_renames(Image& image, const mapentry* normal, const mapentry* undo);

    bytes original_;
    std::vector<Image> images_;
};

// ---------------------------------------------------------------------------
// The promise

// Counts the inputs on which normal then undo was checked for giving back a
// file that the normal run had changed; the count is printed at exit, so that
// a fuzzing run shows that the check was not idle.
void note_undo_checked();

[[noreturn]] void violation(const char* what, const std::string& detail = "");

// The names that the "- Renaming" reports in `console` name, old and new.
// `new_names` are the names the list may write; they anchor the parsing, as
// the old names come from the file and may hold any byte.
std::vector<std::string> reported_names(const std::string& console, const std::vector<std::string>& new_names);

// The whole promise for one file after a normal and an undo run: each run
// changed only reported name fields, and for a reversible plan the undo gave
// back the original bytes. `label` names the file in a violation.
void check_round_trip(const FilePlan& plan, const bytes& original, const bytes& after_normal,
                      const std::string& renamed, const bytes& after_undo, const std::string& undone,
                      const std::string& label = "");
