#include "scan/model/scan_console.h"

#include <algorithm>
#include <new>
#include <vector>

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

// Below this many columns a terminal's width is not followed: a line that
// narrow would say too little (the progress line gives up there too).
constexpr int fewest_columns = 40;

// The width to wrap the text of `stream` to: that of the widest line, or of a
// narrower terminal (less one column, as for an 80-column console).
std::size_t width_of(std::FILE* stream)
{
    const int columns = terminal_columns(stream);
    if (columns < fewest_columns || std::size_t(columns) - 1 >= widest_line)
        return widest_line;
    return std::size_t(columns) - 1;
}

// The longest line of `text`, in bytes (never fewer than its characters).
std::size_t longest_line(const std::string& text)
{
    std::size_t longest = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}

// Writes `text` to `stream`, wrapped to the stream's width. A text whose lines
// all fit the narrowest width is written as it is, without asking the
// terminal its width.
void write_wrapped(std::FILE* stream, const std::string& text)
{
    erase_status();
    if (longest_line(text) < std::size_t(fewest_columns))
        console_write(stream, "%s", text.c_str());
    else
        console_write(stream, "%s", wrapped_text(text, width_of(stream)).c_str());
}

std::string formatted(const char* fmt, std::va_list args) MIPSHIFT_PRINTF(1, 0);

std::string formatted(const char* fmt, std::va_list args)
{
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    va_end(again);
    return text;
}

void write_line(std::FILE* stream, const char* lead, const char* fmt, std::va_list args) MIPSHIFT_PRINTF(3, 0);

void write_line(std::FILE* stream, const char* lead, const char* fmt, std::va_list args)
{
    write_wrapped(stream, lead + formatted(fmt, args));
}

void scan_say_on(std::FILE* stream, const char* fmt, ...) MIPSHIFT_PRINTF(2, 3);

void scan_say_on(std::FILE* stream, const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    write_line(stream, "", fmt, args);
    va_end(args);
}

// One line broken into lines of `width` columns, appended to `out`.
class LineWrap {
public:
    LineWrap(const std::string& line, std::size_t width) : line_(line), width_(width)
    {
        // Columns before each byte: a UTF-8 sequence's later bytes take none.
        column_.reserve(line.size() + 1);
        std::size_t column = 0;
        for (const char c : line) {
            column_.push_back(column);
            column += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
        }
        column_.push_back(column);
        find_breaks();
    }

    void append_to(std::string& out) const
    {
        std::size_t indent = 0;
        while (indent < line_.size() && line_[indent] == ' ')
            ++indent;
        // Deep indents are not followed: the text needs the room.
        const std::size_t hang = std::min(indent + 2, width_ / 2);
        std::size_t from = 0;  // the first byte of this output line's text
        std::size_t lead = 0;  // the spaces written before it
        for (;;) {
            if (lead + column_.back() - column_[from] <= width_ || breaks_.empty()) {
                out.append(lead, ' ').append(line_.substr(from));
                return;
            }
            const Break* chosen = nullptr;
            for (const Break& at : breaks_) {
                if (at.end <= from)
                    continue;
                if (chosen && lead + column_[at.end] - column_[from] > width_)
                    break;
                chosen = &at;
            }
            if (!chosen) {
                out.append(lead, ' ').append(line_.substr(from));
                return;
            }
            out.append(lead, ' ').append(line_, from, chosen->end - from).append("\n");
            from = chosen->next;
            lead = hang;
        }
    }

private:
    // A run of spaces where the line may be broken: the text before it ends
    // at `end`, the text after it starts at `next`.
    struct Break {
        std::size_t end;
        std::size_t next;
    };

    // True when `word` is a number: it stays with the word after it ("72
    // more", "3 maps"), and so does an "and" before it ("and 72 more").
    static bool is_number(const std::string& line, std::size_t from, std::size_t to)
    {
        return from < to && std::all_of(line.begin() + std::ptrdiff_t(from), line.begin() + std::ptrdiff_t(to),
                                        [](char c) { return c >= '0' && c <= '9'; });
    }

    // True when the words on both sides of the spaces from `end` to `next`
    // stand together.
    [[nodiscard]] bool bound(std::size_t end, std::size_t next) const
    {
        const std::size_t before = line_.rfind(' ', end - 1) + 1;  // npos + 1: the line's start
        std::size_t after = line_.find(' ', next);
        if (after == std::string::npos)
            after = line_.size();
        return is_number(line_, before, end) ||
               (line_.compare(before, end - before, "and") == 0 && is_number(line_, next, after));
    }

    // Every run of spaces after the indent and before the line's end, but
    // none inside a quoted name or path (unless the quotes do not pair up:
    // then they are not read as quotes), nor one between words that stand
    // together.
    void find_breaks()
    {
        const bool quotes_pair = std::count(line_.begin(), line_.end(), '"') % 2 == 0;
        bool quoted = false;
        std::size_t i = 0;
        while (i < line_.size() && line_[i] == ' ')
            ++i;
        for (; i < line_.size(); ++i) {
            if (line_[i] == '"' && quotes_pair)
                quoted = !quoted;
            if (line_[i] != ' ' || quoted)
                continue;
            std::size_t next = i;
            while (next < line_.size() && line_[next] == ' ')
                ++next;
            if (next < line_.size() && !bound(i, next))
                breaks_.push_back({i, next});
            i = next - 1;
        }
    }

    const std::string& line_;
    std::size_t width_;
    std::vector<std::size_t> column_;
    std::vector<Break> breaks_;
};

}  // namespace

std::string wrapped_text(const std::string& text, std::size_t width)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        // Bytes are never fewer than characters: a line this short fits.
        if (end - start <= width) {
            out.append(text, start, end - start);
        } else {
            const std::string line = text.substr(start, end - start);
            LineWrap(line, width).append_to(out);
        }
        if (end < text.size())
            out += '\n';
        start = end + 1;
    }
    return out;
}

void scan_say(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    write_line(console_out, "", fmt, args);
    va_end(args);
}

void scan_say_verbatim(const std::string& text)
{
    erase_status();
    console_write(console_out, "%s", text.c_str());
}

void scan_pass_on(const std::string& text)
{
    const bool ended = !text.empty() && text.back() == '\n';
    scan_say_on(console_err, "%s%s", text.c_str(), ended ? "" : "\n");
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
    std::va_list again;
    va_copy(again, args);
    try {
        write_line(console_err, "Error: ", fmt, args);
    } catch (const std::bad_alloc&) {
        // Out of memory, also the error that says so: the text unwrapped,
        // which takes no memory. Every other text lets the run end with
        // the error.
        erase_status();
        console_write(console_err, "Error: ");
        console_vwrite(console_err, fmt, again);
    }
    va_end(again);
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
