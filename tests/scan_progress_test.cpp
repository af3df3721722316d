// The progress line of a long scan: when it appears, what it says, and that
// it leaves nothing behind on the terminal.
#include <gtest/gtest.h>

#include <string>

#include "scan/model/scan_console.h"
#include "scan/print/scan_progress.h"
#include "support/console_capture.h"

TEST(ScanProgress, AppearsAfterHalfASecondUpdatesInPlaceAndIsErased)
{
    ConsoleCapture capture;
    const std::string line = "Scanning: 1 of 3 files, 1.0 of 3.0 MB: id1/pak0.pak";
    double now = 100.0;
    {
        ScanProgress progress(true, 3, 3 * 1024 * 1024, [&] { return now; });
        progress.next_file("a.bsp", 1024 * 1024);  // at once: a quick scan shows nothing
        now += 0.6;
        progress.next_file("id1/pak0.pak", 1024 * 1024);
        now += 0.05;  // too soon to draw again
        progress.next_file("b.bsp", 1024 * 1024);
        EXPECT_EQ(capture.err(), "\r" + line);
        // A message first erases the line, so that it is not written into it.
        scan_warning("b.bsp: something\n");
    }
    EXPECT_EQ(capture.err(), "\r" + line + "\r" + std::string(line.size(), ' ') + "\rWarning: b.bsp: something\n");
    EXPECT_EQ(capture.out(), "");
}

TEST(ScanProgress, NothingWhereNobodyWatches)
{
    ConsoleCapture capture;
    double now = 0;
    ScanProgress progress(false, 2, 10, [&] { return now; });
    now = 5;
    progress.next_file("a.bsp", 5);
    progress.finish();
    EXPECT_EQ(capture.err(), "");
}

TEST(ScanProgress, LineFitsEightyColumns)
{
    const std::string deep = "quake/" + std::string(100, 'd') + "/maps/last.bsp";
    const std::string line = ScanProgress::line(12, 16800, 5 << 20, 900ll << 20, deep, 79);
    EXPECT_EQ(line.size(), 79u);
    EXPECT_EQ(line.substr(0, 42), "Scanning: 12 of 16800 files, 5.0 of 900.0 ");
    EXPECT_NE(line.find("MB: ..."), std::string::npos) << "the name is cut at its start: " << line;
    EXPECT_EQ(line.substr(line.size() - 14), "/maps/last.bsp");
}

TEST(ScanProgress, LineFitsTheTerminalAndIsLeftOutWhenTooNarrow)
{
    const std::string deep = "quake/" + std::string(100, 'd') + "/maps/last.bsp";
    struct Case {
        const char* why;
        int columns;        // as the terminal tells them
        std::size_t drawn;  // characters of the line; 0: none
    } cases[] = {
        {"a wide terminal: the whole line", 200,
         std::string("Scanning: 0 of 2 files, 0.0 of 0.0 MB: ").size() + deep.size()},
        {"a pane of 50 columns: one less, so that it never wraps; the counts in short", 50, 49},
        {"40 columns still show it", 40, 39},
        {"39 columns show none", 39, 0},
        {"a terminal that does not tell: 80 columns", 0, 79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ConsoleCapture capture;
        double now = 0;
        {
            ScanProgress progress(
                true, 2, 2048, [&] { return now; }, [&] { return c.columns; });
            now = 1;
            progress.next_file(deep, 1024);
            const std::string err = capture.err();
            if (c.drawn == 0) {
                EXPECT_EQ(err, "");
                continue;
            }
            ASSERT_EQ(err.size(), 1 + c.drawn) << err;
            EXPECT_EQ(err.substr(err.size() - 13), "maps/last.bsp") << "the name is cut at its start";
        }
    }
}
