#include "mapfiles/filetype.h"

#include "run/report.h"

int chk_fileformat(std::FILE* data, int type)
{
    const signature_check check = read_signature(data, type);
    if (!check.read)
        report("Error: couldn't read fileformat header\n");
    return check.type;
}
