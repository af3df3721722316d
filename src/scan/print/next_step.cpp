/*
 * Turns the options and results of a run into the closing lines a person reads, with commands
 * ready to paste. Every path or file name put into a command goes through one quoting function,
 * and the scan's own arguments are rebuilt by one helper, so that the suggested mipscan commands
 * cover the same maps as the run just made. The reporting functions then choose which command to
 * offer from what was written, what can be renamed and what the check found.
 */
#include "scan/print/next_step.h"

#include "base/platform.h"
#include "scan/model/scan_console.h"
#include "scan/model/scan_model.h"

std::string shell_word(const std::string& arg)
{
    std::string shown;
    for (const char c : arg)
        shown += c == '\\' ? std::string(1, c) : printable(std::string(1, c));
    // An empty argument must not be returned bare, as it would vanish from the command line; it
    // falls through and comes out as a pair of quotes.
    if (!shown.empty() && shown.find_first_of(" \t\"'$`;&|<>()*?[]#~") == std::string::npos)
        return shown;
    std::string quoted = "\"";
    for (const char c : shown) {
        // These three keep their meaning inside double quotes in a POSIX shell, so they need a
        // backslash; the other characters tested above are literal there. a$b c becomes "a\$b c".
        if (c == '"' || c == '$' || c == '`')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string scanned_args(const ScanOptions& options)
{
    // Each part brings its own leading space, so callers append the result directly, and it is
    // empty when there is nothing to repeat.
    std::string args;
    if (!options.start_dir.empty())
        args += " -d " + shell_word(options.start_dir);
    if (options.sizes_only)
        args += " -s";
    bool dashed = false;
    for (const std::string& input : options.inputs) {
        // An input such as -mod would be taken for an option. One "--" before the first of them
        // covers the rest, so id1 and -mod give " id1 -- -mod". The options have to be added
        // before this loop, since nothing after "--" is read as one.
        if (!dashed && !input.empty() && input[0] == '-') {
            args += " --";
            dashed = true;
        }
        args += " " + shell_word(input);
    }
    return args;
}

std::string check_command(const ScanOptions& options)
{
    return "mipscan -c " + shell_word(options.config_out) + scanned_args(options);
}

std::string copies_command(const ScanOptions& options, const std::string& suggested)
{
    // Without a -w file in this run, the command names the suggested one, matching what the next
    // step tells the user to write.
    const std::string config = shell_word(options.config_out.empty() ? suggested : options.config_out);
    return "mipscan --copy-replacements " + config + scanned_args(options);
}

void say_config_written(const std::string& config, const WrittenConfig& written, std::size_t left, std::size_t copies,
                        const std::string& command)
{
    scan_say("Configuration \"%s\" written: %s in %s of %s\n", shown_path(config).c_str(),
             count_text(std::size_t(written.renames), "rename", "renames").c_str(),
             count_text(std::size_t(written.maps), "map", "maps").c_str(),
             count_text(std::size_t(written.files), "file", "files").c_str());
    if (left > 0)
        scan_say("Left as they are (see the warnings): %zu\n", left);
    if (copies > 0)
        scan_say(
            "Replacement textures to copy under their new names: %zu; after mipshift, run\n"
            "  %s\n",
            copies, command.c_str());
}

void say_next_step(const ScanOptions& options, bool written, bool renames, const SuggestedConfig& suggested)
{
    // The three outcomes are tested in this order: no rename possible, renames possible but not
    // written, and written. The last one ignores the suggested name and uses the file given to -w.
    if (!written && !renames) {
        scan_say("No rename can remove these clashes (see the warnings): -w would write none\n");
        return;
    }
    if (!written) {
        scan_say(
            "Next: mipscan -w %s%s\n"
            "      writes the renames that remove these clashes, for mipshift to apply\n",
            shell_word(suggested.name).c_str(), scanned_args(options).c_str());
        const std::vector<std::string>& taken = suggested.existing;
        if (taken.size() == 1)
            scan_say(
                "      (%s is there already: keep it, since mipshift -c %s -u\n"
                "      undoes the renames it made)\n",
                taken.front().c_str(), taken.front().c_str());
        else if (taken.size() > 1)
            scan_say(
                "      (%s to %s are there already: keep them; mipshift -c FILE -u undoes the\n"
                "      renames that FILE made)\n",
                taken.front().c_str(), taken.back().c_str());
        return;
    }
    const std::string config = shell_word(options.config_out);
    // The mipshift commands repeat only the start directory; the inputs and -s go to the mipscan
    // check alone.
    const std::string start = options.start_dir.empty() ? "" : " -d " + shell_word(options.start_dir);
    scan_say(
        "Next: %s\n"
        "      checks every line; then mipshift -c %s%s -t shows each rename without writing, "
        "and mipshift -c %s%s applies them\n",
        check_command(options).c_str(), config.c_str(), start.c_str(), config.c_str(), start.c_str());
}

void say_where_to_start()
{
    // With a window that closes at exit there is no prompt left to type at, so the advice is about
    // placing or dropping folders instead of a command line.
    if (window_closes_with_program(console_facts()))
        scan_pass_on(
            "Given nothing to scan, mipscan scans the folder it is in. Put it in the game folder (the one that "
            "holds id1) and start it there, or drop the game folder, or a mod's folder, onto mipscan.exe.\n");
    else
        scan_pass_on(
            "Given nothing to scan, mipscan scans the folder it is started in. Start it in the game folder (the one "
            "that holds id1), or name the folders to scan: mipscan id1 mymod\n");
}

void report_check_outcome(const ScanOptions& options, const CheckResult& result)
{
    const std::size_t problems = result.problems();
    const std::size_t applied = result.played.applied;
    // The outcome is put together from the inside out: with 3 renames applied and no problems it
    // reads "3 already applied, no problems", and damaged files are added in brackets at the end.
    std::string outcome = problems == 0 ? "no problems" : count_text(problems, "problem", "problems");
    if (applied > 0)
        outcome = std::to_string(applied) + " already applied, " + outcome;
    if (result.damaged > 0)
        outcome += " (" + count_text(result.damaged, "damaged file", "damaged files") + " left out)";
    scan_say("Checked \"%s\"%s: %s under %s, %s\n", shown_path(options.config_in).c_str(),
             options.undo ? " in the undo direction" : "", count_text(result.renames, "rename", "renames").c_str(),
             count_text(result.paths, "path", "paths").c_str(), outcome.c_str());
    // Errors or problems end the report without a next step. Damaged files alone do not; they are
    // only mentioned in the line above.
    if (result.errors > 0 || problems > 0)
        return;
    const std::string file = shell_word(options.config_in);
    const std::string start = options.start_dir.empty() ? "" : " -d " + shell_word(options.start_dir);
    if (result.all_applied()) {
        // Nothing is left to apply: running mipshift again would only report every line.
        scan_say("Every rename is %s already: nothing is left for mipshift to do\n",
                 options.undo ? "undone" : "applied");
        return;
    }
    scan_say(
        "Next: mipshift -c %s%s -t\n"
        "      shows each rename without writing; then mipshift -c %s%s%s applies them\n",
        file.c_str(), start.c_str(), file.c_str(), start.c_str(), options.undo ? " -u" : "");
}
