#include "cmdline/help.h"

#include <string>

#include "run/report.h"
#include "run/runstate.h"

namespace {

// Names and paths are appended as plain text, never used as formats.
std::string quoted(const char* text)
{
    return std::string("\"") + text + "\"";
}

std::string usage_group()
{
    return std::string(
               "Usage: Mipshift [-?] [-t] [-u] [-y] [-d <directory>] [-c <config file>]\n"
               "  -?              : displays this help text\n"
               "  -t              : testmode\n"
               "  -u              : undo previous changes done with the config file\n"
               "  -y              : assumes yes on all queries\n"
               "  -d <directory>  : defines the start directory\n"
               "  -c <config file>: defines the config file to be used\n"
               "                    default is ") +
           quoted(default_config_file) + "\n";
}

std::string example_group(const char* call)
{
    return std::string("\nExample:\n") + quoted((std::string(call) + " -u").c_str()) + "\n" +
           "This would undo all previous changes done with the default config file\n";
}

const char* const contact_group =
    "\nHow to contact the author:\n"
    "See \"Reporting problems\" in the README of the Mipshift project\n";

const char* const purpose_group =
    "\nThis program was created to provide a\n"
    "\"GL_LoadTexture: cache mismatch\" workaround for OpenGL Quake/QuakeWorld\n";

}  // namespace

// Each group goes out whole: standard output first, then its echo.
void display_help(const char* call)
{
    report_block(usage_group().c_str());
    report_block(example_group(call).c_str());
    report_block(contact_group);
    report_block(purpose_group);
}

// The header, one line per mode that is on, the start directory when one was
// named and the configuration file; a blank line first when the command line
// drew warnings, to set them apart.
void display_settings()
{
    std::string block;
    if (flag_warning)
        block += "\n";
    block +=
        "The following settings will be used:\n"
        "------------------------------------\n";
    if (flag_undo)
        block += "UNDO enabled, all files will be reverted to original\n";
    if (flag_test)
        block += "TESTMODE enabled, no changes will be done to any file\n";
    if (start_directory)
        block += "Start directory: " + quoted(start_directory) + "\n";
    block += "Configuration file: " + quoted(config_file) + "\n";
    report_block(block.c_str());
}
