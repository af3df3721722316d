#include "cmdline/options.h"

#include "run/platform.h"
#include "run/runstate.h"

// Placeholder until the option parser lands: use the default configuration.
int chk_param(int, char**)
{
    cfg = open_config_file(config_file);
    return 0;
}

int chk_paramchar(char*)
{
    return 0;
}
