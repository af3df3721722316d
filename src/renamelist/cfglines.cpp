#include "renamelist/cfglines.h"

#include <cstring>

#include "renamelist/cfgsyntax.h"
#include "run/report.h"
#include "run/runstate.h"
#include "run/text.h"

namespace {

// Reads and discards the rest of the stream, so that every later read sees
// the end of the file (also on a pipe, where nothing can be pushed back).
void skip_rest_of_stream(std::FILE* stream)
{
    while (std::getc(stream) != EOF) {
    }
}

// Reads one physical line like fgets: at most `buflen` - 1 characters, the
// line feed included, always NUL-terminated. Carriage returns are dropped
// wherever they stand and the first Ctrl-Z ends the file, so the result does
// not depend on the system's text mode. Returns the number of characters
// stored (which NUL bytes in the file do not shorten), or -1 when the file
// has ended or a read failed before anything was stored.
int read_physical_line(char* buffer, int buflen, std::FILE* stream)
{
    int count = 0;
    while (count < buflen - 1) {
        const int c = std::getc(stream);
        if (c == EOF) {
            // A read error ends the file like its end does; a partial line
            // read before the error is not trusted.
            if (std::ferror(stream))
                count = 0;
            break;
        }
        if (c == '\r')
            continue;
        if (c == end_of_file_char) {
            skip_rest_of_stream(stream);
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

char* read_cfgline(char* buffer, int buflen, std::FILE* stream, int& line_count)
{
    // No room for even one character and the string end.
    if (buflen < 2)
        return nullptr;
    for (;;) {
        const int count = read_physical_line(buffer, buflen, stream);
        if (count < 0)
            return nullptr;
        ++line_count;
        // The count, not strlen: a NUL byte in the file must not hide a full buffer.
        if (count == buflen - 1 && buffer[count - 1] != '\n') {
            report("Error in line %i: line too long, only %i characters allowed", line_count, buflen - 2);
            flag_error = 2;
            return nullptr;
        }
        if (char* comment = std::strchr(buffer, comment_char))
            *comment = '\0';
        if (strtrim(buffer) > 0)
            return buffer;
    }
}

int chk_pathline(char* line, int line_count)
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
    report("Error in line %i: path string not defined correctly", line_count);
    flag_error = 2;
    return 0;
}
