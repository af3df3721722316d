// Writes the benchmark's archives and configurations into a folder. Only the
// maps, the archive header and the directory are written; every other member
// is left as a hole, so the big archive takes little more disk space than its
// maps. Then the inputs of the scaling runs: an archive of 100,000 small maps
// and a single map, each with two configurations; the planning runs'
// archives of 2,000 and 8,000 names; and the collection of 240 loose maps in
// five folders that the page's cost is measured on.
//
//   make_bench <folder>                        all of the above
//   make_bench --collection <maps> <folder>    a collection shaped like a player's (bench/shaped_collection.h)
//   make_bench --archive <maps> <folder>       the same kind of maps as one archive, <folder>/pak0.pak
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_layout.h"
#include "collection.h"
#include "mapbuilder.h"
#include "planning_layout.h"
#include "scaling_layout.h"
#include "shaped_collection.h"

namespace {

constexpr int64_t pak_offset_limit = INT32_MAX;

bool write_all_at(int fd, const unsigned char* data, int64_t len, int64_t pos)
{
    while (len > 0) {
        const ssize_t done = pwrite(fd, data, size_t(len), off_t(pos));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        len -= done;
        pos += done;
    }
    return true;
}

// The archive header and directory of the plan, as one block from offset 0
// (header) and one at dirofs (directory).
bytes encode_directory(const ArchivePlan& plan)
{
    bytes directory(size_t(plan.dirlen), 0);
    for (size_t i = 0; i < plan.members.size(); ++i) {
        const BenchMember& member = plan.members[i];
        std::memcpy(directory.data() + 64 * i, member.name.data(), member.name.size());
        put_le32(directory, int64_t(64 * i + 56), int32_t(member.pos));
        put_le32(directory, int64_t(64 * i + 60), int32_t(member.len));
    }
    return directory;
}

bytes encode_header(const ArchivePlan& plan)
{
    bytes header = {'P', 'A', 'C', 'K', 0, 0, 0, 0, 0, 0, 0, 0};
    put_le32(header, 4, int32_t(plan.dirofs));
    put_le32(header, 8, int32_t(plan.dirlen));
    return header;
}

// Every offset and length must be one that a PAK directory can hold.
bool plan_fits_pak_format(const ArchivePlan& plan)
{
    if (plan.dirofs + plan.dirlen > pak_offset_limit)
        return false;
    for (const BenchMember& member : plan.members) {
        if (member.pos > pak_offset_limit || member.len > pak_offset_limit)
            return false;
    }
    return true;
}

bool write_archive(const std::string& path, const ArchivePlan& plan, const bytes& map)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bytes header = encode_header(plan);
    const bytes directory = encode_directory(plan);
    bool ok = write_all_at(fd, header.data(), int64_t(header.size()), 0) &&
              write_all_at(fd, directory.data(), plan.dirlen, plan.dirofs);
    for (const BenchMember& member : plan.members) {
        if (ok && member.is_map)
            ok = write_all_at(fd, map.data(), member.len, member.pos);
    }
    // The length of the file makes the holes, the tail member's included.
    ok = ok && ftruncate(fd, off_t(plan.size)) == 0;
    return close(fd) == 0 && ok;
}

bool write_text(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

int64_t disk_usage(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_blocks) * 512 : -1;
}

void print_archive(const ArchivePlan& plan, const std::string& path)
{
    std::printf("%-10s %6i maps, %6zu members, %10.1f MiB (%.1f MiB on disk)\n", plan.pak().c_str(), plan.maps,
                plan.members.size(), double(plan.size) / (1 << 20), double(disk_usage(path)) / (1 << 20));
}

bool fail(const std::string& path)
{
    std::fprintf(stderr, "make_bench: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

bool write_scaling_inputs(const std::string& folder)
{
    const bytes member = wide_map();
    const ArchivePlan wide = wide_plan(int64_t(member.size()));
    const std::string pak = folder + "/" + wide.pak();
    if (!plan_fits_pak_format(wide) || !write_archive(pak, wide, member))
        return fail(pak);
    print_archive(wide, pak);
    const bytes map = make_bsp(bench_textures(false)).data;
    const std::string loose = folder + "/" + chain_map_name();
    if (!write_text(loose, std::string(map.begin(), map.end())))
        return fail(loose);
    for (const ScalingConfig& config : scaling_configs(wide)) {
        if (!write_text(folder + "/" + config.name, config.text))
            return fail(folder + "/" + config.name);
    }
    return true;
}

bool write_planning_inputs(const std::string& folder)
{
    for (const PlanningInput& input : planning_inputs()) {
        const bytes archive = planning_archive(input);
        const std::string path = folder + "/" + input.pak();
        if (!write_text(path, std::string(archive.begin(), archive.end())))
            return fail(path);
    }
    return true;
}

bool write_collection(const std::string& folder)
{
    const std::string root = folder + "/" + bench_collection_folder;
    if (mkdir(root.c_str(), 0755) != 0)
        return fail(root);
    const Collection collection = clashing_collection();
    for (const std::string& sub : collection.folders) {
        std::string path = root;
        path += '/';
        path += sub;
        if (mkdir(path.c_str(), 0755) != 0)
            return fail(path);
    }
    for (const CollectionMap& map : collection.maps) {
        if (!write_text(root + "/" + map.path, std::string(map.data.begin(), map.data.end())))
            return fail(root + "/" + map.path);
    }
    return true;
}

// `--collection N folder` or `--archive N folder`.
int write_shaped(const std::string& option, const char* count, const std::string& folder)
{
    char* end = nullptr;
    const long maps = std::strtol(count, &end, 10);
    if (*count == 0 || *end != 0 || maps < 1 || maps > 100000) {
        std::fprintf(stderr, "make_bench: %s wants a count of maps from 1 to 100000, not \"%s\"\n", option.c_str(),
                     count);
        return 2;
    }
    ShapedFigures figures;
    std::string error;
    const bool ok = option == "--collection" ? write_shaped_collection(folder, int(maps), figures, error)
                                             : write_shaped_archive(folder, int(maps), figures, error);
    if (!ok) {
        std::fprintf(stderr, "make_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %d maps, %lld textures, %.1f MiB\n", folder.c_str(), figures.maps,
                static_cast<long long>(figures.textures), double(figures.bytes) / (1 << 20));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && (std::string(argv[1]) == "--collection" || std::string(argv[1]) == "--archive"))
        return write_shaped(argv[1], argv[2], argv[3]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder> | --collection <maps> <folder> | --archive <maps> <folder>\n",
                     argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const bytes map = make_bsp(bench_textures(false)).data;
    for (const ArchivePlan& plan : bench_plans(int64_t(map.size()))) {
        if (!plan_fits_pak_format(plan)) {
            std::fprintf(stderr, "make_bench: %s does not fit the PAK format\n", plan.pak().c_str());
            return 1;
        }
        const std::string pak = folder + "/" + plan.pak();
        if (!write_archive(pak, plan, map) || !write_text(folder + "/" + plan.ini(), bench_config(plan))) {
            fail(pak);
            return 1;
        }
        print_archive(plan, pak);
    }
    return write_scaling_inputs(folder) && write_planning_inputs(folder) && write_collection(folder) ? 0 : 1;
}
