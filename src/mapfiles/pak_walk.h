#pragma once

#include "renamelist/renamelist.h"

// Opens every usable target of the list in turn and hands each BSP image it
// names to the renamer; stops after the first file during which an error was
// reported.
void process_list(pathentry* path);
