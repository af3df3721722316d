#pragma once

// Reads the command line into the run state, opens the configuration file,
// shows the help text when asked or when the command line was wrong, prints
// the settings report and asks whether to proceed. 0 to go on; 1 to stop, with
// the exit status in `flag_error`.
int chk_param(int argc, char** argv);

// 1 when `text` begins with "-" (it is then lower-cased in place), else 0.
int chk_paramchar(char* text);
