#include "scan/plan/config_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/platform.h"
#include "base/retry.h"
#include "mapfiles/binfile.h"
#include "mapfiles/formats.h"
#include "mapfiles/target_probe.h"
#include "renamelist/cfgreader.h"
#include "renamelist/reader_sink.h"
#include "renamelist/renamelist.h"
#include "scan/clash/clash_finder.h"
#include "scan/model/scan_console.h"
#include "scan/plan/rename_check.h"
#include "scan/read/file_finder.h"

namespace {

// True when the renamer could open the file for writing (root may write a
// read-only file). A check that failed is an error, not a read-only file.
bool writable(const char* path, int line, const ReaderSink& sink)
{
    int error = 0;
    const write_access access = may_write(native_path(path).c_str(), error);
    if (access == write_access::unknown)
        sink_error(sink, "Error on line %i: couldn't tell whether \"%s\" may be written: %s\n", line, path,
                   system_reason(error));
    return access != write_access::refused;
}

// The reader's probe, opening the target for reading only: the same outcome
// as the renamer's probe, with each problem kept as a finding of its line.
// A failure that is neither a missing nor a refused file stops the reading
// with the renamer's own error, as it would stop mipshift.
int probe_for_reading(const char* path, int line, const ReaderSink& sink, std::vector<Finding>& findings)
{
    const std::string shown = "\"" + shown_path(path) + "\": ";
    const TargetProbe probe = probe_target_file(path, target_access::reading);
    switch (probe.result) {
    case probe_result::usable:
        break;
    case probe_result::not_opened:
        if (probe.open.failure == open_failure::not_found) {
            findings.push_back({line, FindingKind::no_file, shown + "no such file"});
        } else if (probe.open.failure == open_failure::refused) {
            findings.push_back(
                {line, FindingKind::not_readable, shown + "can not be read (access refused, a folder or a device)"});
        } else {
            sink_error(sink, "Error on line %i: couldn't open file \"%s\": %s\n", line, path,
                       system_reason(probe.open.error));
        }
        return type_unusable;
    case probe_result::unknown_type:
        findings.push_back({line, FindingKind::unknown_type, shown + "unknown file type (only .bsp and .pak)"});
        return type_unusable;
    case probe_result::read_failed:
        sink_error(sink, "Error on line %i: couldn't read file \"%s\": %s\n", line, path,
                   system_reason(probe.read_error));
        return type_unusable;
    case probe_result::short_file:
    case probe_result::wrong_signature:
        findings.push_back({line, FindingKind::wrong_type,
                            shown + (probe.type == type_bsp ? "not a BSP file of Classic Quake" : "not a pak file")});
        return type_unusable;
    }
    if (!writable(path, line, sink))
        findings.push_back({line, FindingKind::read_only, shown + "read-only: mipshift can not rename in it"});
    return probe.type;
}

// mipscan's binding of the configuration reader: its messages, in mipshift's
// texts, on the error stream, each on a line of its own; a line that the
// reader drops is a finding when its target is read.
class CheckSink {
public:
    explicit CheckSink(std::vector<Finding>& findings) : findings_(findings) {}

    // The callbacks; they refer to this object, which must outlive the reading.
    [[nodiscard]] ReaderSink bound()
    {
        return {[this](const char* out, const char* /*echo*/) {
                    failed_ = true;
                    write_line(out);
                },
                [](const char* text) { write_line(text); },
                [this](const pathentry& path, int line, const char* oldname, const texentry& kept) {
                    dropped(path, line, oldname, kept);
                }};
    }

    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] std::size_t dropped_lines() const { return dropped_; }

    static void write_line(const char* text) { scan_pass_on(text); }

private:
    void dropped(const pathentry& path, int line, const char* oldname, const texentry& kept)
    {
        ++dropped_;
        if (path.type != type_unusable)
            findings_.push_back({line, FindingKind::line_skipped,
                                 "mipshift skips this line: line " + std::to_string(kept.line) + " already renames \"" +
                                     printable(oldname) + "\" in this map"});
    }

    std::vector<Finding>& findings_;
    bool failed_ = false;
    std::size_t dropped_ = 0;
};

// A UTF-8 byte-order mark at the start of `stream`, which mipshift reads as
// text before the first path line; the stream is left where it was. False
// for a stream that can not be read twice.
bool begins_with_byte_order_mark(std::FILE* stream)
{
    const long at = std::ftell(stream);
    if (at < 0 || std::fseek(stream, 0, SEEK_SET) != 0)
        return false;
    unsigned char start[3] = {};
    const std::size_t got = std::fread(start, 1, sizeof start, stream);
    std::clearerr(stream);
    const bool mark = got == sizeof start && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF;
    return std::fseek(stream, at, SEEK_SET) == 0 && mark;
}

// The configuration read again, in the undo direction, as mipshift -u
// would read it: each target's type as the first reading found it (no file
// is opened again). The reader's warnings were told the first time; an
// error now (memory ran out) or another content fails the check, as no
// line's undo could be told. A stream that can not be read twice (a pipe)
// leaves the undo unchecked, with a warning.
void read_undo_list(std::FILE* stream, const std::string& shown, CheckedConfig& config)
{
    if (retry_interrupted([&] { return std::fseek(stream, 0, SEEK_SET); }) != 0) {
        if (errno == ESPIPE) {
            scan_warning(
                "\"%s\" can not be read a second time: the lines that mipshift -u could not give back "
                "are not checked\n",
                printable(shown).c_str());
            return;
        }
        scan_error("couldn't read \"%s\" a second time: %s\n", printable(shown).c_str(), system_reason(errno));
        config.failed = true;
        return;
    }
    std::clearerr(stream);
    const pathentry* next = config.list.get();
    bool differs = false;
    bool failed = false;
    ReaderSink quiet = {[&](const char* out, const char* /*echo*/) {
                            failed = true;
                            CheckSink::write_line(out);
                        },
                        [](const char* /*text*/) {},
                        [&](const pathentry& /*path*/, int line, const char* /*oldname*/, const texentry& kept) {
                            config.undo_dropped[line] = kept.line;
                        }};
    RenameList undo_list(read_configuration(
        stream, true,
        [&](const char* path, int /*line*/, const ReaderSink& /*told*/) {
            if (!next || std::strcmp(next->full, path) != 0) {
                differs = true;
                return int(type_unusable);
            }
            const int type = next->type;
            next = next->next;
            return type;
        },
        quiet));
    if (!failed && (differs || next))
        scan_error("\"%s\" changed while it was checked\n", printable(shown).c_str());
    if (failed || differs || next) {
        config.failed = true;
        config.undo_dropped.clear();
        return;
    }
    config.undo_list = std::move(undo_list);
}

}  // namespace

void RenameListDeleter::operator()(pathentry* head) const
{
    freemen(head);
}

CheckedConfig read_checked_configuration(std::FILE* stream, const std::string& shown, bool undo)
{
    CheckedConfig config;
    config.undo = undo;
    CheckSink sink(config.findings);
    config.list.reset(read_configuration(
        stream, undo,
        [&](const char* path, int line, const ReaderSink& told) {
            return probe_for_reading(path, line, told, config.findings);
        },
        sink.bound()));
    config.failed = sink.failed();
    if (config.failed) {
        if (begins_with_byte_order_mark(stream))
            scan_warning(
                "\"%s\" begins with a UTF-8 byte-order mark (the bytes EF BB BF), which mipshift reads as text "
                "before the first path line: save the file without it (as ASCII, or UTF-8 without BOM)\n",
                shown_path(shown).c_str());
        return config;
    }
    if (!undo) {
        read_undo_list(stream, shown, config);
        if (config.failed)
            return config;
    }
    // Every rename line counts, also one that the reader dropped.
    config.renames = sink.dropped_lines();
    for (const pathentry* path = config.list.get(); path; path = path->next) {
        ++config.paths;
        for (const mapentry* map = path->maps; map; map = map->next) {
            for (const texentry* tex = map->textures; tex; tex = tex->next)
                ++config.renames;
        }
    }
    return config;
}

namespace {

// Each path and rename line of the list, with the maps each rename changes.
std::vector<CheckedLine> checked_lines(const CheckedConfig& config, const RenameCheck& check)
{
    std::vector<CheckedLine> lines;
    for (const pathentry* path = config.list.get(); path; path = path->next) {
        const bool usable = path->type != type_unusable;
        lines.push_back({path->line, path->full, usable, "", "", "", {}, {}});
        for (const mapentry* map = path->maps; map; map = map->next) {
            for (const texentry* tex = map->textures; tex; tex = tex->next)
                lines.push_back({tex->line, path->full, usable, map->name, tex->oldname, tex->newname,
                                 check.renamed_by(tex->line), check.applied_by(tex->line)});
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const CheckedLine& a, const CheckedLine& b) { return a.line < b.line; });
    return lines;
}

std::string identity_of(const std::string& file, path_spelling spelling)
{
    return canonical_path(spelling == path_spelling::configuration ? native_path(file.c_str()) : file);
}

}  // namespace

void ScannedFiles::read(const std::string& file, MapReader& reader, ScanData& scan, path_spelling spelling)
{
    const std::string identity = identity_of(file, spelling);
    if (files_.count(identity) != 0)
        return;
    const std::size_t first = scan.maps.size();
    const std::size_t unread = reader.unread().size();
    reader.read_map_file(file, spelling);
    files_[identity] = {
        first, scan.maps.size(),
        std::vector<UnreadMap>(reader.unread().begin() + std::ptrdiff_t(unread), reader.unread().end())};
    if (on_read)
        on_read(first, scan.maps.size());
}

std::vector<std::size_t> ScannedFiles::maps_of(const std::string& file, path_spelling spelling) const
{
    std::vector<std::size_t> maps;
    const Read& read = files_.at(identity_of(file, spelling));
    for (std::size_t i = read.first; i < read.past; ++i)
        maps.push_back(i);
    return maps;
}

const std::vector<UnreadMap>& ScannedFiles::unread_of(const std::string& file, path_spelling spelling) const
{
    return files_.at(identity_of(file, spelling)).unread;
}

PlayedConfig play_configuration(CheckedConfig& config, RenameCheck& check, MapReader& reader, ScanData& scan,
                                ScannedFiles& files, std::vector<LineCopy>* copies)
{
    PlayedConfig played;
    for (const pathentry* path = config.list.get(); path; path = path->next) {
        if (path->type == type_unusable)
            continue;
        files.read(path->full, reader, scan, path_spelling::configuration);
        const bool archive = path->type == type_pak;
        const auto spelling = path_spelling::configuration;
        if (check.apply(*path, archive, files.maps_of(path->full, spelling), files.unread_of(path->full, spelling),
                        config.findings) &&
            archive)
            played.archives.push_back(path->full);
    }
    check.check_animations(config.findings);
    if (!config.undo)
        check.check_replacements(config.findings, played.left_behind, copies);
    // mipshift -u after mipshift: each map as it was, or the lines that stand in the way.
    for (const pathentry* path = config.undo_list.get(); path; path = path->next) {
        if (path->type != type_unusable)
            check.apply_undo(*path, path->type == type_pak, files.maps_of(path->full, path_spelling::configuration));
    }
    if (config.undo_list)
        check.check_reversible(config.undo_dropped, config.findings);
    played.applied = std::size_t(check.already_applied());
    played.lines = checked_lines(config, check);
    return played;
}

void gather_check(CheckedConfig& config, PlayedConfig& played, CheckResult& result)
{
    const auto by_line = [](const auto& a, const auto& b) { return a.line < b.line; };
    std::stable_sort(config.findings.begin(), config.findings.end(), by_line);
    std::stable_sort(played.left_behind.begin(), played.left_behind.end(), by_line);
    result.findings = std::move(config.findings);
    result.played = std::move(played);
    result.renames = config.renames;
    result.paths = config.paths;
    result.undo = config.undo;
}

int CheckResult::status() const
{
    if (errors > 0)
        return 2;
    return problems() > 0 || damaged > 0 ? 1 : 0;
}

std::size_t clashes_of_lines(const ScanData& scan, const Findings& found, const std::vector<Clash>& clashes,
                             const RenameCheck& check, std::vector<Finding>& findings)
{
    std::set<std::string> written;
    for (const Clash& clash : clashes) {
        for (const SizeGroup& size : clash.sizes) {
            for (std::size_t i : size.maps) {
                const std::vector<uint32_t>& textures = scan.maps[i].textures;
                for (std::size_t t = 0; t < textures.size(); ++t) {
                    const int line = check.line_of(i, t);
                    if (line != 0 && scan.catalog.name_of(textures[t]) == clash.name) {
                        findings.push_back({line, FindingKind::clash,
                                            "\"" + printable(clash.name) + "\" in " + map_label(scan.maps[i]) +
                                                " clashes after the renames (see below)",
                                            i});
                        written.insert(clash.name);
                    }
                }
            }
        }
    }
    // A tool texture's other picture is never drawn.
    std::size_t unwritten = 0;
    for (const FindingEntry& entry : found.entries) {
        const bool by_line = std::any_of(entry.frames.begin(), entry.frames.end(),
                                         [&](const FindingFrame& frame) { return written.count(frame.name) != 0; });
        if (!by_line && entry.consequence != Consequence::harmless)
            ++unwritten;
    }
    return unwritten;
}
