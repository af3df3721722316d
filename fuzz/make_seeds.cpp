// Writes the seed corpus of the fuzz targets (checked in under fuzz/corpus/):
// small maps and archives made by the fixture builder, each followed by a
// recipe for its rename list, and configuration texts that name the fuzz
// folder's target files. Usage: make_seeds <corpus folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mapbuilder.h"

namespace fs = std::filesystem;

namespace {

void write_seed(const fs::path& dir, const std::string& name, const bytes& content)
{
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

// A file followed by its recipe and the recipe's length (see split_input).
bytes with_recipe(bytes file, const bytes& recipe)
{
    file.insert(file.end(), recipe.begin(), recipe.end());
    file.push_back(static_cast<unsigned char>(recipe.size()));
    return file;
}

// Recipes: the values are read from the end. These ask for a few lines whose
// names come from the file, in either case, and for some recipe-made names.
const std::vector<bytes> recipes = {
    {},
    {1, 1, 0, 1, 1, 2, 1, 3},
    {2, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 3},
    {'w', 'a', 'l', 'l', 1, 0, 5, 1, 4, 0, 1, 2, 1, 5, 1, 4},
    {3, 3, 7, 2, 1, 9, 0, 1, 1, 1, 1, 1, 0, 1, 2, 6},
};

// The first file with every recipe, the others with two, to keep the corpus small.
void write_seeds(const fs::path& dir, const std::vector<bytes>& files)
{
    int n = 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
        for (std::size_t r = (f == 0 ? 0 : 1); r < recipes.size(); r += (f == 0 ? 1 : 2))
            write_seed(dir, "seed" + std::to_string(n++), with_recipe(files[f], recipes[r]));
    }
}

std::vector<TextureDef> small(std::vector<TextureDef> textures)
{
    for (TextureDef& tex : textures) {
        tex.width = 4;
        tex.height = 4;
    }
    return textures;
}

void renamer_seeds(const fs::path& dir)
{
    const std::vector<bytes> maps = {
        make_bsp(small({{"wall1"}, {"metal1_2"}, {"sky4"}})).data,
        make_bsp(small({{"", 0, 0, true}, {"+0lava"}, {"+1lava"}, {"WALL1"}, {"wall1"}})).data,
        make_bsp(small({{"sixteen_chars_xx"}, {"tail", 4, 4, false, "junk"}, {"a"}})).data,
        make_bsp(small({})).data,
        make_bsp(small({{"wall1"}}), 30).data,
    };
    write_seeds(dir, maps);
}

void pakwalk_seeds(const fs::path& dir)
{
    const bytes e1m1 = make_bsp(small({{"wall1"}, {"metal1_2"}})).data;
    const bytes e1m2 = make_bsp(small({{"", 0, 0, true}, {"wall1"}, {"floor1"}})).data;
    const std::vector<bytes> paks = {
        make_pak({{"maps/e1m1.bsp", e1m1}, {"progs/x.mdl", bytes(8, 7)}, {"maps/e1m2.bsp", e1m2}}).data,
        make_pak({{"maps/e1m1.bsp", e1m1}, {"maps/e1m1.bsp", e1m2}}).data,
        make_pak({{"maps/bad.bsp", make_bsp(small({{"wall1"}}), 30).data}, {"maps/e1m2.bsp", e1m2}}).data,
        make_pak({}).data,
    };
    write_seeds(dir, paks);
}

void cfgreader_seeds(const fs::path& dir)
{
    const std::vector<std::string> configs = {
        "; textures to rename\n[pak0.pak]\nmaps/e1m1.bsp wall1 wallx\n[maps/custom.bsp]\n"
        "custom.bsp sky1 sky9   ; comment\ncustom.bsp metal1_2 met1\n",
        "[pak0.pak]\nMAPS/E1M1.BSP metal1_2 m12\nmaps/e1m2.bsp wall1 w1\nmaps/e1m2.bsp WALL2 w2\n"
        "[ pak0.pak ]\nmaps/e1m1.bsp +0lava +0mud\nmaps/e1m1.bsp +1lava +1mud\n",
        "[maps\\custom.bsp]\r\ncustom.bsp sky1 met12\r\n[e1m3.bsp]\r\ne1m3.bsp tail t\r\n"
        "e1m3.bsp Mixed q\r\n\x1aignored",
        "[pak0.pak]\nmaps/broken.bsp wall1 wallx\nmaps/e1m1.bsp wall1 wallx\n[e1m3.bsp]\ne1m3.bsp mixed m\n",
        "[notpak.pak]\nmaps/e1m1.bsp a b\n[tiny.bsp]\n[v30.bsp]\n[dir.pak]\n[readme.txt]\n[gone.pak]\n[]\n",
        "[pak0.pak]\nmaps/e1m1.bsp wall1 wallx extra\n",
        "[pak0.pak\nmaps/e1m1.bsp wall1\n",
        "maps/e1m1.bsp wall1 wallx\n",
        "[pak0.pak]\nmaps/e1m1.bsp sixteen_chars_xx x\n" + std::string(260, 'a') + "\n",
    };
    for (std::size_t i = 0; i < configs.size(); ++i)
        write_seed(dir, "seed" + std::to_string(i), bytes(configs[i].begin(), configs[i].end()));
}

// The scan plan's input is a recipe read by FuzzedDataProvider, which takes
// small choices from the end and texts from the start: any bytes make maps.
// Seeds of a few hundred bytes start the fuzzer with several files of
// several textures instead of empty ones.
void scanplan_seeds(const fs::path& dir)
{
    uint32_t state = 12345;
    for (int seed = 0; seed < 12; ++seed) {
        bytes recipe(200 + 25 * std::size_t(seed));
        for (unsigned char& b : recipe) {
            state = state * 1103515245u + 12345u;
            b = static_cast<unsigned char>(state >> 23);
        }
        write_seed(dir, "seed" + std::to_string(seed), recipe);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    renamer_seeds(root / "renamer");
    pakwalk_seeds(root / "pakwalk");
    cfgreader_seeds(root / "cfgreader");
    scanplan_seeds(root / "scanplan");
    return 0;
}
