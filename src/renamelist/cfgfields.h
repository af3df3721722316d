// The checks of a texture line, in their fixed order, with their reports.
#pragma once

#include "renamelist/cfgsyntax.h"
#include "renamelist/renamelist.h"

// Reports the first check that the line's fields fail under `path` (the
// current path) and sets the error level. True when the line may be stored.
bool texture_line_is_valid(const TextureFields& fields, const pathentry* path, int line);
