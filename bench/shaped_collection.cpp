/*
 * Generates reproducible maps with random but seeded textures and writes them either as mod
 * folders with packed and loose maps or as one archive. make_pool fixes the names and usual sizes,
 * map_uses picks the textures of a map from its index alone, Pictures supplies their pixels, and
 * make_map joins these with filler into the bytes of a file. Every random stream has its own seed,
 * so a map does not depend on which maps were made before it. Within a stream the order of draws
 * matters: one draw more or less changes all that follows.
 */
#include "shaped_collection.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

constexpr int maps_per_mod = 25;
constexpr int packed_per_mod = 7;  // 28% of every mod's maps
constexpr int fewest_textures = 30;
constexpr int most_textures = 80;
constexpr int bsp_lumps = 15;
constexpr int bsp_header_size = 4 + 8 * bsp_lumps;
constexpr int texture_lump = 2;
constexpr int miptex_size = 40;
constexpr int other_lumps_average = 250 * 1024;
// Each stream starts from this value, alone or mixed with an index or key, so another seed gives
// another collection.
constexpr uint64_t collection_seed = 0x6d61707320736565ULL;
// In a few percent of its uses a name holds another picture (2%) or another
// size (1.5%): what two mods that drew their own "wall1" bring along.
constexpr double other_picture_share = 0.02;
constexpr double other_size_share = 0.015;

// splitmix64: small, fast and the same everywhere.
struct Random {
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // The top 53 bits fit a double exactly, so the result can be 0 but never reaches 1; the table
    // lookups built on it need that.
    double unit() { return double(next() >> 11) / double(1ULL << 53); }
    // Gives 0 to n - 1, so n must be above 0. The slight bias of the remainder does not matter for
    // such small n.
    int below(int n) { return int(next() % uint64_t(n)); }
};

struct Size {
    uint32_t width;
    uint32_t height;
};

struct PoolName {
    std::string name;
    Size size;
};

// Names that real maps share most: the compiler's markers, skies, liquids,
// an animated button and a fence, then the usual families of wall textures.
const char* const common_names[] = {"trigger",  "clip",     "skip",    "hint",    "sky1",      "sky4",
                                    "*water0",  "*water1",  "*lava1",  "*slime0", "*teleport", "+0button",
                                    "+1button", "+abutton", "{fence1", "black",   "light1_1",  "floor01_5"};
const char* const families[] = {"wall", "metal", "floor", "door", "tech", "wood", "rock",   "brick", "city", "wiz",
                                "med",  "grnd",  "light", "plat", "trim", "slip", "window", "rune",  "cop",  "stone"};
const Size rare_sizes[] = {{32, 32}, {16, 16}, {128, 64}, {64, 128}, {256, 128}, {256, 256}};

// Gives 64x64 in 58% of cases, 128x128 in 28%, and one of the six rare sizes in the remaining 14%.
// A rare size takes a second draw.
Size pool_size(Random& random)
{
    const double draw = random.unit();
    if (draw < 0.58)
        return {64, 64};
    if (draw < 0.86)
        return {128, 128};
    return rare_sizes[random.below(int(sizeof rare_sizes / sizeof rare_sizes[0]))];
}

std::vector<PoolName> make_pool()
{
    Random random{collection_seed};
    std::vector<PoolName> pool;
    for (const char* name : common_names)
        pool.push_back({name, pool_size(random)});
    // The family changes fastest, then the first number, then the second: i = 237 gives "rune2_2".
    // The common names come first because map_uses favours low positions.
    for (int i = 0; int(pool.size()) < shaped_pool_size; ++i) {
        const std::string name =
            std::string(families[i % 20]) + std::to_string(i / 20 % 10 + 1) + "_" + std::to_string(i / 200 + 1);
        // A generated name can already be among the common ones: i = 12 gives "light1_1", which is
        // passed over. The loop runs until the pool is full, so a skip costs no entry.
        const bool known = std::any_of(pool.begin(), pool.end(), [&](const PoolName& n) { return n.name == name; });
        if (!known)
            pool.push_back({name, pool_size(random)});
    }
    return pool;
}

// A texture as one map uses it: a pool name and which of its variants.
struct Use {
    int name = 0;
    int variant = 0;  // 0: the usual picture; 1, 2: another picture; 3: another size
};

// Variant 3 must differ from the usual size whatever that is: 64x64 becomes 128x128, and
// everything else becomes 64x64.
Size use_size(const PoolName& name, int variant)
{
    if (variant != 3)
        return name.size;
    return name.size.width == 64 && name.size.height == 64 ? Size{128, 128} : Size{64, 64};
}

// The pictures of every name and variant, made once per run.
class Pictures {
public:
    // The pool is held by reference and has to outlive this object.
    explicit Pictures(const std::vector<PoolName>& pool, int shrink) : pool_(pool), shrink_(shrink) {}

    [[nodiscard]] Size size_of(const Use& use) const
    {
        const Size size = use_size(pool_[std::size_t(use.name)], use.variant);
        // Shrinking divides each side, so 2 leaves a quarter of the pixels; the smallest size,
        // 16x16, becomes 8x8, whose fourth level is a single pixel.
        return {size.width / uint32_t(shrink_), size.height / uint32_t(shrink_)};
    }

    // Level 0 of the picture, width x height indexes.
    const bytes& picture(const Use& use)
    {
        const std::pair<int, int> key(use.name, use.variant);
        auto found = made_.find(key);
        if (found != made_.end())
            return found->second;
        const Size size = size_of(use);
        // The seed comes from name and variant, not from a shared stream, so the pixels are the
        // same whichever map asks first. Variants 1 and 2 thereby get pictures of their own at the
        // usual size.
        Random random{collection_seed ^ (uint64_t(use.name) << 8 | uint64_t(use.variant))};
        bytes pixels(std::size_t(size.width) * size.height);
        for (std::size_t at = 0; at < pixels.size(); at += 8) {
            const uint64_t word = random.next();
            std::memcpy(&pixels[at], &word, std::min<std::size_t>(8, pixels.size() - at));
        }
        // References into a std::map stay valid when more entries are added, so callers may keep
        // the returned picture while others are made.
        return made_.emplace(key, std::move(pixels)).first->second;
    }

private:
    const std::vector<PoolName>& pool_;
    int shrink_;
    std::map<std::pair<int, int>, bytes> made_;
};

// The textures of map `index`: popular names far more often than the rest.
std::vector<Use> map_uses(int index)
{
    // Depends on the index alone, so calling it again for the same map gives the same list;
    // count_map relies on this.
    Random random{collection_seed + uint64_t(index) * 0x2545F4914F6CDD1DULL};
    const int count = fewest_textures + random.below(most_textures - fewest_textures + 1);
    std::vector<bool> taken(shaped_pool_size, false);
    std::vector<Use> uses;
    // Names already taken are drawn again, so the count, 30 to 80, must stay below the pool size
    // or the loop would not end.
    while (int(uses.size()) < count) {
        const double draw = random.unit();
        // Squaring pulls the draw towards 0: 0.5 lands on position 150 of 600, so half of all
        // draws fall in the first quarter of the pool.
        const int name = int(draw * draw * shaped_pool_size);
        if (taken[std::size_t(name)])
            continue;
        taken[std::size_t(name)] = true;
        const double variant_draw = random.unit();
        // The shares lie end to end on one draw: below 0.02 is another picture, from there to
        // 0.035 another size, and the rest is the usual picture.
        int variant = 0;
        if (variant_draw < other_picture_share)
            variant = 1 + random.below(2);
        else if (variant_draw < other_picture_share + other_size_share)
            variant = 3;
        uses.push_back({name, variant});
    }
    return uses;
}

// Writes the low byte first whatever the machine's own byte order; the four bytes at `at` must
// already exist.
void put32(bytes& data, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[at + std::size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// Filler for the lumps other than the textures: the same bytes for every map.
const bytes& filler()
{
    // Built on the first call and kept. Its 512,000 bytes exceed the largest share a map takes,
    // 383,999, which leaves room for a varying start.
    static const bytes data = [] {
        Random random{collection_seed ^ 0xF111ULL};
        bytes block(2 * other_lumps_average);
        for (unsigned char& byte : block)
            byte = static_cast<unsigned char>(random.next());
        return block;
    }();
    return data;
}

// A version-29 map: the entities and planes before the texture lump, the
// other lumps after it (`other_bytes` in all), as compilers lay them out.
bytes make_map(int index, Pictures& pictures, const std::vector<PoolName>& pool, int64_t other_bytes)
{
    const std::vector<Use> uses = map_uses(index);
    // The lump opens with the count and one offset per texture; the textures are appended behind
    // them, and each offset is filled in once its place is known.
    bytes lump(4 + 4 * uses.size());
    put32(lump, 0, uint32_t(uses.size()));
    for (std::size_t i = 0; i < uses.size(); ++i) {
        const Size size = pictures.size_of(uses[i]);
        const std::size_t at = lump.size();
        put32(lump, 4 + 4 * i, uint32_t(at));
        const std::size_t level0 = std::size_t(size.width) * size.height;
        // Growing the lump adds zeros, which end the name. A 64x64 texture takes 40 + 4096 + 1024
        // + 256 + 64 = 5480 bytes.
        lump.resize(at + miptex_size + level0 + level0 / 4 + level0 / 16 + level0 / 64);
        const std::string& name = pool[std::size_t(uses[i].name)].name;
        // Pool names are far shorter than the 16 bytes of the field; a longer one would run into
        // the width.
        std::memcpy(&lump[at], name.data(), name.size());
        put32(lump, at + 16, size.width);
        put32(lump, at + 20, size.height);
        uint32_t mip = miptex_size;
        for (int level = 0; level < 4; ++level) {
            put32(lump, at + 24 + 4 * std::size_t(level), mip);
            // Each level has a quarter of the pixels of the one before, so for 64x64 the offsets
            // are 40, 4136, 5160 and 5416.
            mip += uint32_t(level0 >> (2 * level));
        }
        const bytes& picture = pictures.picture(uses[i]);
        std::memcpy(&lump[at + miptex_size], picture.data(), level0);
        // The smaller levels: every fourth pixel of the level above will do.
        for (std::size_t p = level0; p < lump.size() - at - miptex_size; ++p)
            lump[at + miptex_size + p] = picture[(4 * p) % level0];
    }
    const bytes& fill = filler();
    const std::size_t other = std::size_t(other_bytes);
    // An eighth of the filler goes before the textures and the rest after, so a reader has to seek
    // to reach the texture lump.
    const std::size_t before = other / 8;
    bytes map(std::size_t(bsp_header_size) + before + lump.size() + (other - before));
    put32(map, 0, 29);
    std::size_t at = bsp_header_size;
    // Writes the lump's entry and bytes, then moves the position on, so the order of the calls is
    // the order in the file.
    const auto place = [&](int lump_index, std::size_t len, const unsigned char* data) {
        put32(map, 4 + 8 * std::size_t(lump_index), uint32_t(at));
        put32(map, 8 + 8 * std::size_t(lump_index), uint32_t(len));
        std::memcpy(&map[at], data, len);
        at += len;
    };
    // Each map starts 4096 bytes further into the filler, wrapped so that start plus length stays
    // inside it. This needs `other` to be smaller than the filler.
    const std::size_t offset = std::size_t(index) * 4096 % (fill.size() - other);
    place(0, before / 2, fill.data() + offset);
    place(1, before - before / 2, fill.data() + offset + before / 2);
    place(texture_lump, lump.size(), lump.data());
    const std::size_t after = other - before;
    for (int l = 3; l < bsp_lumps; ++l) {
        // Twelve lumps share the rest evenly and the last also takes what the division leaves:
        // 1000 bytes give eleven lumps of 83 and one of 87.
        const std::size_t share = l == bsp_lumps - 1 ? after - (after / 12) * 11 : after / 12;
        place(l, share, fill.data() + offset + before + (after / 12) * std::size_t(l - 3));
    }
    return map;
}

int64_t other_lump_bytes(int index)
{
    Random random{collection_seed ^ uint64_t(index)};
    // Ranges from 128,000 to 383,999 bytes, which averages about 256,000.
    return other_lumps_average / 2 + random.below(other_lumps_average);
}

std::string map_name(int index)
{
    char text[16];
    std::snprintf(text, sizeof text, "m%05d.bsp", index);
    return text;
}

bool make_folder(const std::string& path, std::string& error)
{
    // A folder that exists already is fine, so a collection can be written over an earlier one.
    // Only the last part of the path is made; parents must come first.
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
        return true;
    error = "cannot make " + path + ": " + std::strerror(errno);
    return false;
}

bool write_file(const std::string& path, const bytes& data, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool ok = file && std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // The file is closed even after a short write. A failing close counts as an error too, because
    // buffered bytes may reach the disk only then.
    if ((file && std::fclose(file) != 0) || !ok) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// A PAK archive written as its members are made: a header, the members, the
// directory at the end, then the header again with the directory's place.
class PakWriter {
public:
    explicit PakWriter(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb"))
    {
        // The remaining eight bytes are zero and hold the place of the directory's offset and
        // length, which are not known until the end.
        const unsigned char header[12] = {'P', 'A', 'C', 'K'};
        ok_ = file_ && std::fwrite(header, 1, sizeof header, file_) == sizeof header;
        written_ = sizeof header;
    }
    PakWriter(const PakWriter&) = delete;
    PakWriter& operator=(const PakWriter&) = delete;
    PakWriter(PakWriter&&) = delete;
    PakWriter& operator=(PakWriter&&) = delete;
    ~PakWriter()
    {
        if (file_)
            std::fclose(file_);
    }

    void add(const std::string& name, const bytes& data)
    {
        bytes entry(64, 0);
        // At most 55 bytes are copied, so the 56-byte name field keeps a terminating zero.
        std::memcpy(entry.data(), name.data(), std::min<std::size_t>(name.size(), 55));
        put32(entry, 56, uint32_t(written_));
        put32(entry, 60, uint32_t(data.size()));
        directory_.insert(directory_.end(), entry.begin(), entry.end());
        // Once ok_ is false nothing more is written, which also keeps a file that did not open
        // away from fwrite. The length check keeps offsets within a signed 32-bit value.
        ok_ = ok_ && written_ + int64_t(data.size()) < INT32_MAX &&
              std::fwrite(data.data(), 1, data.size(), file_) == data.size();
        // Counted even when the write was skipped, so that finish can tell an archive that grew
        // too long from a plain write error.
        written_ += int64_t(data.size());
    }

    // Ends the archive: call it once, after the last add.
    bool finish(int64_t& length, std::string& error)
    {
        bytes header = {'P', 'A', 'C', 'K', 0, 0, 0, 0, 0, 0, 0, 0};
        put32(header, 4, uint32_t(written_));
        put32(header, 8, uint32_t(directory_.size()));
        // The directory must go out before the seek, as it belongs right behind the last member,
        // at the offset the header gives.
        ok_ = ok_ && std::fwrite(directory_.data(), 1, directory_.size(), file_) == directory_.size() &&
              std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), file_) == 12;
        const bool closed = std::fclose(file_) == 0;
        // Keeps the destructor from closing the file a second time.
        file_ = nullptr;
        length = written_ + int64_t(directory_.size());
        if (ok_ && closed)
            return true;
        error = "cannot write " + path_ + (written_ >= INT32_MAX ? ": too long for an archive" : "");
        return false;
    }

private:
    std::string path_;
    std::FILE* file_;
    bool ok_ = false;
    int64_t written_ = 0;
    bytes directory_;
};

void count_map(ShapedFigures& figures, int index, const bytes& map)
{
    figures.maps += 1;
    // Draws the map's list again just for its length, which spares make_map from having to return
    // it.
    figures.textures += int64_t(map_uses(index).size());
    figures.bytes += int64_t(map.size());
}

}  // namespace

bool write_shaped_collection(const std::string& folder, int maps, ShapedFigures& figures, std::string& error)
{
    const std::vector<PoolName> pool = make_pool();
    Pictures pictures(pool, 1);
    figures = ShapedFigures();
    if (!make_folder(folder, error))
        return false;
    for (int first = 0; first < maps; first += maps_per_mod) {
        char mod[16];
        std::snprintf(mod, sizeof mod, "mod%03d", first / maps_per_mod);
        const std::string root = folder + "/" + mod;
        if (!make_folder(root, error) || !make_folder(root + "/maps", error))
            return false;
        const int last = std::min(maps, first + maps_per_mod);
        // The first seven maps of a mod are packed and the others stay loose. With 30 maps, the
        // second mod has only maps 25 to 29, and all of them go into its archive.
        const int packed_end = std::min(last, first + packed_per_mod);
        if (packed_end > first) {
            PakWriter pak(root + "/pak0.pak");
            for (int index = first; index < packed_end; ++index) {
                const bytes map = make_map(index, pictures, pool, other_lump_bytes(index));
                pak.add("maps/" + map_name(index), map);
                count_map(figures, index, map);
            }
            int64_t length = 0;
            if (!pak.finish(length, error))
                return false;
        }
        // Map numbers run on across the mods, so no two maps of a collection share a name.
        for (int index = packed_end; index < last; ++index) {
            const bytes map = make_map(index, pictures, pool, other_lump_bytes(index));
            if (!write_file(root + "/maps/" + map_name(index), map, error))
                return false;
            count_map(figures, index, map);
        }
    }
    return true;
}

bool write_shaped_archive(const std::string& folder, int maps, ShapedFigures& figures, std::string& error)
{
    // An archive's offsets end at 2 GiB: here the pictures are a quarter of
    // their usual size (half each side) and the other lumps are left out,
    // the names, their counts and their clashes stay as they are.
    const std::vector<PoolName> pool = make_pool();
    // Halving each side brings a 64x64 texture from 5480 bytes down to 1400.
    Pictures pictures(pool, 2);
    figures = ShapedFigures();
    if (!make_folder(folder, error))
        return false;
    PakWriter pak(folder + "/" + shaped_archive_name);
    for (int index = 0; index < maps; ++index) {
        const bytes map = make_map(index, pictures, pool, 0);
        pak.add("maps/" + map_name(index), map);
        count_map(figures, index, map);
    }
    int64_t length = 0;
    return pak.finish(length, error);
}
