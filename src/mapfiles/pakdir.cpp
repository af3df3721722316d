#include "mapfiles/pakdir.h"

#include <new>

#include "mapfiles/binfile.h"
#include "mapfiles/le.h"

pakdir_result read_pack_header(std::FILE* data, packheader_t& header, int* error)
{
    unsigned char raw[packheader_t::size];
    if (!read_at(data, 0, raw, sizeof raw, error))
        return pakdir_header;
    header = decode_packheader(raw);
    return pakdir_ok;
}

pakdir_result read_pack_directory(std::FILE* data, const packheader_t& header,
                                  std::unique_ptr<unsigned char[]>& directory, int* error)
{
    directory.reset();
    // A negative length can never be reserved.
    if (header.dirlen < 0)
        return pakdir_memory;
    if (header.dirlen == 0)
        return pakdir_ok;
    // A directory that would run past the end of the file cannot be read; it
    // is refused before any memory is reserved, so a damaged length of up to
    // 2 GiB in a small file costs nothing.
    if (!fits(header.dirofs, header.dirlen, file_size(data, error)))
        return pakdir_directory;
    directory.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(header.dirlen)]);
    if (!directory)
        return pakdir_memory;
    if (!read_at(data, header.dirofs, directory.get(), static_cast<std::size_t>(header.dirlen), error)) {
        directory.reset();
        return pakdir_directory;
    }
    return pakdir_ok;
}

packfile_t pack_entry(const unsigned char* directory, int32_t i)
{
    return decode_packfile(directory + int64_t(i) * packfile_t::size);
}
