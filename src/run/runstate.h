// Process-wide settings and outcome of one run.
#pragma once

#include <cstdio>

extern const char* const default_config_file;  // "glfix.ini"
extern const char* config_file;                // configuration file in use
extern const char* start_directory;            // -d value, or nullptr
extern std::FILE* cfg;                         // open configuration file, or nullptr

extern int flag_error;    // 0 none, 1 help requested, 2 an error was reported
extern int flag_warning;  // a warning was reported by the option parser or config reader
extern int flag_undo;     // -u: apply the renames backwards
extern int flag_yes;      // -y: answer every question with yes
extern int flag_test;     // -t: write nothing
extern int outredirect;   // stdout is not a terminal: echo messages on stderr

// Puts every run-state variable back to its value at process start.
void reset_runstate();
