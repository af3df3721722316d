// The checks of a texture line, in their fixed order, with their reports.
#pragma once

#include "renamelist/cfgsyntax.h"
#include "renamelist/reader_sink.h"
#include "renamelist/renamelist.h"

// Reports the first check that the line's fields fail under `path` (the
// current path) as an error to `sink`. True when the line may be stored.
bool texture_line_is_valid(const TextureFields& fields, const pathentry* path, int line, const ReaderSink& sink);
