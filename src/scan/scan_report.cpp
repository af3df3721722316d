#include "scan/scan_report.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "scan/scan_console.h"

namespace {

// One row of a clash report: a size or a picture, and a map.
void say_row(const std::string& what, const ScanImage& image)
{
    scan_say("  %-11s %s\n", what.c_str(), image_label(image).c_str());
}

void report_size_clash(const std::vector<ScanImage>& images, const Clash& clash)
{
    scan_say("Clash: \"%s\" has %zu sizes\n", printable(clash.name).c_str(), clash.sizes.size());
    for (const SizeGroup& group : clash.sizes) {
        for (std::size_t i : group.images)
            say_row(size_text(group.width, group.height), images[i]);
    }
    scan_say("\n");
}

void report_picture_clash(const std::vector<ScanImage>& images, const Clash& clash, const SizeGroup& size)
{
    scan_say("Picture clash: \"%s\" has %zu pictures at %s\n", printable(clash.name).c_str(), size.pictures.size(),
             size_text(size.width, size.height).c_str());
    for (std::size_t p = 0; p < size.pictures.size(); ++p) {
        for (std::size_t i : size.pictures[p].images)
            say_row("picture " + std::to_string(p + 1), images[i]);
    }
    scan_say("\n");
}

}  // namespace

void list_images(const ScanData& scan, std::size_t first, std::size_t last)
{
    for (std::size_t i = first; i < last; ++i) {
        const ScanImage& image = scan.images[i];
        std::string text = image_label(image) + ": " + std::to_string(image.textures.size()) + " textures\n";
        for (uint32_t k : image.textures) {
            const TextureKind& kind = scan.catalog.kind(k);
            char row[128];
            std::snprintf(row, sizeof row, "  %-16s %s\n", printable(scan.catalog.name(kind.name).str()).c_str(),
                          size_text(kind.width, kind.height).c_str());
            text += row;
        }
        scan_say("%s\n", text.c_str());
    }
}

void report_clashes(const std::vector<ScanImage>& images, const std::vector<Clash>& clashes)
{
    for (const Clash& clash : clashes) {
        if (clash.by_size())
            report_size_clash(images, clash);
        for (const SizeGroup& size : clash.sizes) {
            if (!size.pictures.empty())
                report_picture_clash(images, clash, size);
        }
    }
}

void report_totals(int files, const std::vector<ScanImage>& images, const std::vector<Clash>& clashes)
{
    std::size_t textures = 0;
    for (const ScanImage& image : images)
        textures += image.textures.size();
    scan_say("Scanned %i files: %zu maps, %zu textures\n", files, images.size(), textures);
    const auto by_size = std::count_if(clashes.begin(), clashes.end(), [](const Clash& c) { return c.by_size(); });
    const auto by_picture =
        std::count_if(clashes.begin(), clashes.end(), [](const Clash& c) { return c.by_picture(); });
    if (clashes.empty())
        scan_say("No clashing texture names\n");
    if (by_size > 0)
        scan_say("Clashing texture names: %zu\n", static_cast<std::size_t>(by_size));
    if (by_picture > 0)
        scan_say("Texture names with clashing pictures: %zu\n", static_cast<std::size_t>(by_picture));
}
