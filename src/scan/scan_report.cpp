#include "scan/scan_report.h"

#include <string>

#include "scan/scan_console.h"

namespace {

std::string size_text(uint32_t width, uint32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

void list_images(const std::vector<ScanImage>& images)
{
    for (const ScanImage& image : images) {
        scan_say("%s: %zu textures\n", image_label(image).c_str(), image.textures.size());
        for (const ScanTexture& tex : image.textures)
            scan_say("  %-16s %s\n", printable(tex.name).c_str(), size_text(tex.width, tex.height).c_str());
        scan_say("\n");
    }
}

void report_clashes(const std::vector<ScanImage>& images, const std::vector<Clash>& clashes)
{
    for (const Clash& clash : clashes) {
        scan_say("Clash: \"%s\" has %zu sizes\n", printable(clash.name).c_str(), clash.sizes.size());
        for (const SizeGroup& group : clash.sizes) {
            for (std::size_t i : group.images)
                scan_say("  %-11s %s\n", size_text(group.width, group.height).c_str(),
                         image_label(images[i]).c_str());
        }
        scan_say("\n");
    }
}

void report_totals(int files, const std::vector<ScanImage>& images, const std::vector<Clash>& clashes)
{
    std::size_t textures = 0;
    for (const ScanImage& image : images)
        textures += image.textures.size();
    scan_say("Scanned %i files: %zu maps, %zu textures\n", files, images.size(), textures);
    if (clashes.empty())
        scan_say("No clashing texture names\n");
    else
        scan_say("Clashing texture names: %zu\n", clashes.size());
}
