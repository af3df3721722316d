// The rename list: the whole plan of a run, as a three-level tree of singly
// linked lists (target files -> maps -> texture renames), in configuration order.
#pragma once

#include "mapfiles/formats.h"
#include "renamelist/cfgsyntax.h"

struct s_texentry {
    char oldname[miptex_t::name_size] = {};  // the texture name to look for
    char newname[miptex_t::name_size] = {};  // the texture name to write in its place
    int orgnamelength = 0;                   // width of the field part that receives the new name
    int found = 0;                           // oldname was present in the map
    int changed = 0;                         // the rename was written to the file
    int line = 0;                            // the configuration line it came from
    s_texentry* next = nullptr;
};
using texentry = s_texentry;

struct s_mapentry {
    char name[128] = {};  // archive member name, or the single BSP file's own name
    int found = 0;        // a BSP image of this map with version 29 was read
    int line = 0;         // the configuration line of its first rename
    texentry* textures = nullptr;
    s_mapentry* next = nullptr;
};
using mapentry = s_mapentry;

struct s_pathentry {
    char full[128] = {};         // the path as written between the brackets, trimmed
    const char* file = nullptr;  // file-name part of `full` for a single BSP file
    int type = type_unusable;
    int found = 0;  // the file was opened for processing
    int line = 0;   // the configuration line of the path
    mapentry* maps = nullptr;
    s_pathentry* next = nullptr;
};
using pathentry = s_pathentry;

// The file-name part of the path's `full`.
inline const char* get_filename(const pathentry* path)
{
    return get_filename(path->full);
}

// Releases the whole tree that starts at `path` (nullptr is allowed).
void freemen(pathentry* path);
