#pragma once

// Prints the scanner's usage, one screen, to standard output; the manual
// page holds the rest.
void show_scan_help();
