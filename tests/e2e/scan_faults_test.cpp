// mipscan when the system fails it: every system call of a run of -w (over
// an existing configuration with -f, and to a new one), of --html (its
// folder's probe, its pictures read back, the page written), of -c and of -l
// made to fail in turn. Whatever happens, the failure is reported (status 2 and
// an error; always for a write to standard output) or absorbed (the run as
// if nothing happened, only error-stream text lost where its own write
// failed); the maps stay as they are; the
// configuration is the old file or the new one, complete; and no temporary
// file stays behind that no message names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "e2e/scenario.h"
#include "e2e/strace_faults.h"
#include "mapbuilder.h"
#include "support/process_runner.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, bytes>;

// Maps whose wall texture clashes in size and picture, in an archive and loose in a folder.
Files scanned_maps()
{
    Files files;
    files["pak0.pak"] = make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1", 64, 64, false, "", 1}, {"floor1"}}).data},
                                  {"maps/e1m2.bsp", make_bsp({{"wall1", 32, 32, false, "", 2}}).data}})
                            .data;
    files["maps/start.bsp"] = make_bsp({{"wall1", 16, 16, false, "", 3}, {"sky1"}}).data;
    files["maps/end.bsp"] = make_bsp({{"floor1", 16, 16, false, "", 4}}).data;
    return files;
}

// Two maps of many names at two sizes, each name a clash: a JSON document
// too large for one write.
Files many_clashes()
{
    std::vector<TextureDef> small;
    std::vector<TextureDef> large;
    for (int n = 0; n < 600; ++n) {
        const std::string name = "name" + std::to_string(n);
        small.push_back({name, 8, 8});
        large.push_back({name, 16, 16});
    }
    Files files;
    files["maps/a.bsp"] = make_bsp(small).data;
    files["maps/b.bsp"] = make_bsp(large).data;
    return files;
}

// A map of many pictures of noise, which pack badly: a page of -l too large
// for one write.
Files many_pictures()
{
    std::vector<TextureDef> textures;
    uint32_t noise = 12345;
    for (int n = 0; n < 150; ++n) {
        TextureDef texture{"pic" + std::to_string(n), 64, 64};
        for (int i = 0; i < 64 * 64; ++i) {
            noise = noise * 1103515245U + 12345U;
            texture.picture.push_back(static_cast<unsigned char>(noise >> 16));
        }
        textures.push_back(texture);
    }
    Files files;
    files["maps/many.bsp"] = make_bsp(textures).data;
    return files;
}

bytes text_bytes(const std::string& text)
{
    return bytes(text.begin(), text.end());
}

// Every regular file under `dir`, by its path relative to it.
Files snapshot(const std::string& dir)
{
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), dir).generic_string()] = read_bytes(entry.path().string());
    }
    return files;
}

void write_files(const ScratchDir& dir, const Files& files)
{
    for (const auto& [name, content] : files)
        dir.write(name, content);
}

std::vector<std::string> mipscan_command(const std::vector<std::string>& args)
{
    std::vector<std::string> command = {MIPSCAN_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

enum Outcome { reported, absorbed, silent, torn, stray, crash, hang, not_injected, outcome_count };
const std::vector<const char*> outcome_names = {"reported", "absorbed", "silent", "torn",
                                                "stray",    "crash",    "hang",   "not injected"};

struct Verdict {
    Outcome outcome = silent;
    std::string detail;
};

// The end of a whole page or JSON document: each is written after a scan
// that reported errors too, of the maps that could be read.
bool whole_output(const std::string& name, const bytes& content)
{
    const std::string extension = fs::path(name).extension().string();
    const std::string end = extension == ".html" ? "</html>\n" : extension == ".json" ? "\n}\n" : "";
    return !end.empty() && content.size() >= end.size() &&
           std::equal(end.begin(), end.end(), content.end() - static_cast<std::ptrdiff_t>(end.size()));
}

// `config`: the file a run of -w or --html writes ("" for -c and -l).
Verdict judge(const Files& before, const Files& clean, const RunResult& clean_run, const Files& after,
              const FaultRun& fault, const TracedCall& call, const std::string& config)
{
    const RunResult& run = fault.result;
    if (run.timed_out)
        return {hang, "no end within the time limit"};
    if (run.signal != 0)
        return {crash, std::string("killed by ") + strsignal(run.signal)};
    if (!fault.injected)
        return {not_injected, "the call did not fail as asked: the sweep itself is wrong"};
    for (const auto& [name, content] : before) {
        if (name != config && (after.count(name) == 0 || after.at(name) != content))
            return {torn, name + " changed or gone"};
    }
    if (!config.empty()) {
        const auto now = after.find(config);
        const auto old = before.find(config);
        const bool as_before =
            old == before.end() ? now == after.end() : now != after.end() && now->second == old->second;
        const bool as_written = now != after.end() && now->second == clean.at(config);
        const bool output_of_less = now != after.end() && run.status == 2 &&
                                    run.err.find("Error") != std::string::npos && whole_output(config, now->second);
        if (!as_before && !as_written && !output_of_less)
            return {torn, now == after.end() ? config + " is gone" : config + " is neither the old nor the new file"};
    }
    const bool error_text = run.err.find("Error") != std::string::npos;
    for (const auto& [name, content] : after) {
        if (before.count(name) == 0 && clean.count(name) == 0 &&
            !(run.status == 2 && run.err.find(fs::path(name).filename().string()) != std::string::npos))
            return {stray, name + " left behind, and no message names it"};
    }
    if (run.status == 2 && error_text)
        return {reported, run.err.substr(0, run.err.find('\n'))};
    const bool console_as_clean = call.console || (run.out == clean_run.out && run.err == clean_run.err);
    if (run.status == clean_run.status && after == clean && console_as_clean)
        return {absorbed, ""};
    std::string detail = "status " + std::to_string(run.status);
    if (after != clean)
        detail += ", files not as an undisturbed run leaves them";
    if (!console_as_clean)
        detail += ", other output: " + run.out.substr(0, 200) + run.err.substr(0, 200);
    return {silent, detail};
}

bool fails_the_test(const SweepJob& job)
{
    const int o = job.outcome;
    // A report that did not reach standard output must never pass for a
    // result: that failure is reported. Text lost on the error stream can not
    // be told anywhere; the run goes on as if nothing happened.
    const bool to_output = job.call.site == "write(1)" || job.call.site == "writev(1)";
    if (to_output)
        return o != reported;
    return (o != reported && o != absorbed) || (job.call.console && o != absorbed);
}

// Makes every sampled call of a run of `args` fail in turn with each error,
// starting from `before`; prints the table and fails on any run that is
// silent, torn, leaves a stray file, crashes or hangs.
void sweep(const std::vector<std::string>& args, const Files& before, const std::string& config)
{
    ScratchDir clean_dir;
    write_files(clean_dir, before);
    const RunResult clean_run = run_program(MIPSCAN_BINARY, args, clean_dir.path(), "", StdoutKind::pipe);
    ASSERT_NE(clean_run.status, 2) << clean_run.out << clean_run.err;
    ASSERT_EQ(clean_run.err, "");
    const Files clean = snapshot(clean_dir.path());
    if (!config.empty()) {
        ASSERT_EQ(clean.count(config), 1u);
    }

    Sweep plan;
    plan.title = "mipscan";
    for (const std::string& arg : args)
        plan.title += " " + arg;
    plan.command = mipscan_command(args);
    plan.prepare = [&](const ScratchDir& dir) { write_files(dir, before); };
    plan.judge = [&](const ScratchDir& dir, const FaultRun& fault, SweepJob& job) {
        const Verdict verdict = judge(before, clean, clean_run, snapshot(dir.path()), fault, job.call, config);
        job.outcome = verdict.outcome;
        job.detail = verdict.detail;
    };
    plan.fails = fails_the_test;
    plan.outcomes = outcome_names;
    const SweepResult result = run_sweep(plan);
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    std::cout << result.report;
    EXPECT_EQ(result.failed, 0) << "runs that were silent, torn, left a stray file, crashed, hung, or lost more "
                                   "than console text:\n"
                                << result.failures;
}

// The configuration that -w writes for the maps of `files`.
std::string written_config(const Files& files)
{
    ScratchDir dir;
    write_files(dir, files);
    const RunResult run = run_program(MIPSCAN_BINARY, {"-w", "clashes.ini", "."}, dir.path(), "", StdoutKind::pipe);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    return read_text(dir.file("clashes.ini"));
}

}  // namespace

TEST(ScanSyscallFaults, EveryCallOfAWriteOverAnOldFileFails)
{
    const std::string why = sweep_unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    Files before = scanned_maps();
    before["clashes.ini"] = text_bytes("; the old configuration, complete\n[maps/start.bsp]\nstart.bsp wall1 wall9\n");
    sweep({"-f", "-w", "clashes.ini", "."}, before, "clashes.ini");
}

TEST(ScanSyscallFaults, EveryCallOfAWriteToANewFileFails)
{
    const std::string why = sweep_unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    sweep({"-w", "clashes.ini", "."}, scanned_maps(), "clashes.ini");
}

TEST(ScanSyscallFaults, EveryCallOfACheckFails)
{
    const std::string why = sweep_unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    Files before = scanned_maps();
    before["clashes.ini"] = text_bytes(written_config(before));
    sweep({"-c", "clashes.ini", "maps"}, before, "");
}

// The check's document, written as it is made over an old one.
TEST(ScanSyscallFaults, EveryCallOfACheckWrittenAsJsonFails)
{
    const std::string why = sweep_unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    Files before = scanned_maps();
    before["clashes.ini"] = text_bytes(written_config(before));
    before["check.json"] = text_bytes("{\"the old document\": true}\n");
    sweep({"-f", "-c", "clashes.ini", "--json", "check.json", "maps"}, before, "check.json");
}

TEST(ScanSyscallFaults, EveryCallOfAListingFails)
{
    const std::string why = sweep_unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    sweep({"-l", "."}, scanned_maps(), "");
}

TEST(ScanSyscallFaults, EveryCallOfAPageFails)
{
    const std::string why = sweep_unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    sweep({"--html", "clashes.html", "."}, scanned_maps(), "clashes.html");
}

// The JSON document and the page written as they are made, over old files:
// a failure before, during or after any of their writes leaves the old file
// and is reported.
TEST(ScanSyscallFaults, EveryCallOfAJsonDocumentWrittenOverAnOldOneFails)
{
    const std::string why = sweep_unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    Files before = many_clashes();
    before["found.json"] = text_bytes("{\"the old document\": true}\n");
    sweep({"-f", "--json", "found.json", "maps"}, before, "found.json");
}

TEST(ScanSyscallFaults, EveryCallOfALongPageWrittenOverAnOldOneFails)
{
    const std::string why = sweep_unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    Files before = many_pictures();
    before["maps.html"] = text_bytes("<!DOCTYPE html>\n<p>the old page</p>\n</html>\n");
    sweep({"-f", "-l", "--html", "maps.html", "maps"}, before, "maps.html");
}

// The copies of the replacement textures that the renames leave behind:
// each made whole or not at all, every failure reported.
TEST(ScanSyscallFaults, EveryCallOfACopyOfReplacementsFails)
{
    const std::string why = sweep_unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    Files before = scanned_maps();
    before["textures/wall1.tga"] = text_bytes("the picture of wall1");
    before["clashes.ini"] = text_bytes(written_config(before));
    ASSERT_NE(std::string(before["clashes.ini"].begin(), before["clashes.ini"].end()).find("a copy of it as"),
              std::string::npos);
    sweep({"--copy-replacements", "clashes.ini", "."}, before, "");
}
