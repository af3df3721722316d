#pragma once

// The whole scanner run: options, the files to read, the listing, the clash
// report and the configuration. Returns the exit status: 0 no clash,
// 1 clashes found, 2 an error was reported.
int mipscan_main(int argc, char** argv);
