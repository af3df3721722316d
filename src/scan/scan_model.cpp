/*
 * Holds the value types that identify a texture and the text helpers that show maps and names. A
 * catalog turns a name into a number first and then files name, size, state and picture together
 * as a kind, so images can refer to a kind by one number.
 */
#include "scan/scan_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/hash.h"
#include "mapfiles/formats.h"

TextureName::TextureName(const char* bytes, std::size_t len)
{
    // Bytes beyond field_size are dropped, so longer names that agree up to there become equal.
    size = static_cast<unsigned char>(std::min<std::size_t>(len, field_size));
    std::memcpy(text, bytes, size);
}

bool TextureName::operator==(const TextureName& other) const
{
    // Sizes are compared first, so memcmp reads only bytes both names have set.
    return size == other.size && std::memcmp(text, other.text, size) == 0;
}

bool TextureKind::operator==(const TextureKind& other) const
{
    return name == other.name && width == other.width && height == other.height && state == other.state &&
           picture == other.picture;
}

uint64_t TextureNameHash::operator()(const TextureName& name) const
{
    return fnv_bytes(fnv_offset_basis, name.text, name.size);
}

uint64_t TextureKindHash::operator()(const TextureKind& kind) const
{
    // Copying the fields into an array keeps padding bytes of the struct out of the hash; equal
    // kinds must hash alike.
    const uint32_t fields[] = {kind.name, kind.width, kind.height, static_cast<uint32_t>(kind.state)};
    return fnv_bytes(fnv_bytes(fnv_offset_basis, fields, sizeof fields), &kind.picture, sizeof kind.picture);
}

uint32_t TextureCatalog::add(const std::string& name, uint32_t width, uint32_t height, PictureState state,
                             uint64_t picture)
{
    return add_kind({add_name(TextureName(name)), width, height, state, picture});
}

uint32_t TextureCatalog::renamed(uint32_t kind, const std::string& name)
{
    // Works on a copy, so whoever still holds the old kind's number sees no change.
    TextureKind copy = kinds_[kind];
    copy.name = add_name(TextureName(name));
    return add_kind(copy);
}

bool is_sky_name(const std::string& name)
{
    return name.compare(0, 3, "sky") == 0;
}

std::string image_label(const ScanImage& image)
{
    if (image.member.empty())
        return printable(image.file);
    return printable(image.file) + "(" + printable(image.member) + ")";
}

std::string map_column(const std::string& file, const std::string& member)
{
    return member.empty() ? std::string(get_filename(file.c_str())) : member;
}

std::string printable(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative and count as below 32
        // without this cast.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string size_text(uint32_t width, uint32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}
