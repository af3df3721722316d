// What mipshift does to a target, told once for both programs: mipshift
// runs these rules and prints their texts, mipscan -c asks them what
// mipshift would do. Results and texts are data; nothing is printed here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "mapfiles/formats.h"
#include "mapfiles/image_overlap.h"
#include "mapfiles/texdir.h"

// mipshift's error where it stops reading a map, as it follows "Error: ".
const char* map_error_text(texdir_result result);

// mipshift's error for a target too short for its signature, or whose
// signature could not be read, as it follows "Error: ".
inline constexpr char signature_unread_text[] = "couldn't read fileformat header";

enum class signature_check {
    matches,      // the signature of `type`
    differs,      // four bytes, but not that signature
    short_file,   // the file ends before four bytes
    read_failed,  // the read failed: `error`
};

struct SignatureRead {
    signature_check result = signature_check::short_file;
    int error = 0;  // errno value, when read_failed
};

// Reads a target's first four bytes with one positioned read, leaving the
// stream where it is, and compares them with the signature of `type` (29
// for a BSP file, "PACK" for an archive).
SignatureRead read_signature(std::FILE* data, int type);

// Whether mipshift renames in a version-29 map whose texture directory it
// read: texdir_ok, or texdir_texture_headers when a present header shares
// bytes with what leads to it (the BSP header, the lump's count and
// offsets), with part of another header, or with a `kept` range (in an
// archive: its header, its directory and every other member,
// kept_for_member). A rename written there would change a directory, or a
// neighbour read before it, and no undo could read back what was written.
// Two offsets naming the very same header are one header.
texdir_result headers_verdict(const TextureTable& table, int32_t bspofs, const dheader_t& header,
                              const std::vector<KeptRange>& kept);

// The same for a reader that keeps the headers' offsets in the lump only:
// `sorted` holds the `n` offsets of the present headers, ascending, of a
// lump of `count` offsets in all.
texdir_result headers_verdict(const int32_t* sorted, std::size_t n, int64_t count, int32_t bspofs,
                              const dheader_t& header, const std::vector<KeptRange>& kept);
