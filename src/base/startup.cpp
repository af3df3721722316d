#include "base/startup.h"

#include <cstdio>

#include "base/console.h"
#include "base/platform.h"

void start_program()
{
    // First of all: no file may be opened on a missing standard descriptor.
    keep_standard_streams_open();
    ignore_broken_pipe();
    ignore_file_size_signal();
    set_binary_mode(console_out);
    set_binary_mode(console_err);
    console_hold_redirected_text();
}

void keep_window_until_read()
{
    if (!window_closes_with_program(console_facts()))
        return;
    console_write(console_out, "\nPress Enter to close this window\n");
    console_flush_all();
    int c = 0;
    do {
        c = read_char(console_in);
    } while (c != '\n' && c != EOF);
}
