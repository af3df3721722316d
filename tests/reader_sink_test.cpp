// The configuration reader as mipscan uses it: stream, direction, probe and
// sink as arguments, records that keep their lines, and no run-state value
// read or changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "mapfiles/formats.h"
#include "renamelist/cfgreader.h"
#include "renamelist/renamelist.h"
#include "run/runstate.h"
#include "support/console_capture.h"

namespace {

// Everything the reader tells, as one text.
ReaderSink recording(std::string& told)
{
    return {[&told](const char* out, const char* echo) { told += std::string("E ") + out + "|" + echo; },
            [&told](const char* text) { told += std::string("W ") + text; },
            [&told](const pathentry& path, int line, const char* oldname, const texentry& kept) {
                told += "D " + std::string(path.full) + " " + std::to_string(line) + " " + oldname + " kept line " +
                        std::to_string(kept.line) + "\n";
            }};
}

struct ListDeleter {
    void operator()(pathentry* head) const { freemen(head); }
};

struct Read {
    std::unique_ptr<pathentry, ListDeleter> list;
    std::string told;
};

// Reads `text` through a probe that finds every target an archive, with the
// run state set to values the reader must neither use nor change.
Read read(const std::string& text, bool undo)
{
    std::FILE* stream = std::tmpfile();
    EXPECT_NE(stream, nullptr);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::rewind(stream);
    reset_runstate();
    flag_undo = undo ? 0 : 1;
    Read result;
    result.list.reset(read_configuration(
        stream, undo, [](const char*, int, const ReaderSink&) { return int(type_pak); }, recording(result.told)));
    std::fclose(stream);
    EXPECT_EQ(flag_error, 0);
    EXPECT_EQ(flag_warning, 0);
    EXPECT_EQ(flag_undo, undo ? 0 : 1);
    reset_runstate();
    return result;
}

// "line:path" / "line:map" / "line:old>new" of every record.
std::string rendered(const pathentry* path)
{
    std::string text;
    for (; path; path = path->next) {
        text += std::to_string(path->line) + ":[" + path->full + "]";
        for (const mapentry* map = path->maps; map; map = map->next) {
            text += " " + std::to_string(map->line) + ":" + map->name;
            for (const texentry* tex = map->textures; tex; tex = tex->next)
                text += " " + std::to_string(tex->line) + ":" + tex->oldname + ">" + tex->newname;
        }
        text += "\n";
    }
    return text;
}

}  // namespace

TEST(ReaderSink, RecordsKeepTheirLinesAndDroppedLinesAreTold)
{
    ConsoleCapture capture;
    const std::string config = "; renames\n[a.pak]\nm1 w1 x1\n\nM2 w2 x2\nm1 W1 y1\nm2 w3 x3\n[b.pak]\nm1 W1 y1\n";
    const Read normal = read(config, false);
    EXPECT_EQ(rendered(normal.list.get()), "2:[a.pak] 3:m1 3:w1>x1 5:M2 5:w2>x2 7:w3>x3\n8:[b.pak] 9:m1 9:W1>y1\n");
    EXPECT_EQ(normal.told, "D a.pak 6 W1 kept line 3\n");
    // The undo direction swaps the names: now the old names of lines 3 and 6 differ.
    const Read undo = read(config, true);
    EXPECT_EQ(rendered(undo.list.get()),
              "2:[a.pak] 3:m1 3:x1>w1 6:y1>W1 5:M2 5:x2>w2 7:x3>w3\n8:[b.pak] 9:m1 9:y1>W1\n");
    EXPECT_EQ(undo.told, "");
    EXPECT_EQ(capture.out(), "");
    EXPECT_EQ(capture.err(), "");
}

TEST(ReaderSink, AnErrorGoesToTheSinkOnly)
{
    ConsoleCapture capture;
    const Read bad = read("[a.pak]\nm1 w1 x12\nm1 w2 x2\n", false);
    EXPECT_EQ(rendered(bad.list.get()), "1:[a.pak]\n");
    EXPECT_EQ(bad.told,
              "E Error on line 2: new texture name can not be longer than the original one\n"
              "|Error on line 2: new texture name can not be longer than the old one\n");
    EXPECT_EQ(capture.out(), "");
    EXPECT_EQ(capture.err(), "");
}

// A configuration may come from a pipe whose writer waits for what was
// printed: the sink hears before every line is read, so that each message
// can reach the console before the reader may block.
TEST(ReaderSink, TheSinkHearsBeforeEveryRead)
{
    ConsoleCapture capture;
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    const std::string text = "[a.pak]\n; a comment\n[b.pak]\n";
    std::fwrite(text.data(), 1, text.size(), stream);
    std::rewind(stream);
    std::string told;
    ReaderSink sink = recording(told);
    sink.before_read = [&told] { told += "R\n"; };
    const auto warn = [](const char* path, int line, const ReaderSink& to) {
        sink_warning(to, "Warning on line %i: %s\n", line, path);
        return int(type_pak);
    };
    std::unique_ptr<pathentry, ListDeleter> list(read_configuration(stream, false, warn, sink));
    std::fclose(stream);
    EXPECT_EQ(told, "R\nW Warning on line 1: a.pak\nR\nR\nW Warning on line 3: b.pak\nR\n");
    EXPECT_EQ(capture.out(), "");
}
