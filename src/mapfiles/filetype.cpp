#include "mapfiles/filetype.h"

#include "mapfiles/binfile.h"
#include "run/report.h"

int chk_fileformat(std::FILE* data, int type, int& read_error)
{
    unsigned char sig[4];
    if (read_here(data, sig, sizeof sig, read_error) != sizeof sig) {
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
