#include "run/confirm.h"

#include <cstdio>

#include "base/platform.h"
#include "run/report.h"
#include "run/runstate.h"

namespace {

// Reads until the first Y or N (either case); everything else is skipped.
// End of input gives N so that the question is never asked for ever.
char read_answer()
{
    for (;;) {
        int c = read_char(console_in);
        if (c == EOF)
            return 'N';
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        if (c == 'Y' || c == 'N')
            return char(c);
    }
}

}  // namespace

int confirm(const char* question)
{
    report("%s [Y/N] ", question);
    console_flush();

    char answer;
    if (flag_yes) {
        report("Y\n");
        answer = 'Y';
    } else {
        answer = read_answer();
        if (outredirect)
            report_out("%c\n", answer);
    }
    return answer == 'Y' ? 1 : 0;
}
