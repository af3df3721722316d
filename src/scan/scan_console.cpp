#include "scan/scan_console.h"

#include <algorithm>

#include "base/platform.h"

namespace {

// Characters of the status line on the screen; 0 when none is shown.
std::size_t status_shown = 0;

// Blanks out the status line and leaves the cursor at its start.
void erase_status()
{
    if (status_shown == 0)
        return;
    console_write(console_err, "\r%*s\r", static_cast<int>(status_shown), "");
    status_shown = 0;
    interrupt_blanks(0);
}

void write_line(std::FILE* stream, const char* lead, const char* fmt, std::va_list args) MIPSHIFT_PRINTF(3, 0);

void write_line(std::FILE* stream, const char* lead, const char* fmt, std::va_list args)
{
    erase_status();
    console_write(stream, "%s", lead);
    console_vwrite(stream, fmt, args);
}

}  // namespace

void scan_say(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    erase_status();
    console_vwrite(console_out, fmt, args);
    va_end(args);
}

void scan_warning(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    write_line(console_err, "Warning: ", fmt, args);
    va_end(args);
}

void scan_error(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    write_line(console_err, "Error: ", fmt, args);
    va_end(args);
}

void scan_status(const std::string& text)
{
    if (text.empty()) {
        erase_status();
        return;
    }
    // The old line's tail is blanked where the new one is shorter.
    const int blank = status_shown > text.size() ? static_cast<int>(status_shown - text.size()) : 0;
    console_write(console_err, "\r%s%*s", text.c_str(), blank, "");
    status_shown = std::max(status_shown, text.size());
    interrupt_blanks(status_shown);
}

void scan_end_on_interrupt()
{
    end_on_interrupt("Interrupted\n");
}
