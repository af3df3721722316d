#include "mapfiles/bsp_renamer.h"

void process_bspfile(std::FILE*, int32_t, int32_t, mapentry*) {}
