#pragma once

// The whole run: start-up state, banner, options, start directory, reading,
// processing, summary. Returns the process exit status (0, 1 or 2).
int mipshift_main(int argc, char** argv);
