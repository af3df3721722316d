/*
 * Runs the command-line parser and the whole program against tables of argument lists and compares
 * return values, global state and console text exactly. A table row is played out in a fixed
 * order: a Workspace supplies the files and current folder, a ConsoleCapture takes over the
 * console, a CommandLine builds argv, and only then is chk_param or mipshift_main called. The
 * results are read back from the globals flag_error, flag_undo, flag_test, flag_yes,
 * start_directory and cfg, which all rows share within one process. A row therefore also fails if
 * a setting from the row before it is still in force.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "cmdline/options.h"
#include "run/driver.h"
#include "run/runstate.h"
#include "support/console_capture.h"
#include "support/scratch.h"

namespace {

// argv as the program receives it: mutable strings, the program name first.
class CommandLine {
public:
    // Works in two passes: all strings are stored first, and only then are pointers to their
    // characters taken. Taking a pointer while store_ is still growing would leave it dangling,
    // because a reallocation moves the strings and short ones keep their characters inside the
    // string object.
    explicit CommandLine(const std::vector<const char*>& args)
    {
        store_.emplace_back("mipshift");
        for (const char* arg : args)
            store_.emplace_back(arg);
        for (std::string& arg : store_)
            argv_.push_back(arg.data());
        // The C convention is that argv[argc] is null. This entry is in argv_ but not in store_,
        // so argc() doesn't count it: for "-d maps" argc is 3 and argv_ holds 4 pointers.
        argv_.push_back(nullptr);
    }
    // A copy would have its own store_ but an argv_ still pointing into the source's strings.
    // Deleting the copy operations also leaves the class without implicit moves.
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    int argc() const { return static_cast<int>(store_.size()); }
    char** argv() { return argv_.data(); }

private:
    std::vector<std::string> store_;
    std::vector<char*> argv_;
};

// A folder with a.ini, b.ini and a sub-folder "maps"; glfix.ini on request.
struct Workspace {
    explicit Workspace(bool with_glfix)
    {
        dir.write("a.ini", std::string("[a]\n"));
        dir.write("b.ini", std::string("[b]\n"));
        // Writing a file below "maps" gives the workspace a real directory of that name, which the
        // rows use both as a start directory and as a configuration name that must be refused.
        dir.write("maps/keep", std::string(""));
        if (with_glfix)
            dir.write("glfix.ini", std::string("[glfix]\n"));
    }
    // Must stay declared before cwd: members are initialised in declaration order and cwd is built
    // from dir.path(). Destruction runs in reverse, so cwd goes before the folder it refers to.
    ScratchDir dir;
    WorkingDirectory cwd{dir.path()};
};

// Compared character for character, including the empty lines before the later sections, so any
// change of wording in the program has to be repeated here.
const std::string help_text =
    "Usage: Mipshift [-?] [-t] [-u] [-y] [-d <directory>] [-c <config file>]\n"
    "  -?              : displays this help text\n"
    "  -t              : testmode\n"
    "  -u              : undo previous changes done with the config file\n"
    "  -y              : assumes yes on all queries\n"
    "  -d <directory>  : defines the start directory\n"
    "  -c <config file>: defines the config file to be used\n"
    "                    default is \"glfix.ini\"\n"
    "\nExample:\n"
    "\"mipshift -u\"\n"
    "This would undo all previous changes done with the default config file\n"
    "\nHow to contact the author:\n"
    "See \"Reporting problems\" in the README of the Mipshift project\n"
    "\nThis program was created to provide a\n"
    "\"GL_LoadTexture: cache mismatch\" workaround for OpenGL Quake/QuakeWorld\n";

const std::string settings_head =
    "The following settings will be used:\n"
    "------------------------------------\n";
// When several of these lines appear, the report puts them in the order undo, test, start
// directory, configuration file.
const std::string undo_line = "UNDO enabled, all files will be reverted to original\n";
const std::string test_line = "TESTMODE enabled, no changes will be done to any file\n";
const std::string glfix_line = "Configuration file: \"glfix.ini\"\n";
// There is no newline at the end, so the answer lands on the same line as the question. It must be
// defined before asked_with_yes, which is built from it during start-up in order of definition.
const std::string question = "\nDo you wish to proceed? [Y/N] ";
const std::string asked_with_yes = question + "Y\n\n";  // -y answers, then a blank line
const std::string no_glfix = "Error: could not open configuration file \"glfix.ini\"\n";

// The switches that are on, as letters: u(ndo), t(est), y(es).
std::string switches()
{
    // The letters come in the fixed order u, t, y whatever order the arguments had, so "-y -u -t"
    // is expected as "uty". The first operand is a std::string because two plain character
    // pointers can't be added.
    return std::string(flag_undo ? "u" : "") + (flag_test ? "t" : "") + (flag_yes ? "y" : "");
}

// The first line of the configuration stream that chk_param left open, or
// "(none)" when it opened nothing.
std::string first_config_line()
{
    // Reading moves the position of the shared stream, so a second call would return the next
    // line. The newline is kept, which is why the expected values end in one.
    if (!cfg)
        return "(none)";
    char line[64] = "";
    // An open stream that yields no line is told apart from no stream at all. On Linux, fopen can
    // succeed on a directory and fail only when read, which would show up here as "(empty)"
    // instead of the expected "(none)".
    if (!std::fgets(line, sizeof line, cfg))
        return "(empty)";
    return line;
}

std::string tail(const std::string& text, std::size_t n)
{
    // The size is tested first because the subtraction is unsigned and would wrap round for a text
    // shorter than n. Such a text comes back whole, so the comparison then fails and shows all of
    // it.
    return text.size() < n ? text : text.substr(text.size() - n);
}

}  // namespace

TEST(CmdLine, ChkParamcharLowerCasesOnlyOptions)
{
    struct Case {
        const char* in;
        int expected;
        const char* after;
    };
    // Only a dash in first place makes an option: "-" alone counts, while "x-Y" and the empty
    // string don't. Text that isn't an option must keep its case, since it may be a file or
    // directory name.
    const Case cases[] = {
        {"-HeLp", 1, "-help"}, {"-", 1, "-"}, {"Maps\\E1M1", 0, "Maps\\E1M1"}, {"", 0, ""}, {"x-Y", 0, "x-Y"},
    };
    for (const Case& c : cases) {
        // The rows share the same assertion lines, so the trace is what names the failing row in
        // the report.
        SCOPED_TRACE(c.in);
        // The function changes its argument in place, so it gets a writable copy rather than the
        // string literal.
        std::string text = c.in;
        EXPECT_EQ(chk_paramchar(text.data()), c.expected);
        EXPECT_EQ(text, c.after);
    }
}

// Output redirected: every text of the option parser is echoed, so the error
// stream must receive exactly what standard output received.
TEST(CmdLine, CommandLines)
{
    struct Case {
        const char* why;
        std::vector<const char*> args;
        bool glfix;             // glfix.ini present
        // 0 means the run may go ahead and 1 that it must stop. The reason for stopping is in the
        // status: 1 when help was the last word, 2 after an error.
        int ret;                // chk_param's result
        int status;             // flag_error afterwards
        const char* switches;   // see switches()
        const char* directory;  // start_directory, nullptr for none
        const char* config;     // first line of cfg, "(none)" when not open
        // The complete output, not an extract, so an extra or absent blank line fails the row.
        std::string out;
    };
    // Numbers in messages skip the values of -c and -d: in "-d maps stray -q -c", -d is 1, stray
    // 2, -q 3 and -c 4. An argument starting with a dash is not taken as a value, so "-c -T"
    // reports -c and still turns on t. Help sets the status to 1 and an error to 2, the later one
    // winning. Messages are followed by a blank line unless the final status is 1. A failed open
    // alone prints no help. Rows that return 0 include -y because this test supplies no typed
    // answer.
    const Case cases[] = {
        {"-y alone: report with the configuration file line only",
         {"-y"},
         true,
         0,
         0,
         "y",
         nullptr,
         "[glfix]\n",
         settings_head + glfix_line + asked_with_yes},
        {"help alone: no blank line, status 1, configuration still opened",
         {"-?"},
         true,
         1,
         1,
         "",
         nullptr,
         "[glfix]\n",
         help_text},
        {"-h and -HELP are help options too", {"-h", "-HELP"}, true, 1, 1, "", nullptr, "[glfix]\n", help_text},
        {"unknown then help: help wins, status 1, no blank line",
         {"-x", "-?"},
         true,
         1,
         1,
         "",
         nullptr,
         "[glfix]\n",
         "Error on parameter 1: \"-x\" is an unknown parameter\n" + help_text},
        {"help then unknown: status 2 and a blank line",
         {"-?", "-x"},
         true,
         1,
         2,
         "",
         nullptr,
         "[glfix]\n",
         "Error on parameter 2: \"-x\" is an unknown parameter\n\n" + help_text},
        {"a bad parameter after help sets 2 again",
         {"-x", "-?", "y"},
         true,
         1,
         2,
         "",
         nullptr,
         "[glfix]\n",
         "Error on parameter 1: \"-x\" is an unknown parameter\n"
         "Error on position 3: \"y\" is not a parameter\n\n" +
             help_text},
        {"help with no configuration file: open error, blank line, help, 2",
         {"-?"},
         false,
         1,
         2,
         "",
         nullptr,
         "(none)",
         no_glfix + "\n" + help_text},
        {"no arguments and no configuration file: no help text",
         {},
         false,
         1,
         2,
         "",
         nullptr,
         "(none)",
         no_glfix + "\n"},
        {"a directory is not a configuration file",
         {"-c", "maps"},
         true,
         1,
         2,
         "",
         nullptr,
         "(none)",
         "Error: could not open configuration file \"maps\"\n\n"},
        {"a missing named configuration file",
         {"-c", "Other.INI"},
         true,
         1,
         2,
         "",
         nullptr,
         "(none)",
         "Error: could not open configuration file \"Other.INI\"\n\n"},
        {"-c twice: warning on parameter 2, the later file is used",
         {"-c", "a.ini", "-c", "b.ini", "-y"},
         true,
         0,
         0,
         "y",
         nullptr,
         "[b]\n",
         "Warning on parameter 2: a custom config file was already named\n\n" + settings_head +
             "Configuration file: \"b.ini\"\n" + asked_with_yes},
        {"-c as the last argument",
         {"-c"},
         true,
         1,
         2,
         "",
         nullptr,
         "[glfix]\n",
         "Error on parameter 1: custom config file not named\n\n" + help_text},
        {"-c followed by an option: that option still counts",
         {"-c", "-T"},
         true,
         1,
         2,
         "t",
         nullptr,
         "[glfix]\n",
         "Error on parameter 1: custom config file not named\n\n" + help_text},
        {"-d as the last argument",
         {"-d"},
         true,
         1,
         2,
         "",
         nullptr,
         "[glfix]\n",
         "Error on parameter 1: start directory not named\n\n" + help_text},
        {"-d maps x: the directory is taken, x is position 2",
         {"-d", "maps", "x"},
         true,
         1,
         2,
         "",
         "maps",
         "[glfix]\n",
         "Error on position 2: \"x\" is not a parameter\n\n" + help_text},
        {"-d twice: warning on parameter 2, the later directory is used",
         {"-d", "a", "-d", "b", "-y"},
         true,
         0,
         0,
         "y",
         "b",
         "[glfix]\n",
         "Warning on parameter 2: a start directory was already named\n\n" + settings_head +
             "Start directory: \"b\"\n" + glfix_line + asked_with_yes},
        {"-T is the test option",
         {"-T", "-y"},
         true,
         0,
         0,
         "ty",
         nullptr,
         "[glfix]\n",
         settings_head + test_line + glfix_line + asked_with_yes},
        {"-Q is reported lower-cased",
         {"-Q"},
         true,
         1,
         2,
         "",
         nullptr,
         "[glfix]\n",
         "Error on parameter 1: \"-q\" is an unknown parameter\n\n" + help_text},
        {"an empty argument is not a parameter",
         {""},
         true,
         1,
         2,
         "",
         nullptr,
         "[glfix]\n",
         "Error on position 1: \"\" is not a parameter\n\n" + help_text},
        {"repeated switches warn with their numbers, then a blank line",
         {"-y", "-Y", "-u", "-U", "-t", "-test"},
         true,
         0,
         0,
         "uty",
         nullptr,
         "[glfix]\n",
         "Warning on parameter 2: assume yes already defined\n"
         "Warning on parameter 4: undo already defined\n"
         "Warning on parameter 6: test already defined\n\n" +
             settings_head + undo_line + test_line + glfix_line + asked_with_yes},
        {"report lines keep their order whatever the command line's",
         {"-d", "maps", "-t", "-u", "-y"},
         true,
         0,
         0,
         "uty",
         "maps",
         "[glfix]\n",
         settings_head + undo_line + test_line + "Start directory: \"maps\"\n" + glfix_line + asked_with_yes},
        {"every problem is reported; values are not numbered",
         {"-d", "maps", "stray", "-q", "-c"},
         true,
         1,
         2,
         "",
         "maps",
         "[glfix]\n",
         "Error on position 2: \"stray\" is not a parameter\n"
         "Error on parameter 3: \"-q\" is an unknown parameter\n"
         "Error on parameter 4: custom config file not named\n\n" +
             help_text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new folder for each row, since the presence of glfix.ini differs between rows. It has
        // to be in place before chk_param opens the configuration by its relative name.
        Workspace space(c.glfix);
        ConsoleCapture console(1);
        CommandLine line(c.args);
        EXPECT_EQ(chk_param(line.argc(), line.argv()), c.ret);
        EXPECT_EQ(flag_error, c.status);
        EXPECT_EQ(switches(), c.switches);
        // EXPECT_STREQ compares the characters, where EXPECT_EQ on two pointers would compare
        // addresses. A null start_directory makes it fail rather than crash.
        if (c.directory)
            EXPECT_STREQ(start_directory, c.directory);
        else
            EXPECT_EQ(start_directory, nullptr);
        EXPECT_EQ(first_config_line(), c.config);
        EXPECT_EQ(console.out(), c.out);
        EXPECT_EQ(console.err(), c.out);
    }
}

// Typed answers are written to standard output only, and on a terminal
// nothing at all goes to the error stream.
TEST(CmdLine, AnswersAndTerminal)
{
    // No row here turns on a switch or names a directory, so the report is just the heading and
    // the default configuration line.
    const std::string report = settings_head + glfix_line;
    struct Case {
        const char* why;
        // 1 stands for redirected output and 0 for a terminal.
        int redirected;
        std::vector<const char*> args;
        const char* input;
        // Declining gives 1 here with status 0: the run stops, but not because of an error.
        int ret;
        int status;
        std::string out;
        std::string err;
    };
    // The answer is shown in upper case, and "x" is passed over without repeating the question.
    // For a typed y, standard output gets "Y", its newline and a blank line, while the error
    // stream gets only the blank line. This differs from -y, whose "Y" goes to both streams. The
    // input "n" without a newline is enough for an answer.
    const Case cases[] = {
        {"no arguments, y typed, redirected",
         1,
         {},
         "y\n",
         0,
         0,
         report + question + "Y\n\n",
         report + question + "\n"},
        {"N typed: nothing more, status 0", 1, {}, "x\nn\n", 1, 0, report + question + "N\n", report + question},
        {"terminal, N typed", 0, {}, "n", 1, 0, report + question, ""},
        {"terminal, error and help",
         0,
         {"-x"},
         "",
         1,
         2,
         "Error on parameter 1: \"-x\" is an unknown parameter\n\n" + help_text,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Workspace space(true);
        ConsoleCapture console(c.redirected, c.input);
        CommandLine line(c.args);
        EXPECT_EQ(chk_param(line.argc(), line.argv()), c.ret);
        EXPECT_EQ(flag_error, c.status);
        EXPECT_EQ(console.out(), c.out);
        EXPECT_EQ(console.err(), c.err);
    }
}

// The whole program: its exit status follows the command line, and a start
// directory that does not exist ends the run right after the question.
TEST(CmdLine, ExitStatusOfTheRun)
{
    struct Case {
        const char* why;
        std::vector<const char*> args;
        bool glfix;
        const char* input;
        int status;
        // Only the end is compared, so a row can leave out the report before the question, yet
        // nothing may follow the expected text.
        std::string out_ends_with;
    };
    const Case cases[] = {
        {"unknown then help",
         {"-x", "-?"},
         true,
         "",
         1,
         "Error on parameter 1: \"-x\" is an unknown parameter\n" + help_text},
        {"help then unknown",
         {"-?", "-x"},
         true,
         "",
         2,
         "Error on parameter 2: \"-x\" is an unknown parameter\n\n" + help_text},
        {"no configuration file", {}, false, "", 2, no_glfix + "\n"},
        {"declined", {}, true, "n\n", 0, question + "N\n"},
        {"missing start directory",
         {"-y", "-d", "nowhere"},
         true,
         "",
         2,
         asked_with_yes + "Error: couldn't find start directory \"nowhere\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Workspace space(c.glfix);
        ConsoleCapture console(1, c.input);
        CommandLine line(c.args);
        // The status comes back as a return value, so the process lives on and the next row can
        // run.
        EXPECT_EQ(mipshift_main(line.argc(), line.argv()), c.status);
        const std::string out = console.out();
        // For the declined row the expected end is 33 characters, 31 for the question and 2 for
        // "N" and its newline, so tail cuts away the settings report printed before them.
        EXPECT_EQ(tail(out, c.out_ends_with.size()), c.out_ends_with);
        EXPECT_EQ(cfg, nullptr);  // closed by the driver on every path
    }
}
