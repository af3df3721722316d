/*
 * Formats printf-style messages into fixed buffers, so that reporting needs no buffer from the
 * heap, and hands the text to the sink's callbacks.
 */
#include "renamelist/reader_sink.h"

#include <cstdarg>
#include <cstdio>

namespace {

void format_text(char* text, std::size_t size, const char* fmt, std::va_list args) MIPSHIFT_PRINTF(3, 0);

void format_text(char* text, std::size_t size, const char* fmt, std::va_list args)
{
    // Text that does not fit is cut and still NUL-terminated: a 1024-byte buffer keeps 1023
    // characters.
    std::vsnprintf(text, size, fmt, args);
}

}  // namespace

MessageText::MessageText(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    format_text(text_, sizeof text_, fmt, args);
    va_end(args);
}

void sink_error(const ReaderSink& sink, const char* fmt, ...)
{
    char text[1024];
    std::va_list args;
    va_start(args, fmt);
    format_text(text, sizeof text, fmt, args);
    va_end(args);
    // The text lives on this stack frame, so a callback that keeps it must copy it.
    sink.error(text, text);
}

void sink_warning(const ReaderSink& sink, const char* fmt, ...)
{
    char text[1024];
    std::va_list args;
    va_start(args, fmt);
    format_text(text, sizeof text, fmt, args);
    va_end(args);
    sink.warning(text);
}
