// The real program when the system fails it: every system call of a
// realistic run made to fail in turn, a write cut short by a file-size
// limit, a standard output whose reader quits, two runs on one target at
// once, and a configuration stream that never ends after its Ctrl-Z.
// Whatever happens, a failure is reported (status 2 and a message) or
// absorbed (the run as if nothing happened), or, where it makes a target
// look held by another process, that target is refused as one in use; and
// the map files keep the promise: nothing but whole name fields changed.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/expected.h"
#include "e2e/scenario.h"
#include "e2e/strace_faults.h"
#include "file_promise.h"
#include "mapbuilder.h"
#include "support/process_runner.h"
#include "support/real_maps.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, bytes>;

// A realistic run: an archive of four real maps and a real loose map of
// 122 textures, with eleven renames over five maps.
struct Fixture {
    Files files;
    std::string config;
};

bool have_real_maps()
{
    return real_maps_present(REALMAPS_DIR, {"room.bsp", "ewt_q1_cube.bsp", "ewt_q1_detail_fence2.bsp",
                                            "bsptool_mp_lobby.bsp", "slowjam_start.bsp"});
}

bytes real_map(const char* name)
{
    return read_bytes((fs::path(REALMAPS_DIR) / name).string());
}

Fixture realistic_run()
{
    Fixture f;
    f.files["pak0.pak"] = make_pak({{"maps/room.bsp", real_map("room.bsp")},
                                    {"maps/cube.bsp", real_map("ewt_q1_cube.bsp")},
                                    {"maps/fence.bsp", real_map("ewt_q1_detail_fence2.bsp")},
                                    {"maps/lobby.bsp", real_map("bsptool_mp_lobby.bsp")}})
                              .data;
    f.files["maps/start.bsp"] = real_map("slowjam_start.bsp");
    f.config =
        "; four maps of an archive and a loose map\n"
        "[pak0.pak]\n"
        "maps/room.bsp   wall_a        wall_z\n"
        "maps/room.bsp   floor_b       floor_y\n"
        "maps/room.bsp   sky1          sky9\n"
        "maps/cube.bsp   orangestuff8  orange8\n"
        "maps/fence.bsp  {trigger      {trig2\n"
        "maps/fence.bsp  skip          skp\n"
        "maps/lobby.bsp  128_grey_3    grey3\n"
        "[maps/start.bsp]\n"
        "start.bsp  +0slip      +0slp\n"
        "start.bsp  tech08_1    t08_1\n"
        "start.bsp  *slime0     *slim9\n"
        "start.bsp  pbtek1_04a  pbt4a\n";
    return f;
}

void write_files(const ScratchDir& dir, const Files& files, const std::string& config)
{
    for (const auto& [name, content] : files)
        dir.write(name, content);
    dir.write("glfix.ini", config);
}

Files read_files(const ScratchDir& dir, const Files& like)
{
    Files now;
    for (const auto& [name, content] : like)
        now[name] = read_bytes(dir.file(name));
    return now;
}

std::vector<std::string> mipshift_command(const std::vector<std::string>& args)
{
    std::vector<std::string> command = {mipshift_binary()};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// The lines of `text` that hold `word`.
std::string lines_with(const std::string& text, const std::string& word)
{
    std::string found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(word) != std::string::npos)
            found += (found.empty() ? "" : " | ") + line;
    }
    return found;
}

// ---------------------------------------------------------------------------
// The sweep

enum Outcome { reported, absorbed, refused, silent, torn, crash, hang, not_injected, outcome_count };
const char* const outcome_names[] = {"reported", "absorbed", "refused", "silent",
                                     "torn",     "crash",    "hang",    "not injected"};

struct Verdict {
    Outcome outcome = silent;
    std::string detail;
};

// True when the fault makes a target look held by another process, which
// the program must refuse like a read-only one ("write protected"), with
// status 0. A lock call failing with EAGAIN is what the system says of a
// file that another process holds locked. A close that strace fails is not
// done at all (a real close frees the descriptor even when it fails), so the
// descriptor and a lock on it stay open, and the next open of the same
// target meets that lock.
bool looks_held_elsewhere(const TracedCall& call, const std::string& error)
{
    const bool lock_call = call.name == "flock" || call.line.find("SETLK") != std::string::npos;
    return (lock_call && error == "EAGAIN") || call.name == "close";
}

// `before`: the files at the start; `clean`: what a run that nothing
// disturbed leaves.
Verdict judge(const Files& before, const Files& clean, const Files& after, const FaultRun& fault,
              const TracedCall& call, const std::string& error)
{
    const RunResult& run = fault.result;
    if (run.timed_out)
        return {hang, "no end within the time limit"};
    if (run.signal != 0)
        return {crash, std::string("killed by ") + strsignal(run.signal)};
    if (!fault.injected)
        return {not_injected, "the call did not fail as asked: the sweep itself is wrong"};
    for (const auto& [name, content] : before) {
        const std::string broken = file_promise::torn_or_stray(content, after.at(name), {clean.at(name)});
        if (!broken.empty())
            return {torn, name + ": " + broken};
    }
    const std::string console = run.out + run.err;
    const bool error_text = console.find("Error") != std::string::npos;
    const bool warning_text = console.find("Warning") != std::string::npos;
    if (run.status == 2 && (error_text || warning_text))
        return {reported, lines_with(console, error_text ? "Error" : "Warning")};
    std::string missing;
    bool untouched_or_done = true;
    for (const auto& [name, content] : clean) {
        if (after.at(name) != content)
            missing += (missing.empty() ? "" : ", ") + name;
        untouched_or_done = untouched_or_done && (after.at(name) == content || after.at(name) == before.at(name));
    }
    const std::string refusal = "write protected or a directory?";
    if (looks_held_elsewhere(call, error) && run.status == 0 && !error_text && untouched_or_done &&
        console.find(refusal) != std::string::npos)
        return {refused, lines_with(console, refusal)};
    // A console write that fails may lose any line, "Finished" too.
    const bool finished = console.find(expected::finished) != std::string::npos || call.console;
    if (run.status == 0 && missing.empty() && !error_text && finished)
        return {absorbed, ""};
    std::string detail = "status " + std::to_string(run.status) + ", ";
    detail += missing.empty() ? "every rename done" : "renames missing in " + missing;
    detail += finished ? ", \"Finished\"" : ", no \"Finished\"";
    const std::string said = lines_with(console, error_text ? "Error" : "Warning");
    return {silent, detail + (said.empty() ? ", no message" : ": " + said)};
}

bool fails_the_test(const SweepJob& job)
{
    const int o = job.outcome;
    // Console text is lost by design when its write fails; the run goes on as if nothing happened.
    return o == silent || o == torn || o == crash || o == hang || o == not_injected ||
           (job.call.console && o != absorbed);
}

// Makes every sampled call of a run of `args` fail in turn with each error,
// starting from `before`; prints the table and fails on any run that is
// silent, torn, a crash or a hang.
void sweep(const std::vector<std::string>& args, const Files& before, const std::string& config)
{
    // The undisturbed run: what every absorbed run must leave.
    ScratchDir clean_dir;
    write_files(clean_dir, before, config);
    const RunResult clean_run = run_program(mipshift_binary(), args, clean_dir.path(), "", StdoutKind::pipe);
    ASSERT_EQ(clean_run.status, 0) << clean_run.out << clean_run.err;
    ASSERT_EQ(lines_with(clean_run.out + clean_run.err, "Error") + lines_with(clean_run.out, "Warning"), "");
    const Files clean = read_files(clean_dir, before);
    ASSERT_NE(clean, before);

    Sweep plan;
    plan.title = "mipshift";
    for (const std::string& arg : args)
        plan.title += " " + arg;
    plan.command = mipshift_command(args);
    plan.prepare = [&](const ScratchDir& dir) { write_files(dir, before, config); };
    plan.judge = [&](const ScratchDir& dir, const FaultRun& fault, SweepJob& job) {
        const Verdict verdict = judge(before, clean, read_files(dir, before), fault, job.call, job.error);
        job.outcome = verdict.outcome;
        job.detail = verdict.detail;
    };
    plan.fails = fails_the_test;
    plan.outcomes = {std::begin(outcome_names), std::end(outcome_names)};
    const SweepResult result = run_sweep(plan);
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    std::cout << result.report;
    EXPECT_EQ(result.failed, 0) << "runs that were silent, torn, crashed, hung, or lost more than console text:\n"
                                << result.failures;
}

bool sweep_possible(std::string& why)
{
    if (!native_run())
        why = "the system calls are the program's only when it runs natively";
    else if (built_with_address_sanitizer())
        why =
            "the sweep runs on the plain build: under AddressSanitizer the runtime's own calls (memory "
            "mappings) would be swept too, and their failure ends the run inside the runtime";
    else if (!have_real_maps())
        why = std::string("no real maps at ") + REALMAPS_DIR;
    else
        why = strace_unavailable();
    return why.empty();
}

}  // namespace

TEST(SyscallFaults, EveryCallOfANormalRunFails)
{
    std::string why;
    if (!sweep_possible(why))
        GTEST_SKIP() << why;
    const Fixture f = realistic_run();
    sweep({"-y"}, f.files, f.config);
}

TEST(SyscallFaults, EveryCallOfAnUndoRunFails)
{
    std::string why;
    if (!sweep_possible(why))
        GTEST_SKIP() << why;
    const Fixture f = realistic_run();
    ScratchDir dir;
    write_files(dir, f.files, f.config);
    const RunResult renamed = run_program(mipshift_binary(), {"-y"}, dir.path(), "", StdoutKind::pipe);
    ASSERT_EQ(renamed.status, 0) << renamed.out;
    const Files after_normal = read_files(dir, f.files);
    // An undo that nothing disturbs gives back the original bytes.
    const RunResult undone = run_program(mipshift_binary(), {"-u", "-y"}, dir.path(), "", StdoutKind::pipe);
    ASSERT_EQ(undone.status, 0) << undone.out;
    ASSERT_EQ(read_files(dir, f.files), f.files);
    sweep({"-u", "-y"}, after_normal, f.config);
}

namespace {

int64_t field_of(const bytes& map, const std::string& name)
{
    for (const file_promise::NameField& field : file_promise::bsp_fields(map, 0)) {
        if (field.name == name)
            return field.pos;
    }
    ADD_FAILURE() << "no texture " << name;
    return 0;
}

}  // namespace

// A write that the kernel cuts short, as a full quota does: a file-size
// limit (with SIGXFSZ ignored) lets the kernel write only the bytes below
// it, and fails the rest. The run reports an error, and no name field holds
// part of a name: a rename whose write failed leaves the old name whole.
TEST(SyscallFaults, ShortWriteLeavesNoTornName)
{
    if (!native_run())
        GTEST_SKIP() << "a file-size limit is the program's only when it runs natively";
    if (!have_real_maps())
        GTEST_SKIP() << "no real maps at " << REALMAPS_DIR;
    const bytes start = real_map("slowjam_start.bsp");
    const int64_t first = field_of(start, "pbtek1_04a");
    const int64_t second = field_of(start, "tech08_1");
    ASSERT_LT(first + 40, second);  // the renames are written in this order
    const bytes renamed =
        file_promise::with_name(file_promise::with_name(start, first, "pbtek9_04b", 10), second, "t08_1", 8);
    struct Case {
        const char* why;
        int64_t limit;  // bytes the file may reach
    };
    const Case cases[] = {
        {"six bytes into the first renamed name field", first + 6},
        {"just past the end of the first renamed name field", first + 20},
        {"inside the second renamed name field", second + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        dir.write("start.bsp", start);
        dir.write("glfix.ini", std::string("[start.bsp]\nstart.bsp pbtek1_04a pbtek9_04b\nstart.bsp tech08_1 t08_1\n"));
        RunSetup setup;
        setup.file_size_limit = c.limit;
        const RunResult run = run_program(mipshift_binary(), {"-y"}, dir.path(), "", StdoutKind::pipe, setup);

        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.signal, 0) << strsignal(run.signal);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.out.find("Error"), std::string::npos) << run.out;
        EXPECT_EQ(file_promise::torn_or_stray(start, read_bytes(dir.file("start.bsp")), {renamed}), "");
    }
}

// `mipshift -y | head -1`: the reader of standard output quits after the
// first line, and every later console write meets a closed pipe. Only text
// is lost: the run goes on to its end with every rename done and status 0,
// and an undo then gives back every byte.
TEST(SyscallFaults, ClosedPipeOnStandardOutputLosesOnlyText)
{
    if (!native_run())
        GTEST_SKIP() << "the pipe is the launcher's when the program is launched";
    // Far more text than the pipe holds, so that most of it is written after the reader quit.
    std::vector<TextureDef> textures;
    std::string config = "[many.bsp]\n";
    for (int i = 0; i < 400; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "t%03d", i);
        textures.push_back({name});
        config += "many.bsp " + std::string(name) + " u" + std::string(name + 1) + "\n";
    }
    const BspImage map = make_bsp(textures);
    bytes renamed = map.data;
    for (int i = 0; i < 400; ++i)
        renamed = file_promise::with_name(renamed, map.header_offsets[static_cast<size_t>(i)],
                                          "u" + textures[static_cast<size_t>(i)].name.substr(1), 4);
    ScratchDir dir;
    dir.write("many.bsp", map.data);
    dir.write("glfix.ini", config);
    RunSetup setup;
    setup.stdout_reader_quits = true;
    const RunResult run = run_program(mipshift_binary(), {"-y"}, dir.path(), "", StdoutKind::pipe, setup);

    ASSERT_FALSE(run.timed_out);
    ASSERT_EQ(run.out.find(expected::finished), std::string::npos) << "the reader did not quit before the end";
    EXPECT_EQ(run.signal, 0) << "killed by " << strsignal(run.signal);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find(expected::finished), std::string::npos) << run.err.substr(0, 2000);
    const bytes after = read_bytes(dir.file("many.bsp"));
    EXPECT_TRUE(after == renamed) << file_promise::changed_fields(map.data, after).size() << " of 400 names renamed";

    const RunResult undo = run_program(mipshift_binary(), {"-u", "-y"}, dir.path(), "", StdoutKind::pipe);
    EXPECT_EQ(undo.status, 0);
    EXPECT_TRUE(read_bytes(dir.file("many.bsp")) == map.data);
}

// Two runs on one target at once. The first is held just before it writes
// its rename (strace delays that call), while it has the archive open; a
// second run with another list starts then. It must keep off the archive
// ("write protected" for a target held by another process) and leave it as
// it is; the first then completes alone. Without that, both would rename,
// and the map would hold two textures of one name.
TEST(SyscallFaults, SecondRunKeepsOffATargetInUse)
{
    if (!native_run())
        GTEST_SKIP() << "strace needs the program started natively";
    const std::string no_strace = strace_unavailable();
    if (!no_strace.empty())
        GTEST_SKIP() << no_strace;
    const BspImage map = make_bsp({{"wall1"}, {"floor1"}});
    const PakArchive archive = make_pak({{"maps/e1m1.bsp", map.data}});
    const std::string first_list = "[pak0.pak]\nmaps/e1m1.bsp wall1 same1\n";
    const std::string second_list = "[pak0.pak]\nmaps/e1m1.bsp floor1 same1\n";
    const bytes first_alone =
        file_promise::with_name(archive.data, archive.member_offsets[0] + map.header_offsets[0], "same1", 5);

    // The first run's write of the rename: its first write that is not console text.
    ScratchDir trace_dir;
    trace_dir.write("pak0.pak", archive.data);
    trace_dir.write("glfix.ini", first_list);
    std::string trace_error;
    const std::vector<TracedCall> calls = trace_calls(mipshift_command({"-y"}), trace_dir.path(), trace_error);
    if (!trace_error.empty())
        GTEST_SKIP() << trace_error;
    const TracedCall* rename_write = nullptr;
    for (const TracedCall& call : calls) {
        if (!rename_write && call.name.find("write") != std::string::npos && !call.console)
            rename_write = &call;
    }
    ASSERT_NE(rename_write, nullptr) << "the first run writes nothing to the archive";

    ScratchDir dir;
    dir.write("pak0.pak", archive.data);
    dir.write("glfix.ini", first_list);
    dir.write("second.ini", second_list);
    constexpr int held_ms = 3000;
    RunResult second;
    std::chrono::milliseconds second_took{0};
    RunSetup setup;
    setup.when_output = "- Renaming \"wall1\" to \"same1\"\n";
    setup.action = [&] {
        const auto begin = std::chrono::steady_clock::now();
        second = run_program(mipshift_binary(), {"-y", "-c", "second.ini"}, dir.path(), "", StdoutKind::pipe);
        second_took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    };
    const RunResult first = run_with_delay(mipshift_command({"-y"}), dir.path(), *rename_write, held_ms, setup, 30000);
    if (second_took.count() >= held_ms / 2)
        GTEST_SKIP() << "the second run took " << second_took.count() << " ms, too long to know that the first "
                     << "still held the archive";

    ASSERT_FALSE(first.timed_out);
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_NE(second.out.find("write protected or a directory?"), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find("- Renaming"), std::string::npos) << second.out;
    const bytes after = read_bytes(dir.file("pak0.pak"));
    EXPECT_TRUE(after == first_alone) << "name fields now: "
                                      << file_promise::bsp_fields(after, archive.member_offsets[0])[0].name << ", "
                                      << file_promise::bsp_fields(after, archive.member_offsets[0])[1].name;
}

// A configuration stream that never ends: a Ctrl-Z byte, then data without
// end. Nothing after the first Ctrl-Z is read, so the run ends at once.
TEST(SyscallFaults, ConfigurationStreamEndsAtCtrlZ)
{
    if (!native_run())
        GTEST_SKIP() << "a FIFO configuration needs the program started natively";
    ScratchDir dir;
    const std::string fifo = dir.file("endless.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Open for reading and writing: the open never blocks, and the stream
    // never ends, as this side keeps it open.
    const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, ";\x1a", 2), 2);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const std::string more(4096, 'y');
        while (!stop) {
            if (write(fd, more.data(), more.size()) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const RunResult run =
        run_program(mipshift_binary(), {"-y", "-c", "endless.ini"}, dir.path(), "", StdoutKind::pipe, RunSetup{}, 5000);
    stop = true;
    writer.join();
    close(fd);

    EXPECT_FALSE(run.timed_out) << "the configuration was read on after its Ctrl-Z";
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(expected::summary(0, 0, 0, 0) + expected::finished), std::string::npos) << run.out;
}
