/*
 * Frees the rename tree level by level, children before their parent, with loops instead of
 * recursion so that long lists cannot exhaust the stack.
 */
#include "renamelist/renamelist.h"

namespace {

void free_textures(texentry* tex)
{
    while (tex) {
        texentry* next = tex->next;
        delete tex;
        tex = next;
    }
}

void free_maps(mapentry* map)
{
    while (map) {
        mapentry* next = map->next;
        free_textures(map->textures);
        delete map;
        map = next;
    }
}

}  // namespace

void freemen(pathentry* path)
{
    while (path) {
        // Read before the delete, which destroys the link.
        pathentry* next = path->next;
        free_maps(path->maps);
        delete path;
        path = next;
    }
}
