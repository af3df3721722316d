#include "base/startup.h"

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
