#include "scan/read/map_reader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/names.h"
#include "base/platform.h"
#include "mapfiles/formats.h"
#include "mapfiles/game_file.h"
#include "mapfiles/le.h"
#include "scan/model/scan_console.h"
#include "scan/read/game_folders.h"
#include "scan/read/replacement_textures.h"

namespace {

// Why a map could not be read, in the user's words.
const char* texdir_problem(texdir_result result)
{
    switch (result) {
    case texdir_bsp_header:
        return "couldn't read the bsp header";
    case texdir_bsp_version:
        return "not a map of Quake";
    case texdir_texture_count:
        return "damaged texture lump (couldn't read the number of textures)";
    case texdir_offsets_memory:
    case texdir_headers_memory:
        return "not enough memory for its texture directory";
    case texdir_texture_offsets:
        return "couldn't read the texture offsets";
    case texdir_texture_headers:
        return "damaged texture directory (couldn't read a texture header)";
    case texdir_ok:
        break;
    }
    return "unknown problem";
}

// Why a file could not be opened, in the user's words; empty when it was.
std::string open_problem(game_file_result result, const std::string& file, const GameFile& opened)
{
    const std::string shown = shown_path(file);
    switch (result) {
    case game_file_ok:
        break;
    case game_file_refused:
        return "can not read \"" + shown + "\": access refused or not a regular file";
    case game_file_not_opened:
        return "can not open \"" + shown + "\"";
    case game_file_pack_header:
        return "couldn't read the pack header";
    case game_file_not_pack:
        return "not a pak file";
    case game_file_directory_memory:
        return "damaged pack directory (length " + std::to_string(opened.header().dirlen) + ")";
    case game_file_directory:
        return "couldn't read the pack directory";
    }
    return {};
}

// True when an archive could not be opened because it is damaged: no system
// call failed and there was room for its directory.
bool damaged_archive(game_file_result result, const GameFile& opened)
{
    switch (result) {
    case game_file_pack_header:
    case game_file_not_pack:
    case game_file_directory:
        return opened.read_error() == 0;
    case game_file_directory_memory:
        return opened.header().dirlen < 0;
    case game_file_ok:
    case game_file_refused:
    case game_file_not_opened:
        break;
    }
    return false;
}

// True when a map could not be read because it is damaged (cut short, its
// directories out of bounds), not because the system failed or memory ran out.
bool damaged_map(texdir_result result, const MapTextures& bsp)
{
    switch (result) {
    case texdir_bsp_header:
    case texdir_texture_count:
    case texdir_texture_offsets:
    case texdir_texture_headers:
        return bsp.read_error == 0;
    case texdir_ok:
    case texdir_bsp_version:
    case texdir_offsets_memory:
    case texdir_headers_memory:
        break;
    }
    return false;
}

// The version field as the user knows it: "30", or the magic text ("IBSP").
std::string version_text(int32_t version)
{
    unsigned char bytes[4];
    write_le32(bytes, version);
    std::string magic;
    for (const unsigned char c : bytes) {
        if (c < 32 || c > 126)
            return std::to_string(version);
        magic += static_cast<char>(c);
    }
    return "\"" + magic + "\"";
}

// What the scan keeps of a distinct texture header while its map is read:
// the name, the size and the picture's place, less than the header itself.
struct HeaderRecord {
    char name[miptex_t::name_size];
    uint32_t width;
    uint32_t height;
    uint32_t picture_at;  // the full-size picture's offset in the texture lump, or outside_lump
    // Once the map is accepted: the name's number in the catalog, what
    // becomes of the picture, and the texture's kind (unset until a slot
    // that names the header is met).
    uint32_t name_number;
    PictureState state;
    uint32_t kind;
    uint64_t hash;
};

// A lump is at most INT32_MAX bytes long: no picture inside it starts here.
constexpr uint32_t outside_lump = UINT32_MAX;
constexpr uint32_t unset = UINT32_MAX;

// Keeps a record of each distinct header, in offset order, as read_map hands them over.
class HeaderRecords : public TextureHeaderSink {
public:
    explicit HeaderRecords(const MapTextures& map) : map_(map) {}
    bool expect(int32_t distinct) override
    {
        records_.reset(new (std::nothrow) HeaderRecord[std::size_t(distinct)]);
        count_ = 0;
        return bool(records_);
    }
    void take(const TextureSlot& slot) override
    {
        HeaderRecord& record = records_[count_++];
        std::memcpy(record.name, slot.tex.name, sizeof record.name);
        record.width = slot.tex.width;
        record.height = slot.tex.height;
        PictureSpan span;
        record.picture_at = picture_span(slot, map_.lump_start(), map_.lump_length(), span)
                                ? uint32_t(span.pos - map_.lump_start())
                                : outside_lump;
        record.name_number = unset;
        record.state = PictureState::not_read;
        record.kind = unset;
        record.hash = 0;
    }
    [[nodiscard]] std::size_t size() const { return count_; }
    HeaderRecord& operator[](std::size_t i) { return records_[i]; }

private:
    const MapTextures& map_;
    std::unique_ptr<HeaderRecord[]> records_;
    std::size_t count_ = 0;
};

TextureName name_of(const HeaderRecord& record)
{
    return {record.name, field_length(record.name, miptex_t::name_size)};
}

// A damaged map or archive: warned about by name with the reason, and left out.
void leave_out_damaged(ScanData& scan, const std::string& label, const std::string& why, bool archive)
{
    scan_warning("%s: %s; damaged %s left out\n", label.c_str(), why.c_str(), archive ? "archive" : "map");
    scan.damaged.push_back({label, why, archive});
}

// A read that failed because the system did: the reason, then the system's.
std::string failed_read(const char* what, int error)
{
    return std::string(what) + " (" + system_reason(error) + ")";
}

// Tells why a map that read_map could not read is left out (another game's
// map, a damaged one) or skipped (a failed read), noting it in `unread`;
// true when it was read.
bool accept_read(texdir_result result, const MapTextures& bsp, const ScannedMap& map, ScanData& scan, UnreadMap& unread)
{
    unread.member = map.member;
    unread.result = result;
    unread.other_game = result == texdir_bsp_version && bsp.family == map_family::other;
    if (unread.other_game) {
        // Another game's map (Half-Life's are version 30) has no place in a
        // Quake cache; it is named so that the user knows it was not compared.
        scan_warning("%s: not a Quake map (version %s); left out\n", map_label(map).c_str(),
                     version_text(bsp.header.version).c_str());
        ++scan.maps_left_out;
        return false;
    }
    if (damaged_map(result, bsp)) {
        leave_out_damaged(scan, map_label(map), texdir_problem(result), false);
        return false;
    }
    if (result != texdir_ok) {
        const std::string why =
            bsp.read_error != 0 ? failed_read(texdir_problem(result), bsp.read_error) : texdir_problem(result);
        scan_error("%s: %s; map skipped\n", map_label(map).c_str(), why.c_str());
        return false;
    }
    return true;
}

// Marks a BSP2 map, and one whose headers overlap, which mipshift will not rename in.
void note_map_source(const MapTextures& bsp, ScannedMap& map)
{
    if (bsp.family == map_family::bsp2) {
        map.source = MapSource::bsp2;
    } else if (!bsp.headers_apart) {
        // The engine loads it, so its names still clash; mipshift refuses to
        // write in it, so the plan must leave it as it is.
        map.source = MapSource::overlapping;
        scan_warning("%s: %s; mipshift refuses to rename in it\n", map_label(map).c_str(),
                     left_reason_text(LeftReason::overlapping));
    }
}

// Numbers the names in the catalog and decides each header's picture, in
// lump order, as the textures are met: the catalog numbers names in that
// order, and a damaged picture is warned about at each texture. The number
// of pictures to hash.
std::size_t number_names(HeaderRecords& records, const TextureOrder& order, TextureCatalog& catalog, bool pictures,
                         const ScannedMap& map)
{
    std::size_t to_hash = 0;
    for (int32_t i = 0; i < order.present; ++i) {
        HeaderRecord& record = records[order.header[std::size_t(i)]];
        const TextureName name = name_of(record);
        if (record.name_number == unset) {
            record.name_number = catalog.add_name(name);
            if (!pictures || never_cached(name.str())) {
                record.state = PictureState::not_read;
            } else if (record.picture_at != outside_lump) {
                record.state = PictureState::read;
                ++to_hash;
            } else {
                record.state = PictureState::damaged;
            }
        }
        if (record.state == PictureState::damaged) {
            scan_warning(
                "%s: the picture of \"%s\" (%s) does not lie inside the texture lump; left out of the "
                "picture comparison\n",
                map_label(map).c_str(), printable(name.str()).c_str(), size_text(record.width, record.height).c_str());
        }
    }
    return to_hash;
}

// The place of each picture to hash, in offset order.
std::vector<PictureSpan> pictures_to_hash(HeaderRecords& records, const MapTextures& bsp, std::size_t to_hash)
{
    std::vector<PictureSpan> spans;
    spans.reserve(to_hash);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const HeaderRecord& record = records[i];
        if (record.state == PictureState::read)
            spans.push_back({bsp.lump_start() + record.picture_at, record.width * record.height, uint32_t(i), 0});
    }
    return spans;
}

// Hashes the pictures where the lump is held, else reads them through
// `window`; false after reporting why they could not be read.
bool hash_map_pictures(GameFile& file, const MapTextures& bsp, std::vector<PictureSpan>& spans, PictureWindow& window,
                       const ScannedMap& map, ScanData& scan, UnreadMap& unread)
{
    if (spans.empty())
        return true;
    if (bsp.lump_bytes) {
        hash_held_pictures(bsp.lump_bytes, bsp.lump_start(), spans, scan.pictures.key());
        return true;
    }
    int picture_error = 0;
    if (hash_pictures(file.data(), spans, window, scan.pictures.key(), &picture_error))
        return true;
    unread.result = texdir_ok;
    const char* const what = "couldn't read the texture pictures";
    if (picture_error == 0)
        leave_out_damaged(scan, map_label(map), what, false);
    else
        scan_error("%s: %s; map skipped\n", map_label(map).c_str(), failed_read(what, picture_error).c_str());
    return false;
}

// Gives each header its picture's number, then each texture the kind of its
// header where it lies in the order: the order is the map's textures, no
// second block of that size. The spans are let go before the kinds are made.
void give_kinds(HeaderRecords& records, std::vector<PictureSpan> spans, TextureOrder& order, ScanData& scan)
{
    // Two pictures of one hash are one picture only when their digests agree.
    for (const PictureSpan& span : spans)
        records[span.owner].hash = scan.pictures.id(span.hash, span.check);
    spans = std::vector<PictureSpan>();
    for (uint32_t& texture : order.header) {
        HeaderRecord& record = records[texture];
        if (record.kind == unset)
            record.kind = scan.catalog.add_kind({record.name_number, record.width, record.height, record.state,
                                                 record.state == PictureState::read ? record.hash : 0});
        texture = record.kind;
    }
}

// Reads the map at `member` of `file` into `map`; false after reporting
// why it could not, after warning that it is a map of another game
// (counted in `scan.maps_left_out`) or that it is damaged (in `scan.damaged`).
// While it reads, it holds the order of the textures (4 bytes each) and, per
// distinct header, its record (48), its offset (4) and the picture to hash
// (32): a header that many textures name is read and its picture hashed
// once. With `pictures`, a lump that fits `lump` is read whole into it and
// hashed where it lies; the reader's room is the largest such lump, kept
// from one map to the next.
bool read_one_map(GameFile& file, int32_t member, ScannedMap& map, ScanData& scan, bool pictures, PictureWindow& window,
                  LumpBuffer& lump, UnreadMap& unread)
{
    MapTextures bsp;
    HeaderRecords records(bsp);
    TextureOrder order;
    // The lump at once also for -s: one read costs less than one per header.
    const texdir_result result = read_map(file, member, bsp, records, order, &lump);
    if (!accept_read(result, bsp, map, scan, unread))
        return false;
    order.distinct.reset();
    note_map_source(bsp, map);
    const std::size_t to_hash = number_names(records, order, scan.catalog, pictures, map);
    std::vector<PictureSpan> spans = pictures_to_hash(records, bsp, to_hash);
    if (!hash_map_pictures(file, bsp, spans, window, map, scan, unread))
        return false;
    give_kinds(records, std::move(spans), order, scan);
    map.textures = std::move(order.header);
    return true;
}

}  // namespace

bool picture_span(const TextureSlot& slot, int64_t lump_start, int64_t lump_len, PictureSpan& span)
{
    const uint64_t len = uint64_t(slot.tex.width) * slot.tex.height;
    const int64_t in_lump = (slot.pos - lump_start) + int64_t(slot.tex.offsets[0]);
    if (len > uint64_t(lump_len) || !fits(in_lump, int64_t(len), lump_len))
        return false;
    span.pos = lump_start + in_lump;
    span.len = uint32_t(len);
    return true;
}

bool MapReader::read_map_file(const std::string& file, path_spelling spelling)
{
    const uint32_t index = uint32_t(scan_.files.size());
    scan_.files.push_back(file);
    GameFile opened;
    const game_file_result result = opened.open(file, spelling);
    if (result != game_file_ok)
        return refuse_file(file, result, opened);
    // Every map and replacement texture of the file belongs to its game folder.
    if (here_.empty())
        here_ = std::filesystem::current_path().string();
    const uint32_t folder = game_folder_index(scan_, game_folder_of(file, opened.archive(), here_), here_);
    if (!opened.archive())
        return read_loose_map(opened, file, index, folder);
    read_members(opened, file, index, folder);
    return true;
}

bool MapReader::refuse_file(const std::string& file, game_file_result result, const GameFile& opened)
{
    UnreadMap whole;
    whole.file_unread = true;
    unread_.push_back(whole);
    if (damaged_archive(result, opened)) {
        leave_out_damaged(scan_, shown_path(file), open_problem(result, file, opened), true);
        return true;
    }
    std::string why = open_problem(result, file, opened);
    if (opened.read_error() != 0)
        why = failed_read(why.c_str(), opened.read_error());
    if (result != game_file_refused && result != game_file_not_opened)
        why = shown_path(file) + ": " + why + "; file skipped";
    scan_error("%s\n", why.c_str());
    ++errors_;
    return false;
}

bool MapReader::read_loose_map(GameFile& opened, const std::string& file, uint32_t index, uint32_t folder)
{
    ScannedMap map;
    map.file = file;
    map.file_index = index;
    map.folder = folder;
    const std::size_t left_out = left_out_count();
    UnreadMap unread;
    if (!read_one_map(opened, no_member, map, scan_, pictures_, window_, lump_, unread)) {
        unread_.push_back(unread);
        if (left_out_count() > left_out)
            return true;
        ++errors_;
        return false;
    }
    scan_.maps.push_back(std::move(map));
    return true;
}

void MapReader::read_members(GameFile& opened, const std::string& file, uint32_t index, uint32_t folder)
{
    for (int32_t i = 0; i < opened.member_count(); ++i) {
        if (skipped_ && skipped_->count({file, i}) != 0)
            continue;
        ScannedMap map;
        map.file = file;
        map.member = opened.member_name(i);
        map.file_index = index;
        map.member_index = i;
        map.folder = folder;
        if (const char* lump = game_lump_name(map.member))
            scan_.lumps.push_back({lump, file, i});
        if (!replacement_names(map.member, true).empty())
            scan_.replacements.push_back({file, map.member, folder, 0, i});
        // Models, sounds and the like share the archive; only maps are read.
        if (chk_extension(map.member.c_str()) != type_bsp)
            continue;
        const std::size_t left_out = left_out_count();
        UnreadMap unread;
        if (read_one_map(opened, i, map, scan_, pictures_, window_, lump_, unread)) {
            scan_.maps.push_back(std::move(map));
            continue;
        }
        unread_.push_back(unread);
        if (left_out_count() == left_out)
            ++errors_;
    }
}
