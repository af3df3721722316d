// The whole-file writer with each of its system calls failed in turn through
// the FileCalls seam (support/file_call_faults.h): the target is always the old file or the new one,
// complete; no temporary file stays unless the status names it; and a failed
// call never ends in a plain success.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "base/whole_file.h"
#include "support/file_call_faults.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

std::string joined(const std::vector<std::string>& calls)
{
    std::string text;
    for (const std::string& call : calls)
        text += (text.empty() ? "" : " ") + call;
    return text;
}

const char* const result_names[] = {"written", "exists", "held", "failed", "unsynced"};

}  // namespace

TEST(WholeFile, EachCallFailedInTurn)
{
    struct Case {
        const char* why;
        bool exists;  // "old" is at the target before
        bool replace;
        const char* calls;  // of a run that nothing disturbs, in order
        const char* left;   // the target after that run
    };
    const Case cases[] = {
        {"a new file", false, false, "hold create write sync close link remove sync_folder", "new"},
        {"a file replaced", true, true, "hold create write sync close rename sync_folder", "new"},
        {"a file that may not be replaced", true, false, "hold create write sync close link remove", "old"},
    };
    // A long text, so that a short write would show.
    const std::string text(100000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::size_t total = 0;
        {
            ScratchDir dir;
            if (c.exists)
                dir.write("t.ini", std::string("old"));
            FileCallFaults faults;
            const WholeFileStatus status = write_whole_file(dir.file("t.ini"), text, c.replace);
            EXPECT_EQ(joined(faults->calls), c.calls);
            EXPECT_EQ(status.result,
                      std::string(c.left) == "new" ? whole_file_result::written : whole_file_result::exists);
            EXPECT_EQ(read_text(dir.file("t.ini")) == text ? "new" : read_text(dir.file("t.ini")), std::string(c.left));
            total = faults->calls.size();
        }
        for (int error : {EIO, EINTR}) {
            for (std::size_t n = 1; n <= total; ++n) {
                ScratchDir dir;
                if (c.exists)
                    dir.write("t.ini", std::string("old"));
                FileCallFaults faults;
                faults->fail_call = static_cast<int>(n);
                faults->fail_error = error;
                const WholeFileStatus status = write_whole_file(dir.file("t.ini"), text, c.replace);
                const std::string failed = faults->calls.at(n - 1);
                SCOPED_TRACE(failed + " #" + std::to_string(n) + (error == EIO ? " EIO" : " EINTR") + ": " +
                             result_names[static_cast<int>(status.result)]);
                const bool there = fs::exists(dir.file("t.ini"));
                const std::string now = there ? read_text(dir.file("t.ini")) : "(none)";
                const bool placed =
                    status.result == whole_file_result::written || status.result == whole_file_result::unsynced;
                // Old or new, complete: never torn, never lost.
                EXPECT_EQ(now, placed ? text : c.exists ? "old" : "(none)");
                EXPECT_EQ(folder_listing(dir.path()),
                          std::string(there ? "t.ini " : "") +
                              (status.left.empty() ? "" : fs::path(status.left).filename().string() + " "))
                    << "a temporary file that the status does not name";
                if (error == EINTR) {
                    // An interrupted call is tried again: the run as if nothing happened.
                    EXPECT_EQ(status.result,
                              std::string(c.left) == "new" ? whole_file_result::written : whole_file_result::exists);
                    EXPECT_EQ(status.left, "");
                } else {
                    const bool plain_success = status.result == whole_file_result::written && status.left.empty();
                    EXPECT_FALSE(plain_success) << "a failed call ended in a success";
                    EXPECT_TRUE(status.error == EIO || status.left_error == EIO);
                }
            }
        }
    }
}

// Another program makes the target after the writer looked: without leave
// to replace, its file stays; with it, the new text takes its place.
TEST(WholeFile, FileMadeMeanwhile)
{
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "no replace");
        ScratchDir dir;
        FileCallFaults faults;
        faults->made_meanwhile = dir.file("t.ini");
        const WholeFileStatus status = write_whole_file(dir.file("t.ini"), "new", replace);
        EXPECT_EQ(status.result, replace ? whole_file_result::written : whole_file_result::exists);
        EXPECT_EQ(read_text(dir.file("t.ini")), replace ? "new" : "theirs");
        EXPECT_EQ(folder_listing(dir.path()), "t.ini ");
    }
}

// The probe of a folder goes through the seam: each of its calls failed in
// turn is told, and no probe stays unless the result names it; a file of the
// probe's name that is there already is left alone.
TEST(WholeFile, FolderProbe)
{
    struct Case {
        int fail_call;  // 0: none
        folder_probe_result result;
        const char* calls;
        const char* listing;
    } cases[] = {
        {0, folder_probe_result::takes_files, "create close remove", ""},
        {1, folder_probe_result::refused, "create", ""},
        {2, folder_probe_result::takes_files, "create close remove", ""},  // nothing was written
        {3, folder_probe_result::left, "create close remove", "cfg.ini.probe "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail_call);
        ScratchDir dir;
        FileCallFaults faults;
        faults->fail_call = c.fail_call;
        const FolderProbe probe = probe_folder(dir.file("cfg.ini"));
        EXPECT_EQ(joined(faults->calls), c.calls);
        EXPECT_EQ(probe.result, c.result);
        EXPECT_EQ(probe.error, c.result == folder_probe_result::takes_files ? 0 : EIO);
        EXPECT_EQ(probe.probe, dir.file("cfg.ini.probe"));
        EXPECT_EQ(folder_listing(dir.path()), c.listing);
    }
    ScratchDir dir;
    dir.write("cfg.ini.probe", std::string("theirs"));
    EXPECT_EQ(probe_folder(dir.file("cfg.ini")).result, folder_probe_result::takes_files);
    EXPECT_EQ(read_text(dir.file("cfg.ini.probe")), "theirs");
    EXPECT_EQ(probe_folder(dir.file("missing/cfg.ini")).result, folder_probe_result::refused);
}
