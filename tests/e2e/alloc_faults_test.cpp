// Both programs when memory runs out: a copy of each whose allocator fails
// the Nth allocation (support/alloc_fail.cpp) runs a whole realistic run for
// N = 1, 2, ... Every run either ends with an error message and status 2, or
// completes as if nothing happened; none crashes, hangs or (in the sanitizer
// build) leaks, and no file changes except by whole renames: a map's name
// fields hold their old or their new names, a written configuration is the
// old file or the complete new one.
//
// `make test` tries every N up to a first stretch, then a stride across the
// rest; MIPSHIFT_ALLOC_FULL=1 tries every N until a run completes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_promise.h"
#include "mapbuilder.h"
#include "support/process_runner.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, bytes>;

// One run of a program: where it starts and what it is given.
struct Setting {
    std::string binary;
    std::vector<std::string> args;
    Files before;                   // the files at the start
    std::vector<std::string> made;  // files the run may create, complete or not at all
    // A page or a JSON document is written after a scan that reported errors
    // too, of the maps that could be read: such a run may leave one of other
    // content, but a whole one, ending in this text ("" for none).
    std::string whole_end;
};

struct AllocRun {
    RunResult result;
    bool logged = false;  // the process left its allocation log: it exited through exit()
    unsigned long allocations = 0;
    bool failed = false;  // the chosen allocation was made, and failed
    Files after;          // every file of `before` and `made` ("" content: absent)
};

// Runs `setting` in a fresh folder with the `n`th allocation failing (0: none).
AllocRun run_failing(const Setting& setting, unsigned long n)
{
    ScratchDir dir;
    for (const auto& [name, content] : setting.before)
        dir.write(name, content);
    ScratchDir logs;
    const std::string log = logs.file("alloc.log");
    std::vector<std::string> args = {"MIPSHIFT_ALLOC_FAIL=" + std::to_string(n), "MIPSHIFT_ALLOC_LOG=" + log,
                                     setting.binary};
    args.insert(args.end(), setting.args.begin(), setting.args.end());
    AllocRun run;
    run.result = run_program("env", args, dir.path(), "", StdoutKind::pipe, RunSetup{}, 30000);
    std::error_code ec;
    if (fs::exists(log, ec)) {
        std::istringstream words(read_text(log));
        std::string allocations_word, failed_word;
        int failed = 0;
        run.logged = static_cast<bool>(words >> allocations_word >> run.allocations >> failed_word >> failed);
        run.failed = failed != 0;
    }
    for (const auto& [name, content] : setting.before)
        run.after[name] = read_bytes(dir.file(name));
    for (const std::string& name : setting.made)
        run.after[name] = fs::exists(dir.file(name), ec) ? read_bytes(dir.file(name)) : bytes{};
    return run;
}

enum Outcome { reported, completed, silent, broken_file, crash, leak, hang, outcome_count };
const char* const outcome_names[] = {"reported", "completed", "silent", "file broken", "crash", "leak", "hang"};

struct Verdict {
    Outcome outcome = silent;
    std::string detail;
};

// `clean`: the run in which no allocation failed.
Verdict judge(const Setting& setting, const AllocRun& clean, const AllocRun& run)
{
    const RunResult& r = run.result;
    const std::string console = r.out + r.err;
    if (r.timed_out)
        return {hang, "no end within the time limit"};
    if (console.find("LeakSanitizer") != std::string::npos)
        return {leak, console.substr(console.find("LeakSanitizer"), 1500)};
    // UndefinedBehaviorSanitizer ends the run with a status, not a signal.
    if (r.signal != 0 || console.find("Sanitizer") != std::string::npos ||
        console.find("runtime error:") != std::string::npos)
        return {crash, "signal " + std::to_string(r.signal) + ": " + console.substr(0, 600)};
    if (!run.logged)
        return {crash, "no allocation log: the process did not end through exit, status " + std::to_string(r.status)};
    for (const auto& [name, content] : setting.before) {
        const std::string torn = file_promise::torn_or_stray(content, run.after.at(name), {clean.after.at(name)});
        if (!torn.empty())
            return {broken_file, name + ": " + torn};
    }
    const bool error_reported = r.status == 2 && console.find("Error") != std::string::npos;
    for (const std::string& name : setting.made) {
        const bytes& now = run.after.at(name);
        const std::string end = setting.whole_end;
        const bool whole_of_less =
            error_reported && !end.empty() && now.size() >= end.size() &&
            std::equal(end.begin(), end.end(), now.end() - static_cast<std::ptrdiff_t>(end.size()));
        if (!now.empty() && now != clean.after.at(name) && !whole_of_less)
            return {broken_file, name + " is neither absent nor complete"};
    }
    const bool same_as_clean = r.status == clean.result.status && r.out == clean.result.out &&
                               r.err == clean.result.err && run.after == clean.after;
    if (!run.failed)
        return same_as_clean ? Verdict{completed, ""} : Verdict{silent, "no allocation failed, yet the run differs"};
    if (error_reported)
        return {reported, ""};
    if (same_as_clean)
        return {completed, "the failure absorbed"};
    return {silent, "status " + std::to_string(r.status) + ", standard output:\n" + r.out + "error stream:\n" + r.err};
}

void run_in_parallel(std::size_t count, const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next{0};
    const unsigned threads = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++)
                work(i);
        });
    }
    for (std::thread& thread : pool)
        thread.join();
}

bool full_mode()
{
    const char* full = std::getenv("MIPSHIFT_ALLOC_FULL");
    return full && std::string(full) == "1";
}

// The Ns that `make test` tries out of `total` allocations: every one of the
// first stretch (start-up, options, the first records), then about as many
// spread over the rest, and the last.
std::vector<unsigned long> sampled(unsigned long total)
{
    constexpr unsigned long every_first = 150;
    constexpr unsigned long spread = 150;
    std::vector<unsigned long> ns;
    for (unsigned long n = 1; n <= std::min(total, every_first); ++n)
        ns.push_back(n);
    if (total > every_first) {
        const unsigned long stride = std::max(1UL, (total - every_first) / spread);
        for (unsigned long n = every_first + stride; n < total; n += stride)
            ns.push_back(n);
        ns.push_back(total);
    }
    return ns;
}

// Runs `setting` once undisturbed, then with each chosen allocation failing;
// fails the test on every run that is not reported or completed.
void sweep(const char* what, const Setting& setting, int clean_status)
{
    const AllocRun clean = run_failing(setting, 0);
    ASSERT_TRUE(clean.logged) << "the test copy of the program writes no allocation log";
    ASSERT_EQ(clean.result.status, clean_status) << clean.result.out << clean.result.err;
    ASSERT_GT(clean.allocations, 0UL);

    std::vector<unsigned long> ns;
    if (full_mode()) {
        for (unsigned long n = 1; n <= clean.allocations; ++n)
            ns.push_back(n);
    } else {
        ns = sampled(clean.allocations);
    }
    std::vector<Verdict> verdicts(ns.size());
    run_in_parallel(ns.size(),
                    [&](std::size_t i) { verdicts[i] = judge(setting, clean, run_failing(setting, ns[i])); });
    // In full mode the runs go on past the count of the clean run until one
    // completes with no allocation failed (a failure may take another path).
    if (full_mode()) {
        for (unsigned long n = clean.allocations + 1;; ++n) {
            const AllocRun run = run_failing(setting, n);
            ns.push_back(n);
            verdicts.push_back(judge(setting, clean, run));
            if (!run.failed || verdicts.back().outcome != completed)
                break;
        }
    }

    std::array<int, outcome_count> counts{};
    std::ostringstream failures;
    for (std::size_t i = 0; i < ns.size(); ++i) {
        ++counts[verdicts[i].outcome];
        if (verdicts[i].outcome > completed)
            failures << "N=" << ns[i] << ": " << outcome_names[verdicts[i].outcome] << ": " << verdicts[i].detail
                     << "\n";
    }
    std::ostringstream table;
    table << what << ": " << clean.allocations << " allocations in an undisturbed run, " << ns.size()
          << (full_mode() ? " runs (every N)" : " runs (a sample; MIPSHIFT_ALLOC_FULL=1 tries every N)") << ":";
    for (int o = 0; o < outcome_count; ++o)
        table << " " << outcome_names[o] << " " << counts[std::size_t(o)] << (o + 1 < outcome_count ? "," : "\n");
    std::cout << table.str();
    EXPECT_EQ(failures.str(), "") << table.str();
}

// Two maps in an archive beside another member, and a loose map; renames in
// each, a name that no map holds and a map that the archive does not hold.
// The paths are longer than a string holds without allocating.
Files shift_files()
{
    Files files;
    files["gamedata/pak0.pak"] =
        make_pak({{"progs/player.mdl", bytes(300, 7)},
                  {"maps/e1m1.bsp", make_bsp({{"wall1"}, {"floor1"}, {"sky1"}, {"+0lava"}}).data},
                  {"maps/e1m2.bsp", make_bsp({{"wall1"}, {"door"}}).data}})
            .data;
    files["gamedata/maps/custom.bsp"] = make_bsp({{"metal1"}, {"wall1"}, {"Floor1"}}).data;
    return files;
}

const char* const shift_config =
    "; renames in an archive and in a loose map\n"
    "[gamedata/pak0.pak]\n"
    "maps/e1m1.bsp  wall1   wallx\n"
    "maps/e1m1.bsp  floor1  flr1\n"
    "maps/e1m1.bsp  +0lava  +0lv\n"
    "maps/e1m2.bsp  wall1   wall9\n"
    "maps/e1m2.bsp  nothere none\n"
    "maps/e1m9.bsp  wall1   w1\n"
    "[gamedata/maps/custom.bsp]\n"
    "custom.bsp  metal1  mtl1\n"
    "custom.bsp  floor1  flr1\n";

// Files where maps clash: the same names with other sizes and pictures; the
// paths longer than a string holds without allocating.
Files scan_files()
{
    Files files;
    files["game/quakedata/pak0.pak"] =
        make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1", 64, 64}, {"+0lava", 64, 64}, {"floor1"}, {"sky1"}}).data},
                  {"maps/e1m2.bsp", make_bsp({{"wall1", 32, 32}, {"door"}, {"floor1", 16, 16, false, "", 9}}).data}})
            .data;
    files["game/quakedata/maps/custom.bsp"] =
        make_bsp({{"wall1", 16, 16}, {"Floor1", 16, 16, false, "", 3}, {"+0lava"}}).data;
    return files;
}

}  // namespace

TEST(AllocFaults, MipshiftRename)
{
    Files before = shift_files();
    before["glfix.ini"] = bytes(shift_config, shift_config + std::string(shift_config).size());
    sweep("mipshift -y", {MIPSHIFT_ALLOCFAIL_BINARY, {"-y"}, before, {}}, 0);
}

TEST(AllocFaults, MipshiftUndo)
{
    Files before = shift_files();
    before["glfix.ini"] = bytes(shift_config, shift_config + std::string(shift_config).size());
    const AllocRun renamed = run_failing({MIPSHIFT_ALLOCFAIL_BINARY, {"-y"}, before, {}}, 0);
    ASSERT_EQ(renamed.result.status, 0) << renamed.result.out;
    ASSERT_NE(renamed.after, before);
    sweep("mipshift -u -y", {MIPSHIFT_ALLOCFAIL_BINARY, {"-u", "-y"}, renamed.after, {}}, 0);
}

TEST(AllocFaults, MipscanWrite)
{
    sweep("mipscan -w",
          {MIPSCAN_ALLOCFAIL_BINARY, {"-l", "-w", "clash.ini", "-d", "game"}, scan_files(), {"clash.ini"}}, 1);
}

TEST(AllocFaults, MipscanCheck)
{
    const Setting write = {MIPSCAN_ALLOCFAIL_BINARY, {"-w", "clash.ini", "-d", "game"}, scan_files(), {"clash.ini"}};
    const AllocRun written = run_failing(write, 0);
    ASSERT_EQ(written.result.status, 1) << written.result.err;
    ASSERT_FALSE(written.after.at("clash.ini").empty());
    sweep("mipscan -c", {MIPSCAN_ALLOCFAIL_BINARY, {"-c", "clash.ini", "-d", "game"}, written.after, {}}, 0);
}

// A configuration that mipshift -u could not undo: -c reads it again in the
// undo direction and plays that list after the renames.
TEST(AllocFaults, MipscanCheckOfLinesUndoCanNotGiveBack)
{
    const char* const config =
        "[gamedata/pak0.pak]\n"
        "maps/e1m1.bsp  wall1   c1\n"
        "maps/e1m1.bsp  c1      d1\n"
        "maps/e1m2.bsp  wall1   w2\n"
        "maps/e1m2.bsp  w2      w3\n"
        "[gamedata/maps/custom.bsp]\n"
        "custom.bsp  wall1   w9\n"
        "custom.bsp  metal1  wall1\n"
        "custom.bsp  floor1  flr1\n";
    Files before = shift_files();
    before["check.ini"] = bytes(config, config + std::string(config).size());
    sweep("mipscan -c (not reversible)", {MIPSCAN_ALLOCFAIL_BINARY, {"-c", "check.ini"}, before, {}}, 1);
}

// The page reads the pictures back, finds the palette and encodes the PNGs:
// allocations of their own, on a small fixture so that the loop stays quick.
TEST(AllocFaults, MipscanPage)
{
    sweep("mipscan --html",
          {MIPSCAN_ALLOCFAIL_BINARY, {"--html", "clash.html", "-d", "game"}, scan_files(), {"clash.html"}, "</html>\n"},
          1);
}

TEST(AllocFaults, MipscanBrowserPage)
{
    sweep("mipscan -l --html",
          {MIPSCAN_ALLOCFAIL_BINARY,
           {"-l", "--html", "list.html", "-d", "game"},
           scan_files(),
           {"list.html"},
           "</html>\n"},
          1);
}

// The JSON document is written as it is made, its strings and numbers
// dumped by the library one by one: memory that runs out halfway leaves no
// document, and never ends the run in a destructor.
TEST(AllocFaults, MipscanJson)
{
    sweep("mipscan --json",
          {MIPSCAN_ALLOCFAIL_BINARY, {"--json", "found.json", "-d", "game"}, scan_files(), {"found.json"}, "\n}\n"}, 1);
}

// The check's document, as the scan's: whole or none.
TEST(AllocFaults, MipscanCheckJson)
{
    const Setting write = {MIPSCAN_ALLOCFAIL_BINARY, {"-w", "clash.ini", "-d", "game"}, scan_files(), {"clash.ini"}};
    const AllocRun written = run_failing(write, 0);
    ASSERT_EQ(written.result.status, 1) << written.result.err;
    sweep("mipscan -c --json",
          {MIPSCAN_ALLOCFAIL_BINARY,
           {"-c", "clash.ini", "--json", "check.json", "-d", "game", "quakedata"},
           written.after,
           {"check.json"},
           "\n}\n"},
          0);
}

// The copies of the replacement textures that the renames leave behind: each
// read, compared and written whole, or not at all.
TEST(AllocFaults, MipscanCopyReplacements)
{
    Files before = scan_files();
    before["game/quakedata/textures/wall1.tga"] = bytes(40, 1);
    before["game/quakedata/textures/+0lava.tga"] = bytes(50, 2);
    const Setting write = {MIPSCAN_ALLOCFAIL_BINARY, {"-w", "clash.ini", "-d", "game"}, before, {"clash.ini"}};
    const AllocRun written = run_failing(write, 0);
    ASSERT_EQ(written.result.status, 1) << written.result.err;
    const bytes& config = written.after.at("clash.ini");
    const std::string text(config.begin(), config.end());
    std::vector<std::string> copies;
    const std::string lead = "a copy of it as ";
    for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
        const std::size_t from = at + lead.size();
        copies.push_back("game/" + text.substr(from, text.find(" keeps", from) - from));
    }
    ASSERT_FALSE(copies.empty()) << text;
    sweep("mipscan --copy-replacements",
          {MIPSCAN_ALLOCFAIL_BINARY, {"--copy-replacements", "clash.ini", "-d", "game"}, written.after, copies}, 0);
}
