/*
 * Hands the command line to mipscan_main and returns its result as the exit status.
 */
#include "scan/scan_driver.h"

int main(int argc, char** argv)
{
    return mipscan_main(argc, argv);
}
