// The floor of `make bench`: the least work a run can do on the benchmark's
// archives. On the archive it makes one positioned read per record that must
// be read (the archive header, the directory, and per map its BSP header, the
// texture count, the offsets and each texture header) and one positioned
// write of the 16-byte name field per rename, and the flush to the device
// that every run which changed a file owes its user; no other call. Its scan
// does what a listing scan must, by the same rule: it reads every texture
// directory and, one read each, every full-size picture, which it hashes (the
// scan compares pictures), and writes a line per map and per texture. It
// understands only what make_bench writes and checks no more than it needs.
// Its collection scan is the floor of a scan of many maps: per map one read
// of the BSP header and one of the texture lump (past 32 MiB, in windows of
// 1 MiB), the 64-bit hash of each full-size picture that mipscan computes,
// and per texture the line of `mipscan -l` with the picture's hash after it.
// Not installed.
//
//   bench_floor rename [-t | -u] <configuration>   renames as the configuration says
//   bench_floor scan <archive>                     lists and hashes every .bsp member's textures
//   bench_floor collection <file or folder> ...    the same for loose maps and archives, in mipscan's order
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int packheader_size = 12;
constexpr int packfile_size = 64;
constexpr int member_name_size = 56;
constexpr int bsp_header_size = 124;
constexpr int texture_lump = 2;
constexpr int miptex_size = 40;
constexpr int name_size = 16;
constexpr int32_t bsp_version = 29;
constexpr int32_t absent = -1;

int32_t le32(const unsigned char* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A field read up to its NUL, never past `width` bytes.
std::string field(const unsigned char* p, std::size_t width)
{
    const void* nul = std::memchr(p, 0, width);
    return {reinterpret_cast<const char*>(p), nul ? std::size_t(static_cast<const unsigned char*>(nul) - p) : width};
}

// One call unless the system transfers less than asked.
bool read_at(int fd, void* buffer, std::size_t len, int64_t pos)
{
    auto* data = static_cast<unsigned char*>(buffer);
    while (len > 0) {
        const ssize_t done = pread(fd, data, len, off_t(pos));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        len -= std::size_t(done);
        pos += done;
    }
    return true;
}

bool write_at(int fd, const void* buffer, std::size_t len, int64_t pos)
{
    const auto* data = static_cast<const unsigned char*>(buffer);
    while (len > 0) {
        const ssize_t done = pwrite(fd, data, len, off_t(pos));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        len -= std::size_t(done);
        pos += done;
    }
    return true;
}

struct Member {
    std::string name;  // as stored
    int64_t pos = 0;
};

// The archive's header and directory: two reads.
bool read_directory(int fd, std::vector<Member>& members)
{
    unsigned char header[packheader_size];
    if (!read_at(fd, header, sizeof header, 0) || std::memcmp(header, "PACK", 4) != 0)
        return false;
    const int32_t dirofs = le32(header + 4);
    const int32_t dirlen = le32(header + 8);
    if (dirlen < 0)
        return false;
    std::vector<unsigned char> directory(static_cast<std::size_t>(dirlen));
    if (!read_at(fd, directory.data(), directory.size(), dirofs))
        return false;
    for (std::size_t at = 0; at + packfile_size <= directory.size(); at += packfile_size)
        members.push_back({field(&directory[at], member_name_size), le32(&directory[at + member_name_size])});
    return true;
}

struct Texture {
    unsigned char name[name_size];
    int64_t pos = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int64_t picture = 0;  // where its full-size picture starts, from the texture
};

// The map's texture headers: its BSP header, the count, the offsets, then
// each header, one read each.
bool read_textures(int fd, int64_t map_pos, std::vector<Texture>& textures)
{
    unsigned char header[bsp_header_size];
    if (!read_at(fd, header, sizeof header, map_pos) || le32(header) != bsp_version)
        return false;
    const int64_t lump = map_pos + le32(header + 4 + 8 * texture_lump);
    unsigned char raw_count[4];
    if (!read_at(fd, raw_count, sizeof raw_count, lump))
        return false;
    const int32_t count = le32(raw_count);
    if (count < 0)
        return false;
    std::vector<unsigned char> offsets(4 * std::size_t(count));
    if (!read_at(fd, offsets.data(), offsets.size(), lump + 4))
        return false;
    textures.clear();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t offset = le32(&offsets[4 * std::size_t(i)]);
        if (offset == absent)
            continue;
        unsigned char raw[miptex_size];
        Texture texture;
        texture.pos = lump + offset;
        if (!read_at(fd, raw, sizeof raw, texture.pos))
            return false;
        std::memcpy(texture.name, raw, name_size);
        texture.width = uint32_t(le32(raw + name_size));
        texture.height = uint32_t(le32(raw + name_size + 4));
        texture.picture = le32(raw + name_size + 8);
        textures.push_back(texture);
    }
    return true;
}

struct Rename {
    std::string from;
    std::string to;
    std::size_t width = 0;  // bytes cleared before the new name: the longer of the two columns
};

struct Plan {
    std::string archive;
    std::unordered_map<std::string, std::vector<Rename>> maps;  // by lower-case member name
};

bool read_whole(const char* path, std::string& text)
{
    const int fd = open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    text.resize(std::size_t(st.st_size));
    const bool ok = read_at(fd, text.data(), text.size(), 0);
    close(fd);
    return ok;
}

// The configurations of make_bench: one path line, then "map old new" lines.
bool read_plan(const char* path, bool undo, Plan& plan)
{
    std::string text;
    if (!read_whole(path, text))
        return false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            plan.archive = line.substr(1, line.find(']') - 1);
            continue;
        }
        char map[128];
        char first[32];
        char second[32];
        if (std::sscanf(line.c_str(), "%127s %31s %31s", map, first, second) != 3)
            return false;
        const std::size_t width = std::max(std::strlen(first), std::strlen(second));
        plan.maps[lower(map)].push_back(undo ? Rename{second, first, width} : Rename{first, second, width});
    }
    return !plan.archive.empty();
}

struct Counts {
    long found = 0;
    long changed = 0;
};

// Applies the map's renames in list order, as the program does: a rename
// whose old name is missing or whose new name is taken changes nothing.
bool rename_in_map(int fd, std::vector<Texture>& textures, const std::vector<Rename>& renames, bool test,
                   Counts& counts)
{
    std::unordered_map<std::string, std::size_t> by_name;
    for (std::size_t i = 0; i < textures.size(); ++i)
        by_name.emplace(lower(field(textures[i].name, name_size)), i);
    for (const Rename& rename : renames) {
        const auto slot = by_name.find(lower(rename.from));
        if (slot == by_name.end())
            continue;
        ++counts.found;
        if (by_name.count(lower(rename.to)) != 0)
            continue;
        Texture& texture = textures[slot->second];
        std::memset(texture.name, 0, rename.width + 1);
        std::memcpy(texture.name, rename.to.data(), rename.to.size());
        const std::size_t index = slot->second;
        by_name.erase(slot);
        by_name.emplace(lower(rename.to), index);
        if (!test && !write_at(fd, texture.name, name_size, texture.pos))
            return false;
        counts.changed += test ? 0 : 1;
    }
    return true;
}

int run_rename(const char* config, bool test, bool undo)
{
    Plan plan;
    if (!read_plan(config, undo, plan)) {
        std::fprintf(stderr, "bench_floor: cannot read %s\n", config);
        return 2;
    }
    const int fd = open(plan.archive.c_str(), test ? O_RDONLY : O_RDWR);
    std::vector<Member> members;
    if (fd < 0 || !read_directory(fd, members)) {
        std::fprintf(stderr, "bench_floor: cannot read the directory of %s\n", plan.archive.c_str());
        return 2;
    }
    Counts counts;
    std::vector<Texture> textures;
    for (const Member& member : members) {
        const auto listed = plan.maps.find(lower(member.name));
        if (listed == plan.maps.end())
            continue;
        if (!read_textures(fd, member.pos, textures) || !rename_in_map(fd, textures, listed->second, test, counts)) {
            std::fprintf(stderr, "bench_floor: %s: %s\n", member.name.c_str(), std::strerror(errno));
            close(fd);
            return 2;
        }
    }
    // A run that changed a file must see it on the device before it may say so.
    const bool synced = counts.changed == 0 || fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    std::printf("Textures found/changed: %ld / %ld\n", counts.found, counts.changed);
    return synced && closed ? 0 : 2;
}

bool is_map_name(const std::string& name)
{
    return name.size() >= 4 && lower(name.substr(name.size() - 4)) == ".bsp";
}

// A word at a time: the least hashing that tells pictures apart.
uint64_t picture_hash(const std::vector<unsigned char>& pixels)
{
    uint64_t hash = 0xcbf29ce484222325ULL;
    std::size_t at = 0;
    for (; at + 8 <= pixels.size(); at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, &pixels[at], 8);
        hash = (hash ^ word) * 0x100000001b3ULL;
    }
    for (; at < pixels.size(); ++at)
        hash = (hash ^ pixels[at]) * 0x100000001b3ULL;
    return hash;
}

// The listing's line of one texture: "  <name padded to 16> <w>x<h>".
void append_texture_line(std::string& out, const Texture& texture)
{
    const std::string name = field(texture.name, name_size);
    out += "  ";
    out += name;
    out.append(name.size() < 17 ? 17 - name.size() : 1, ' ');
    out += std::to_string(texture.width);
    out += 'x';
    out += std::to_string(texture.height);
    out += '\n';
}

int run_scan(const char* archive)
{
    const int fd = open(archive, O_RDONLY);
    std::vector<Member> members;
    if (fd < 0 || !read_directory(fd, members)) {
        std::fprintf(stderr, "bench_floor: cannot read the directory of %s\n", archive);
        return 2;
    }
    long maps = 0;
    long textures_read = 0;
    uint64_t hashes = 0;
    std::vector<Texture> textures;
    std::vector<unsigned char> pixels;
    std::string out;
    for (const Member& member : members) {
        if (!is_map_name(member.name))
            continue;
        bool read = read_textures(fd, member.pos, textures);
        out = std::string(archive) + "(" + member.name + "): " + std::to_string(textures.size()) + " textures\n";
        for (std::size_t t = 0; read && t < textures.size(); ++t) {
            pixels.resize(std::size_t(textures[t].width) * textures[t].height);
            read = read_at(fd, pixels.data(), pixels.size(), textures[t].pos + textures[t].picture);
            hashes += picture_hash(pixels);
            append_texture_line(out, textures[t]);
        }
        if (!read) {
            std::fprintf(stderr, "bench_floor: %s: cannot read its textures\n", member.name.c_str());
            close(fd);
            return 2;
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        ++maps;
        textures_read += long(textures.size());
    }
    close(fd);
    std::printf("Scanned %ld maps, %ld textures (pictures %016llx)\n", maps, textures_read,
                static_cast<unsigned long long>(hashes));
    return 0;
}

// mipscan's picture hash, fed in pieces: four lanes of eight-byte words,
// then the final mix (the xxHash64 construction).
class StreamHash {
public:
    void add(const unsigned char* data, std::size_t len)
    {
        total_ += len;
        if (pending_len_ > 0) {
            const std::size_t take = std::min(len, stripe - pending_len_);
            std::memcpy(pending_ + pending_len_, data, take);
            pending_len_ += take;
            data += take;
            len -= take;
            if (pending_len_ < stripe)
                return;
            take_stripe(pending_);
            pending_len_ = 0;
        }
        for (; len >= stripe; data += stripe, len -= stripe)
            take_stripe(data);
        std::memcpy(pending_, data, len);
        pending_len_ = len;
    }

    [[nodiscard]] uint64_t finish() const
    {
        uint64_t hash = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) + rotl(lanes_[3], 18);
        for (const uint64_t lane : lanes_)
            hash = (hash ^ round(0, lane)) * prime1 + prime4;
        hash += total_;
        std::size_t at = 0;
        for (; at + 8 <= pending_len_; at += 8)
            hash = rotl(hash ^ round(0, word(pending_ + at)), 27) * prime1 + prime4;
        for (; at < pending_len_; ++at)
            hash = rotl(hash ^ (pending_[at] * prime5), 11) * prime1;
        hash ^= hash >> 33;
        hash *= prime2;
        hash ^= hash >> 29;
        hash *= prime3;
        hash ^= hash >> 32;
        return hash;
    }

private:
    static constexpr uint64_t prime1 = 0x9E3779B185EBCA87ULL;
    static constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4FULL;
    static constexpr uint64_t prime3 = 0x165667B19E3779F9ULL;
    static constexpr uint64_t prime4 = 0x85EBCA77C2B2AE63ULL;
    static constexpr uint64_t prime5 = 0x27D4EB2F165667C5ULL;
    static constexpr std::size_t stripe = 32;

    static uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
    static uint64_t round(uint64_t lane, uint64_t value) { return rotl(lane + value * prime2, 31) * prime1; }
    // A little-endian word, in one load where the machine is little-endian.
    static uint64_t word(const unsigned char* p)
    {
        uint64_t value = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(&value, p, sizeof value);
#else
        for (int i = 7; i >= 0; --i)
            value = value << 8 | p[i];
#endif
        return value;
    }
    void take_stripe(const unsigned char* data)
    {
        for (int i = 0; i < 4; ++i)
            lanes_[i] = round(lanes_[i], word(data + 8 * i));
    }

    uint64_t lanes_[4] = {0x60EA27EEADC0B5D6ULL, 0xC2B2AE3D27D4EB4FULL, 0ULL, 0x61C8864E7A143579ULL};
    unsigned char pending_[stripe] = {};
    std::size_t pending_len_ = 0;
    uint64_t total_ = 0;
};

constexpr int64_t whole_lump_limit = int64_t(32) << 20;
constexpr int64_t lump_window = int64_t(1) << 20;

// The texture lump of one map: read whole in one call up to 32 MiB, past
// that a window of 1 MiB at a time, so that memory stays bounded.
class LumpReader {
public:
    LumpReader(int fd, int64_t pos, int64_t len) : fd_(fd), pos_(pos), len_(len)
    {
        whole_ = len <= whole_lump_limit;
        if (whole_) {
            buffer_.resize(std::size_t(len));
            ok_ = read_at(fd, buffer_.data(), buffer_.size(), pos);
            window_len_ = len;
        }
    }
    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] int64_t length() const { return len_; }

    // The bytes [at, at + n) of the lump, n at most a window; null when
    // they lie outside it or cannot be read.
    const unsigned char* get(int64_t at, int64_t n)
    {
        if (!ok_ || at < 0 || n < 0 || n > len_ - at || (!whole_ && n > lump_window))
            return nullptr;
        if (at < window_at_ || at + n > window_at_ + window_len_) {
            window_at_ = at;
            window_len_ = std::min(lump_window, len_ - at);
            buffer_.resize(std::size_t(window_len_));
            ok_ = read_at(fd_, buffer_.data(), buffer_.size(), pos_ + at);
            if (!ok_)
                return nullptr;
        }
        return buffer_.data() + (at - window_at_);
    }

    // Feeds the bytes [at, at + n) to `hash`, a window at a time.
    bool hash(int64_t at, int64_t n, StreamHash& hash)
    {
        while (n > 0) {
            const int64_t piece = whole_ ? n : std::min(n, lump_window);
            const unsigned char* data = get(at, piece);
            if (!data)
                return false;
            hash.add(data, std::size_t(piece));
            at += piece;
            n -= piece;
        }
        return true;
    }

private:
    int fd_;
    int64_t pos_;
    int64_t len_;
    bool whole_ = false;
    bool ok_ = true;
    std::vector<unsigned char> buffer_;
    int64_t window_at_ = 0;
    int64_t window_len_ = 0;
};

// The listing of one map at `map_pos`: two reads, then the lump's bytes.
bool list_map(int fd, int64_t map_pos, int64_t map_len, const std::string& label, std::string& out, long& textures)
{
    unsigned char header[bsp_header_size];
    if (map_len < bsp_header_size || !read_at(fd, header, sizeof header, map_pos) || le32(header) != bsp_version)
        return false;
    const int64_t lump_pos = le32(header + 4 + 8 * texture_lump);
    const int64_t lump_len = le32(header + 8 + 8 * texture_lump);
    if (lump_pos < 0 || lump_len < 4 || lump_len > map_len - lump_pos)
        return false;
    LumpReader lump(fd, map_pos + lump_pos, lump_len);
    const unsigned char* raw_count = lump.get(0, 4);
    const int32_t count = raw_count ? le32(raw_count) : -1;
    if (count < 0 || int64_t(count) > (lump_len - 4) / 4)
        return false;
    std::string lines;
    long listed = 0;
    for (int32_t i = 0; i < count; ++i) {
        const unsigned char* raw_offset = lump.get(4 + 4 * int64_t(i), 4);
        const int32_t offset = raw_offset ? le32(raw_offset) : absent;
        const unsigned char* raw = offset == absent ? nullptr : lump.get(offset, miptex_size);
        if (!raw)
            continue;
        Texture texture;
        std::memcpy(texture.name, raw, name_size);
        texture.width = uint32_t(le32(raw + name_size));
        texture.height = uint32_t(le32(raw + name_size + 4));
        const int64_t picture = int64_t(offset) + le32(raw + name_size + 8);
        StreamHash hash;
        if (!lump.hash(picture, int64_t(texture.width) * texture.height, hash))
            return false;
        append_texture_line(lines, texture);
        char text[20];
        std::snprintf(text, sizeof text, " %016llx", static_cast<unsigned long long>(hash.finish()));
        lines.insert(lines.size() - 1, text);
        ++listed;
    }
    out += label + ": " + std::to_string(listed) + " textures\n" + lines + "\n";
    textures += listed;
    return true;
}

bool ends_with_any_case(const std::string& name, const char* tail)
{
    const std::size_t len = std::strlen(tail);
    return name.size() >= len && lower(name.substr(name.size() - len)) == tail;
}

// The arguments as given; in a folder its archives sorted by path, then its
// loose maps sorted by path: mipscan's order.
std::vector<std::string> scan_order(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        if (!std::filesystem::is_directory(arg)) {
            files.push_back(arg);
            continue;
        }
        std::vector<std::string> archives;
        std::vector<std::string> maps;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(arg)) {
            const std::string path = entry.path().string();
            if (!entry.is_regular_file())
                continue;
            if (ends_with_any_case(path, ".pak"))
                archives.push_back(path);
            else if (ends_with_any_case(path, ".bsp"))
                maps.push_back(path);
        }
        std::sort(archives.begin(), archives.end());
        std::sort(maps.begin(), maps.end());
        files.insert(files.end(), archives.begin(), archives.end());
        files.insert(files.end(), maps.begin(), maps.end());
    }
    return files;
}

struct PakMember {
    std::string name;
    int64_t pos = 0;
    int64_t len = 0;
};

// Every .bsp member of an archive: its header and directory, two reads, then each map.
bool list_archive(int fd, int64_t size, const std::string& path, std::string& out, long& maps, long& textures)
{
    unsigned char header[packheader_size];
    if (!read_at(fd, header, sizeof header, 0) || std::memcmp(header, "PACK", 4) != 0)
        return false;
    const int32_t dirofs = le32(header + 4);
    const int32_t dirlen = le32(header + 8);
    if (dirofs < 0 || dirlen < 0 || int64_t(dirofs) + dirlen > size)
        return false;
    std::vector<unsigned char> directory(std::size_t(dirlen), 0);
    if (!read_at(fd, directory.data(), directory.size(), dirofs))
        return false;
    for (std::size_t at = 0; at + packfile_size <= directory.size(); at += packfile_size) {
        const std::string name = field(&directory[at], member_name_size);
        if (!ends_with_any_case(name, ".bsp"))
            continue;
        const int64_t pos = le32(&directory[at + member_name_size]);
        const int64_t len = le32(&directory[at + member_name_size + 4]);
        std::string label = path;
        label += "(" + name + ")";
        if (pos < 0 || len < 0 || pos + len > size || !list_map(fd, pos, len, label, out, textures))
            return false;
        ++maps;
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    }
    return true;
}

bool list_file(const std::string& path, std::string& out, long& maps, long& textures)
{
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    bool ok = false;
    if (ends_with_any_case(path, ".pak")) {
        ok = list_archive(fd, int64_t(st.st_size), path, out, maps, textures);
    } else {
        ok = list_map(fd, 0, int64_t(st.st_size), path, out, textures);
        maps += ok ? 1 : 0;
    }
    close(fd);
    return ok;
}

int run_collection(const std::vector<std::string>& args)
{
    long maps = 0;
    long textures = 0;
    std::string out;
    for (const std::string& path : scan_order(args)) {
        if (!list_file(path, out, maps, textures)) {
            std::fprintf(stderr, "bench_floor: %s: cannot read its textures\n", path.c_str());
            return 2;
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    }
    std::printf("Scanned %ld maps, %ld textures\n", maps, textures);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "scan")
        return run_scan(argv[2]);
    if (args.size() >= 2 && args[0] == "collection")
        return run_collection(std::vector<std::string>(args.begin() + 1, args.end()));
    if (args.size() == 2 && args[0] == "rename")
        return run_rename(argv[2], false, false);
    if (args.size() == 3 && args[0] == "rename" && (args[1] == "-t" || args[1] == "-u"))
        return run_rename(argv[3], args[1] == "-t", args[1] == "-u");
    std::fprintf(stderr,
                 "usage: %s rename [-t | -u] <configuration> | scan <archive> | collection <file or folder> ...\n",
                 argv[0]);
    return 2;
}
