#include "mapfiles/pak_walk.h"

void process_list(pathentry*) {}
