#include "mapfiles/filetype.h"

#include "mapfiles/binfile.h"
#include "run/report.h"

int chk_fileformat(std::FILE* data, int type, int& read_error)
{
    unsigned char sig[4];
    const Transfer read = read_at_position(data, 0, sig, sizeof sig);
    read_error = read.error;
    if (read.done != sizeof sig) {
        if (read_error == 0)
            report("Error: couldn't read fileformat header\n");
        return type_unusable;
    }
    return signature_type(sig, type);
}

int chk_fileformat(std::FILE* data, int type)
{
    int read_error = 0;
    const int found = chk_fileformat(data, type, read_error);
    if (read_error != 0)
        report("Error: couldn't read fileformat header\n");
    return found;
}
