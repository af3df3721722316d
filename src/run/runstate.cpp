/*
 * Holds the run's settings and outcome as plain globals. Their starting values stand twice, here
 * and in reset_runstate(), so a changed default must be changed in both.
 */
#include "run/runstate.h"

const char* const default_config_file = "glfix.ini";
const char* config_file = default_config_file;
const char* start_directory = nullptr;
std::FILE* cfg = nullptr;

int flag_error = 0;
int flag_warning = 0;
int flag_undo = 0;
int flag_yes = 0;
int flag_test = 0;
int outredirect = 0;

void reset_runstate()
{
    config_file = default_config_file;
    start_directory = nullptr;
    cfg = nullptr;
    flag_error = 0;
    flag_warning = 0;
    flag_undo = 0;
    flag_yes = 0;
    flag_test = 0;
    outredirect = 0;
}
