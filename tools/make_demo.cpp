// Writes a small sample for trying the program: an archive with two maps, a
// loose map and a commented configuration written by hand (byhand.ini: a
// glfix.ini would stand in the way of the "mipscan -w glfix.ini" that mipscan
// suggests in the sample), plus untouched copies of the map files under
// originals/ to compare with after an undo.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "mapbuilder.h"

namespace fs = std::filesystem;

namespace {

const char* const sample_config =
    "; Sample configuration for Mipshift.\n"
    ";\n"
    "; A path line in brackets names a .pak archive or a single .bsp file,\n"
    "; relative to the start directory (-d, else the current folder).\n"
    "; The lines below it hold three columns: the map (an archive member name,\n"
    "; or the .bsp file's own name), the texture's name now, and its new name.\n"
    "; A new name may not be longer than the old one (15 characters at most).\n"
    "; With -u the same file renames everything back.\n"
    "\n"
    "[pak0.pak]\n"
    "; e1m1 and e1m2 both use \"wall1\" and \"metal1_2\", with other pictures.\n"
    "maps/e1m2.bsp  wall1     wallb\n"
    "maps/e1m2.bsp  metal1_2  met12\n"
    "\n"
    "[maps/custom.bsp]\n"
    "custom.bsp     wall1     wallc   ; a third wall1\n"
    "custom.bsp     sky1      sky9\n";

bool write_file(const fs::path& file, const bytes& content)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];

    // The animation "+0lava"/"+1lava" clashes too; byhand.ini leaves it to
    // mipscan, which finds it and writes a configuration for it. "sky4" has
    // two sizes, but the engine never caches a sky by name: no clash.
    const BspImage e1m1 =
        make_bsp({{"wall1", 64, 64}, {"metal1_2", 32, 32}, {"sky4", 64, 32}, {"+0lava", 64, 64}, {"+1lava", 64, 64}});
    const BspImage e1m2 = make_bsp({{"wall1", 32, 32}, {"metal1_2", 16, 64}, {"", 0, 0, true}, {"floor1"}});
    const BspImage custom = make_bsp(
        {{"sky1", 64, 32}, {"wall1", 16, 16}, {"door3"}, {"sky4", 128, 64}, {"+0lava", 32, 32}, {"+1lava", 32, 32}});
    const PakArchive pak =
        make_pak({{"maps/e1m1.bsp", e1m1.data}, {"progs/player.mdl", bytes(300, 0x11)}, {"maps/e1m2.bsp", e1m2.data}});

    bool ok = true;
    for (const fs::path& base : {root, root / "originals"}) {
        ok = ok && write_file(base / "pak0.pak", pak.data);
        ok = ok && write_file(base / "maps" / "custom.bsp", custom.data);
    }
    std::ofstream(root / "byhand.ini", std::ios::binary) << sample_config;
    if (!ok) {
        std::fprintf(stderr, "could not write the sample to %s\n", argv[1]);
        return 1;
    }
    std::printf("Sample written to %s: pak0.pak (maps/e1m1.bsp, maps/e1m2.bsp), maps/custom.bsp, byhand.ini\n",
                argv[1]);
    return 0;
}
