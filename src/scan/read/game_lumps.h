// The game's lumps that mipscan uses: gfx/conback.lmp gives the console
// background's size, gfx/palette.lmp the page's colours. Each is found the
// same way in archives and as a loose file under a scanned folder (the
// scan's `lumps`, in the order they override each other); the last usable
// one counts. One of the wrong size, or one that runs past the end of its
// file, is warned about by name and never used, in whole or in part.
#pragma once

#include "scan/model/scan_model.h"
#include "scan/read/palette.h"

// Sets the console background's size from the last usable gfx/conback.lmp
// (an 8-byte width and height, then width x height bytes).
void read_conback_size(ScanData& scan);

// The colours of the last usable gfx/palette.lmp (768 bytes); grey levels
// when there is none.
Palette find_game_palette(const ScanData& scan);
