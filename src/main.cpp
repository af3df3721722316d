/*
 * Passes the command line to mipshift_main, whose result becomes the exit status.
 */
#include "run/driver.h"

int main(int argc, char** argv)
{
    return mipshift_main(argc, argv);
}
