/*
 * Puts the command-line usage on standard output from a single string literal. The text goes
 * through scan_say, which wraps it like any other result, so the layout holds only while each line
 * of the literal fits in widest_line (79 characters). A longer line would be broken at a space,
 * continued with an indent, and would take one more row of the screen.
 */
#include "scan/model/scan_help.h"

#include "scan/model/scan_console.h"

namespace {

// One screen of 80 x 24: what each option does and the three steps; the
// manual page tells the rest.
const char* const usage_text =
    "Usage: mipscan [options] [<file or folder> ...]\n"
    "Finds the texture names that clash between Quake maps (.bsp, .pak, folders).\n"
    "  -l                lists every map with its textures\n"
    "  -s                compares sizes only (quicker: pictures are not read)\n"
    "  -v                names every map of a clash\n"
    "  -q                shows no progress line\n"
    "  -w <file>         writes the renames: a configuration for mipshift\n"
    "  -c <file>         checks a configuration on the maps (-u: its undo)\n"
    "  --copy-replacements <file>  copies the pack files its renames need (-u: undo)\n"
    "  --html <page>     also writes the findings as a page of pictures\n"
    "  --palette <file>  the page's colours: the game's gfx/palette.lmp\n"
    "  --json <file>     also writes the results as JSON, -c's too (-: on screen)\n"
    "  -f                lets -w, --html and --json replace an existing file\n"
    "  -d <directory>    the folder that the files and paths are relative to\n"
    "  --                every later argument is a file or folder\n"
    "  -?, --help        shows this text (--version: the version)\n"
    "The steps, in the game folder (id1 first: its maps keep their names):\n"
    "  mipscan id1 mymod                shows the clashes\n"
    "  mipscan -w glfix.ini id1 mymod   writes the renames into glfix.ini\n"
    "  mipscan -c glfix.ini id1 mymod   checks them\n"
    "  mipshift -c glfix.ini            applies them (-t: a trial first, -u: undo)\n"
    "Exit: 0 no clash, 1 clashes, problems (-c) or damaged maps, 2 error, 130 Ctrl-C\n"
    "Everything else: man mipscan (on Windows: README.txt).\n";

}  // namespace

void show_scan_help()
{
    // The text is an argument to a "%s" format and not the format itself, so a percent sign added
    // to it later prints as it stands instead of being read as a conversion that has no argument.
    scan_say("%s", usage_text);
}
