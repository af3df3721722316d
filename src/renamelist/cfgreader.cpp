#include "renamelist/cfgreader.h"

char* read_cfgline(char*, int, std::FILE*, int&)
{
    return nullptr;
}

int chk_pathline(char*, int)
{
    return 0;
}

pathentry* read_cfgfile()
{
    return nullptr;
}
