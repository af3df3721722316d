#pragma once

// Prints the scanner's manual page to standard output.
void show_scan_help();
