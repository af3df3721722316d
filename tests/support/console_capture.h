// Points the program's console streams at temporary files for one test and
// resets the run state, so a test can run any operation in-process and then
// look at exactly what reached standard output and the error stream.
#pragma once

#include <cstdio>
#include <string>

class ConsoleCapture {
public:
    // `redirected`: the value of `outredirect` (1 = stdout is not a terminal).
    explicit ConsoleCapture(int redirected = 1, const std::string& input = "");
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string out() const;
    std::string err() const;

private:
    std::FILE* out_;
    std::FILE* err_;
    std::FILE* in_;
};

// The words of a text in order, each run of blanks and line ends made one
// blank: what mipscan says, whatever its width breaks into lines (the
// layout has tests of its own). Compare both sides through it.
inline std::string words(const std::string& text)
{
    std::string joined;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\n') {
            blank = true;
            continue;
        }
        if (blank && !joined.empty())
            joined += ' ';
        blank = false;
        joined += c;
    }
    return joined;
}
