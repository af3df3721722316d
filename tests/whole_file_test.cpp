// The whole-file writer with each of its system calls failed in turn through
// the FileCalls seam (support/file_call_faults.h): the target is always the old file or the new one,
// complete; no temporary file stays unless the status names it; and a failed
// call never ends in a plain success.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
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

const char* const result_names[] = {"written", "exists", "held", "failed", "unsynced", "withdrawn"};

}  // namespace

// A writer of the file's bytes as they are made, in pieces of `piece`
// bytes; it counts its runs.
struct PieceWriter {
    std::string text;
    std::size_t piece = 0;  // 0: the whole text at once
    int* runs = nullptr;

    bool operator()(ByteSink& out) const
    {
        ++*runs;
        if (piece == 0) {
            out.put(text);
            return true;
        }
        for (std::size_t at = 0; at < text.size(); at += piece)
            out.put(std::string_view(text).substr(at, piece));
        return true;
    }
};

TEST(WholeFile, EachCallFailedInTurn)
{
    struct Case {
        const char* why;
        bool exists;  // "old" is at the target before
        bool replace;
        std::size_t bytes;
        std::size_t piece;  // what the writer hands on at once; 0: the whole text as one string
        const char* calls;  // of a run that nothing disturbs, in order
        const char* left;   // the target after that run
    };
    const Case cases[] = {
        // A long text, so that a short write would show.
        {"a new file", false, false, 100000, 0, "hold create write sync close link remove sync_folder", "new"},
        {"a file replaced", true, true, 100000, 0, "hold create write sync close rename sync_folder", "new"},
        {"a file that may not be replaced", true, false, 100000, 0, "hold create write sync close link remove", "old"},
        // Made in small pieces, written in larger ones as they fill: a
        // failure halfway through the file leaves the old one.
        {"a file replaced, written as it is made", true, true, 700000, 1000,
         "hold create write write write sync close rename sync_folder", "new"},
        {"a new file, made of pieces larger than the buffer", false, false, 700000, 300000,
         "hold create write write write sync close link remove sync_folder", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string text(c.bytes, 'n');
        for (std::size_t i = 0; i < text.size(); i += 997)
            text[i] = char('a' + i % 26);
        int runs = 0;
        const PieceWriter writer{text, c.piece, &runs};
        std::size_t total = 0;
        {
            ScratchDir dir;
            if (c.exists)
                dir.write("t.ini", std::string("old"));
            FileCallFaults faults;
            const WholeFileStatus status = write_whole_file(dir.file("t.ini"), writer, c.replace);
            EXPECT_EQ(joined(faults->calls), c.calls);
            EXPECT_EQ(status.result,
                      std::string(c.left) == "new" ? whole_file_result::written : whole_file_result::exists);
            EXPECT_EQ(status.size, text.size());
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
                runs = 0;
                const WholeFileStatus status = write_whole_file(dir.file("t.ini"), writer, c.replace);
                const std::string failed = faults->calls.at(n - 1);
                SCOPED_TRACE(failed + " #" + std::to_string(n) + (error == EIO ? " EIO" : " EINTR") + ": " +
                             result_names[static_cast<int>(status.result)]);
                EXPECT_EQ(runs, 1) << "the writer runs once, whatever fails";
                const bool there = fs::exists(dir.file("t.ini"));
                const std::string now = there ? read_text(dir.file("t.ini")) : "(none)";
                const bool placed =
                    status.result == whole_file_result::written || status.result == whole_file_result::unsynced;
                // Old or new, complete: never torn, never lost.
                EXPECT_EQ(now == text ? "new" : now, placed ? "new" : c.exists ? "old" : "(none)");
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

// A writer that gives up, or throws, halfway through its file: nothing is
// put in place, the old file stays, and no temporary file is left; a writer
// whose file could not even be made still runs, once, to its end.
TEST(WholeFile, AWriterThatWithdrawsOrFailsLeavesTheOldFile)
{
    const std::string half(300000, 'h');
    struct Case {
        const char* why;
        int fail_call;  // 0: none
        bool withdraws;
        whole_file_result result;
        const char* calls;
    } cases[] = {
        {"withdrawn after its writes", 0, true, whole_file_result::withdrawn, "hold create write write close remove"},
        {"withdrawn where the file could not be made", 2, true, whole_file_result::withdrawn, "hold create"},
        {"kept where the file could not be made", 2, false, whole_file_result::failed, "hold create"},
        {"kept where the lock failed", 1, false, whole_file_result::failed, "hold"},
        {"kept after a failed write", 3, false, whole_file_result::failed, "hold create write close remove"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        dir.write("t.ini", std::string("old"));
        FileCallFaults faults;
        faults->fail_call = c.fail_call;
        int runs = 0;
        bool ended = false;
        const WholeFileStatus status = write_whole_file(
            dir.file("t.ini"),
            [&](ByteSink& out) {
                ++runs;
                out.put(half);
                out.put(half);
                ended = true;
                return !c.withdraws;
            },
            true);
        EXPECT_EQ(status.result, c.result);
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(ended);
        EXPECT_EQ(status.size, 2 * half.size());
        EXPECT_EQ(joined(faults->calls), c.calls);
        EXPECT_EQ(read_text(dir.file("t.ini")), "old");
        EXPECT_EQ(folder_listing(dir.path()), "t.ini ");
    }

    ScratchDir dir;
    dir.write("t.ini", std::string("old"));
    const auto throws = [&](ByteSink& out) -> bool {
        out.put(half);
        out.put(half);
        throw std::bad_alloc();
    };
    EXPECT_THROW(write_whole_file(dir.file("t.ini"), throws, true), std::bad_alloc);
    EXPECT_EQ(read_text(dir.file("t.ini")), "old");
    EXPECT_EQ(folder_listing(dir.path()), "t.ini ") << "the new file goes with the exception";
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
