#include "renamelist/cfglines.h"

#include <cstring>

#include "base/platform.h"
#include "renamelist/cfgsyntax.h"
#include "run/text.h"

namespace {

// Reads one physical line like fgets: at most `buflen` - 1 characters, the
// line feed included, always NUL-terminated. Carriage returns are dropped
// wherever they stand and the first Ctrl-Z ends the file, so the result does
// not depend on the system's text mode. Returns the number of characters
// stored (which NUL bytes in the file do not shorten), or -1 when the file
// has ended or a read failed before anything was stored. A failed read sets
// `failed`; the part of the line read before it is not trusted.
int read_physical_line(char* buffer, int buflen, std::FILE* stream, bool& failed)
{
    failed = false;
    int count = 0;
    while (count < buflen - 1) {
        const int c = read_char(stream);
        if (c == EOF) {
            if (std::ferror(stream)) {
                failed = true;
                count = 0;
            }
            break;
        }
        if (c == '\r')
            continue;
        if (c == end_of_file_char) {
            // Nothing after it is read, and every later read meets it again:
            // the file ends here also for a stream that never ends.
            std::ungetc(c, stream);
            break;
        }
        buffer[count++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[count] = '\0';
    return count > 0 ? count : -1;
}

}  // namespace

char* read_cfgline(char* buffer, int buflen, std::FILE* stream, int& line_count, const ReaderSink& sink)
{
    // No room for even one character and the string end.
    if (buflen < 2)
        return nullptr;
    for (;;) {
        if (sink.before_read)
            sink.before_read();
        bool failed = false;
        const int count = read_physical_line(buffer, buflen, stream, failed);
        if (failed) {
            // Taken as the end of the file, it would silently drop the rest of the renames.
            sink_error(sink, "Error in line %i: couldn't read configuration file\n", line_count + 1);
            return nullptr;
        }
        if (count < 0)
            return nullptr;
        ++line_count;
        // The count, not strlen: a NUL byte in the file must not hide a full buffer.
        if (count == buflen - 1 && buffer[count - 1] != '\n') {
            sink_error(sink, "Error in line %i: line too long, only %i characters allowed", line_count, buflen - 2);
            return nullptr;
        }
        if (char* comment = std::strchr(buffer, comment_char))
            *comment = '\0';
        if (strtrim(buffer) > 0)
            return buffer;
    }
}

int chk_pathline(char* line, int line_count, const ReaderSink& sink)
{
    if (line[0] != path_open)
        return 0;
    const std::size_t len = std::strlen(line);
    // Only the first and the last character count: "[a]b]" names the path "a]b".
    if (len >= 2 && line[len - 1] == path_close) {
        line[0] = ' ';
        line[len - 1] = '\0';
        strtrim(line);
        return 1;
    }
    sink_error(sink, "Error in line %i: path string not defined correctly", line_count);
    return 0;
}
