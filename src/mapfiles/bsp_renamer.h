#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "mapfiles/image_overlap.h"
#include "renamelist/renamelist.h"

// Renames the textures of one BSP image in place. The image starts at
// `bspofs` in `data` and is `bsplen` bytes long; a single BSP file (offset 0,
// length 0) is the whole file. Only the 16-byte name fields of renamed textures are written.
// Results go into the flags of `map` and its textures, errors into `flag_error`.
void process_bspfile(std::FILE* data, int32_t bspofs, int32_t bsplen, mapentry* map);

// The same for an image inside a file whose `kept` ranges (an archive's
// header and directory, images sharing its bytes) must stay as they are: a
// texture header that overlaps them is never written.
void process_bspfile(std::FILE* data, int32_t bspofs, int32_t bsplen, mapentry* map,
                     const std::vector<KeptRange>& kept);
