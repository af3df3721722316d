#include "mapfiles/filetype.h"

#include "mapfiles/binfile.h"
#include "run/report.h"

int chk_fileformat(std::FILE* data, int type)
{
    unsigned char sig[4];
    // A read that failed has transferred less than the signature, as has one
    // that met the end of the file.
    const Transfer read = read_at_position(data, 0, sig, sizeof sig);
    if (read.done != sizeof sig) {
        report("Error: couldn't read fileformat header\n");
        return type_unusable;
    }
    return signature_type(sig, type);
}
