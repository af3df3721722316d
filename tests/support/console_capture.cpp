/*
 * Swaps the program's global console streams for three temporary files while the object lives. The
 * getters read those files back, and the destructor restores the standard streams before it closes
 * them.
 */
#include "support/console_capture.h"

#include "run/report.h"
#include "run/runstate.h"

namespace {

std::string contents(std::FILE* stream)
{
    std::fflush(stream);
    std::string text;
    std::rewind(stream);
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stream)) > 0)
        text.append(chunk, n);
    // Back to the end, so that later output is appended and the next call again returns everything
    // from the start.
    std::fseek(stream, 0, SEEK_END);
    return text;
}

}  // namespace

ConsoleCapture::ConsoleCapture(int redirected, const std::string& input)
    : out_(std::tmpfile()), err_(std::tmpfile()), in_(std::tmpfile())
{
    std::fwrite(input.data(), 1, input.size(), in_);
    std::rewind(in_);
    reset_runstate();
    outredirect = redirected;
    console_out = out_;
    console_err = err_;
    console_in = in_;
}

ConsoleCapture::~ConsoleCapture()
{
    console_out = stdout;
    console_err = stderr;
    console_in = stdin;
    // Closed before the reset and set to null, so that it is not closed twice.
    if (cfg) {
        std::fclose(cfg);
        cfg = nullptr;
    }
    reset_runstate();
    std::fclose(out_);
    std::fclose(err_);
    std::fclose(in_);
}

std::string ConsoleCapture::out() const
{
    return contents(out_);
}

std::string ConsoleCapture::err() const
{
    return contents(err_);
}
