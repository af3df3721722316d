// The one check of what a run may do to a map file: the file keeps its
// length, and only 16-byte texture name fields differ from the file before
// the run. It finds those fields itself, reading the BSP and PAK records
// byte by byte as little-endian fields and tolerating any damage, so that a
// check never leans on the program's own reading code. The unit tests, the
// end-to-end tests and the fuzz targets use it; it needs no test framework.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using bytes = std::vector<unsigned char>;

namespace file_promise {

constexpr int64_t name_size = 16;

// A texture name field: its absolute position and its text (up to the
// first NUL, at most 16 bytes).
struct NameField {
    int64_t pos = 0;
    std::string name;
};

// A directory entry of an archive.
struct PakEntry {
    std::string name;  // up to the first NUL, at most 56 bytes
    int64_t filepos = 0;
    int64_t filelen = 0;
};

// Every texture name field of the BSP image at `start`, read leniently:
// each present header whose 40 bytes lie inside the file counts, wherever
// the offsets point, so the result is never narrower than what the renamer
// accepts. Empty when no version-29 header lies at `start`.
std::vector<NameField> bsp_fields(const bytes& file, int64_t start);

// The entries of the archive's directory that lie inside the file; empty
// when the file is no PAK archive.
std::vector<PakEntry> pak_entries(const bytes& file);

// Every texture name field of a map file: those of each member of an
// archive, else those of the BSP image at its start.
std::vector<NameField> name_fields(const bytes& file);

std::vector<int64_t> positions(const std::vector<NameField>& fields);

// Decides on one name field whose bytes differ between `before` and
// `after`: "" when it may hold what it holds now, else why not.
using FieldJudge = std::function<std::string(int64_t pos, const bytes& before, const bytes& after)>;

// The first breach of the promise, "" when it is kept: the length changed,
// a byte changed outside every one of `fields`, or a field that changed is
// refused by `judge` (without a judge any change inside a field is allowed).
std::string first_violation(const bytes& before, const bytes& after, const std::vector<int64_t>& fields,
                            const FieldJudge& judge = nullptr);

// A judge: a changed field is allowed when the name it held before or the
// name it holds now is one of `names`, in any case (A to Z).
FieldJudge named_in(std::vector<std::string> names);

// A judge against torn names: a changed field holds, whole, the 16 bytes it
// has in one of `complete` (e.g. the file after a run that nothing disturbed).
FieldJudge whole_as_in(std::vector<bytes> complete);

// The promise for a run that may have been disturbed, where `complete` is
// what an undisturbed run leaves: nothing changed outside the file's name
// fields, and every name field holds either its old bytes or its new ones, whole.
std::string torn_or_stray(const bytes& before, const bytes& after, const std::vector<bytes>& complete);

// The positions of the file's name fields whose bytes differ.
std::vector<int64_t> changed_fields(const bytes& before, const bytes& after);

// `data` with the name field at `pos` holding `name` as the renamer writes
// it: NUL bytes up to and including index `width`, the bytes after it kept.
bytes with_name(bytes data, int64_t pos, const std::string& name, int width);

// Names compared as the program compares them: A to Z in any case.
bool same_name(const std::string& a, const std::string& b);

}  // namespace file_promise
