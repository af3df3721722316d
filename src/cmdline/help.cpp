#include "cmdline/help.h"

void display_help(const char*) {}

void display_settings() {}
