#include "mapfiles/renamer_rules.h"

#include "base/file_io.h"

const char* map_error_text(texdir_result result)
{
    switch (result) {
    case texdir_bsp_header:
        return "couldn't read bsp header";
    case texdir_bsp_version:
        return "unknown BSP version";
    case texdir_texture_count:
        return "couldn't read number of textures";
    case texdir_offsets_memory:
        return "couldn't allocate memory for texture offsets";
    case texdir_texture_offsets:
        return "couldn't read texture offsets";
    case texdir_headers_memory:
        return "couldn't allocate memory for texture headers";
    case texdir_ok:
    case texdir_texture_headers:
        break;
    }
    return "couldn't read texture headers";
}

SignatureRead read_signature(std::FILE* data, int type)
{
    SignatureRead read;
    unsigned char signature[4];
    // A read that met the end of the file has transferred less than the
    // signature, as has one that failed.
    const Transfer done = read_at_position(data, 0, signature, sizeof signature);
    if (done.done != sizeof signature) {
        read.error = done.error;
        read.result = done.error != 0 ? signature_check::read_failed : signature_check::short_file;
        return read;
    }
    read.result = signature_type(signature, type) == type ? signature_check::matches : signature_check::differs;
    return read;
}

texdir_result headers_verdict(const TextureTable& table, int32_t bspofs, const dheader_t& header,
                              const std::vector<KeptRange>& kept)
{
    return headers_stand_apart(table, bspofs, header, kept) ? texdir_ok : texdir_texture_headers;
}

texdir_result headers_verdict(const int32_t* sorted, std::size_t n, int64_t count, int32_t bspofs,
                              const dheader_t& header, const std::vector<KeptRange>& kept)
{
    return sorted_headers_stand_apart(sorted, n, count, bspofs, header, kept) ? texdir_ok : texdir_texture_headers;
}
