#pragma once

// Prints the help text; `call` is the program's name as it was called.
void display_help(const char* call);

// Prints the report of the settings that the run will use, as one block.
void display_settings();
