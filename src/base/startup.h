// What both programs do before anything else, and last, in one place so
// that neither can miss a step.
#pragma once

// Makes the process safe to print and to open files: a missing standard
// descriptor is opened on the null device (else a map file or a written
// configuration could take its number and receive console text), the
// console streams pass every byte unchanged (no "\r\n" on Windows), and a
// closed pipe on the console no longer kills the run half-way: console
// writes then simply fail, which the console writer ignores. Nor does a
// file-size limit: a write beyond it fails, and a name cut short by it can be
// written back. Console text that goes to a regular file of its own (not
// shared with the other stream), which nobody watches line by line, is
// collected in large writes.
void start_program();

// The last step: a console window of the program's own (Windows opens one
// for a program started from Explorer, by a double click or a dropped file)
// closes as the program ends, so there "Press Enter to close this window"
// follows the last line, and the window stays until Enter (or the end of
// the input). Nothing anywhere else: a terminal, a pipe or a script.
void keep_window_until_read();
