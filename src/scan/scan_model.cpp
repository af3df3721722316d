#include "scan/scan_model.h"

#include <cstdio>

std::string image_label(const ScanImage& image)
{
    if (image.member.empty())
        return printable(image.file);
    return printable(image.file) + "(" + printable(image.member) + ")";
}

std::string map_column(const std::string& file, const std::string& member)
{
    if (!member.empty())
        return member;
    const std::size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

std::string printable(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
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
