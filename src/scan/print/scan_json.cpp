#include "scan/print/scan_json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scan/model/scan_console.h"

namespace {

using json = nlohmann::ordered_json;

const char* consequence_word(Consequence consequence)
{
    switch (consequence) {
    case Consequence::stopping:
        return "stopping";
    case Consequence::picture:
        return "picture";
    case Consequence::harmless:
        return "harmless";
    }
    return "";
}

// A 64-bit hash as 16 hex digits: a number that large loses digits in
// JavaScript and in many JSON readers.
std::string hash_text(uint64_t hash)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The document as nlohmann's dump(2) writes a whole tree, made piece by
// piece: objects and arrays are opened and closed here, with the library's
// indents. No tree of the library is built: destroying one allocates (the
// library flattens it onto a stack of its own), which a destructor can not
// report when memory has run out. Numbers, true, false, null and strings of
// plain characters are written here as the library writes them; a string
// with any other byte (an escape, UTF-8, a byte that is not UTF-8) is
// dumped by the library itself, so that its escapes are the library's own.
// The text is held in pieces and passed on as they fill: the sink hears a
// few large writes, not one per bracket and indent.
class JsonStream {
public:
    explicit JsonStream(ByteSink& out) : out_(out) { text_.reserve(piece + piece / 8); }

    void open_object() { open('{'); }
    void open_array() { open('['); }
    void close_object() { close('}'); }
    void close_array() { close(']'); }

    // A member of the open object: its key, then its value (a call above, or value()).
    JsonStream& key(const char* name)
    {
        next();
        string(name);
        text_ += ": ";
        return *this;
    }
    // An element of the open array.
    JsonStream& element()
    {
        next();
        return *this;
    }
    // A string, number, true, false or null.
    void value(std::string_view text)
    {
        string(text);
        grown();
    }
    void value(const std::string& text) { value(std::string_view(text)); }
    void value(const char* text) { value(std::string_view(text)); }
    void value(bool yes) { text_ += yes ? "true" : "false"; }
    void value(std::nullptr_t) { text_ += "null"; }
    template <typename Number, typename = std::enable_if_t<std::is_integral_v<Number> && !std::is_same_v<Number, bool>>>
    void value(Number number)
    {
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
        text_.append(digits, std::size_t(end - digits));
    }

    // An array of strings.
    void strings(const std::vector<std::string>& texts)
    {
        open_array();
        for (const std::string& text : texts)
            element().value(text);
        close_array();
    }

    // Passes on what is held.
    void flush()
    {
        if (!text_.empty())
            out_.put(text_);
        text_.clear();
    }

private:
    static constexpr std::size_t piece = std::size_t(64) * 1024;

    void open(char bracket)
    {
        text_ += bracket;
        items_.push_back(0);
    }
    void close(char bracket)
    {
        const bool empty = items_.back() == 0;
        items_.pop_back();
        if (!empty) {
            text_ += '\n';
            indent();
        }
        text_ += bracket;
        grown();
    }
    // Before each member or element: the end of the one before, and the indent.
    void next()
    {
        text_ += items_.back()++ == 0 ? "\n" : ",\n";
        indent();
    }
    void indent() { text_.append(2 * items_.size(), ' '); }
    void grown()
    {
        if (text_.size() >= piece)
            flush();
    }
    // Names are shown as the text report shows them, so every string is
    // valid UTF-8; a byte that is not still must not end the run.
    void string(std::string_view text)
    {
        const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
        });
        if (!plain) {
            text_ += json(std::string(text)).dump(2, ' ', false, json::error_handler_t::replace);
            return;
        }
        text_ += '"';
        text_ += text;
        text_ += '"';
    }

    ByteSink& out_;
    std::string text_;                // what is not passed on yet
    std::vector<std::size_t> items_;  // the items so far of each open container
};

// Each map's label, file and member as shown, made once: a map stands in
// the document once for every clash that it takes part in. Only the maps
// shown are kept.
class MapNames {
public:
    explicit MapNames(const ScanData& scan) : scan_(scan) {}

    void write(JsonStream& doc, std::size_t index)
    {
        auto [shown, added] = shown_.try_emplace(index);
        if (added) {
            const ScannedMap& map = scan_.maps[index];
            shown->second.label = map_label(map);
            shown->second.file = shown_path(map.file);
            shown->second.member = printable(map.member);
        }
        const Shown& names = shown->second;
        doc.key("label").value(names.label);
        doc.key("file").value(names.file);
        if (!scan_.maps[index].member.empty())
            doc.key("member").value(names.member);
    }

private:
    struct Shown {
        std::string label;
        std::string file;
        std::string member;
    };
    const ScanData& scan_;
    std::unordered_map<std::size_t, Shown> shown_;
};

// One frame of a variant: its size and picture; null where the maps lack it.
void write_frame(JsonStream& doc, const FindingEntry& entry, const FindingVariant& variant, std::size_t f)
{
    if (variant.rows[f] < 0) {
        doc.value(nullptr);
        return;
    }
    const FindingRow& row = entry.frames[f].rows[std::size_t(variant.rows[f])];
    doc.open_object();
    doc.key("name").value(printable(entry.frames[f].name));
    if (row.size_known) {
        doc.key("width").value(row.width);
        doc.key("height").value(row.height);
    } else {
        doc.key("width").value(nullptr);
        doc.key("height").value(nullptr);
    }
    if (f < variant.pictures.size() && variant.pictures[f].known)
        doc.key("picture").value(hash_text(variant.pictures[f].hash));
    else
        doc.key("picture").value(nullptr);
    doc.close_object();
}

// A replacement texture's file and the copy that keeps it, as members of the open object.
void write_copy(JsonStream& doc, const ReplacementCopy& copy)
{
    doc.key("file").value(shown_path(copy.file));
    if (!copy.member.empty())
        doc.key("member").value(printable(copy.member));
    doc.key("copy").value(shown_path(copy.copy));
}

void write_fate(JsonStream& doc, const MapFate& fate)
{
    doc.open_object();
    switch (fate.kind) {
    case MapFate::keeps:
        doc.key("action").value("keeps");
        break;
    case MapFate::renamed: {
        doc.key("action").value("renamed");
        std::vector<std::string> names;
        for (const std::string& name : fate.new_names)
            names.push_back(printable(name));
        doc.key("new_names").strings(names);
        doc.key("replacements").open_array();
        for (const ReplacementCopy& copy : fate.copies) {
            doc.element().open_object();
            write_copy(doc, copy);
            doc.close_object();
        }
        doc.close_array();
        break;
    }
    case MapFate::left:
        doc.key("action").value("left");
        doc.key("why").value(left_reason_text(fate.why));
        break;
    }
    doc.close_object();
}

void write_variant(JsonStream& doc, MapNames& names, const FindingEntry& entry, const FindingVariant& variant)
{
    doc.open_object();
    doc.key("frames").open_array();
    for (std::size_t f = 0; f < entry.frames.size(); ++f)
        write_frame(doc.element(), entry, variant, f);
    doc.close_array();
    doc.key("maps").open_array();
    for (std::size_t m = 0; m < variant.maps.size(); ++m) {
        doc.element().open_object();
        names.write(doc, variant.maps[m]);
        if (m < variant.fates.size())
            write_fate(doc.key("plan"), variant.fates[m]);
        doc.close_object();
    }
    doc.close_array();
    if (variant.engine)
        doc.key("engine").value(engine_texture_role(entry.frames.front().name));
    doc.close_object();
}

void write_entry(JsonStream& doc, MapNames& maps, const FindingEntry& entry)
{
    doc.open_object();
    std::vector<std::string> names;
    for (const FindingFrame& frame : entry.frames)
        names.push_back(printable(frame.name));
    doc.key("names").strings(names);
    doc.key("animation").value(entry.animation);
    doc.key("consequence").value(consequence_word(entry.consequence));
    doc.key("variants").open_array();
    for (const FindingVariant& variant : entry.variants)
        write_variant(doc.element(), maps, entry, variant);
    doc.close_array();
    doc.close_object();
}

void write_counts(JsonStream& doc, const ClashCounts& counts)
{
    doc.open_object();
    doc.key("stopping").value(counts.stopping);
    doc.key("picture").value(counts.pictures);
    doc.key("harmless").value(counts.harmless);
    doc.close_object();
}

void write_totals(JsonStream& doc, const Findings& found, const ScanTotals& totals)
{
    doc.open_object();
    doc.key("files").value(totals.files);
    doc.key("maps").value(found.maps);
    doc.key("textures").value(found.textures);
    doc.key("errors").value(totals.errors);
    doc.key("left_out").value(totals.left_out);
    doc.key("damaged").value(totals.damaged());
    doc.key("frames_along").value(found.frames_along);
    write_counts(doc.key("names"), found.names);
    write_counts(doc.key("entries"), found.counts);
    doc.close_object();
}

void write_warnings(JsonStream& doc, const ScanData& scan, const Findings& found)
{
    doc.key("warnings").open_array();
    for (const LeftUse& use : found.left) {
        const std::string map = map_label(scan.maps[use.map]);
        doc.element().open_object();
        doc.key("map").value(map);
        doc.key("name").value(printable(use.name));
        doc.key("why").value(left_reason_text(use.why));
        doc.key("text").value(left_text(map, use.name, use.why));
        doc.close_object();
    }
    doc.close_array();
    doc.key("damaged").open_array();
    for (const DamagedFile& file : scan.damaged) {
        doc.element().open_object();
        doc.key("label").value(file.label);
        doc.key("archive").value(file.archive);
        doc.key("why").value(file.why);
        doc.close_object();
    }
    doc.close_array();
    doc.key("replacements_left_behind").open_array();
    for (const LostReplacement& one : found.lost) {
        std::vector<std::string> maps;
        for (const std::size_t map : one.maps)
            maps.push_back(map_label(scan.maps[map]));
        doc.element().open_object();
        doc.key("maps").strings(maps);
        doc.key("old_name").value(printable(one.oldname));
        doc.key("new_name").value(printable(one.newname));
        write_copy(doc, one.copy);
        doc.key("text").value(lost_text(one.oldname, one.newname, one.copy));
        doc.close_object();
    }
    doc.close_array();
}

// A piece of the document on standard output as it is made.
class ConsoleSink final : public ByteSink {
public:
    using ByteSink::put;
    void put(const char* data, std::size_t len) override
    {
        text_.append(data, len);
        if (text_.size() >= piece)
            flush();
    }
    void flush()
    {
        if (!text_.empty())
            scan_say_verbatim(text_);
        text_.clear();
    }

private:
    static constexpr std::size_t piece = std::size_t(64) * 1024;
    std::string text_;
};

}  // namespace

void write_findings_json(ByteSink& out, const ScanData& scan, const Findings& found, const ScanTotals& totals,
                         int status, const std::string& config)
{
    const char* outcome = status == 2                  ? "incomplete"
                          : found.counts.harmful() > 0 ? "clashes"
                          : status == 1                ? "damaged"
                                                       : "clean";
    JsonStream doc(out);
    doc.open_object();
    doc.key("format").value("mipscan findings");
    doc.key("version").value(json_format_version);
    doc.key("result").open_object();
    doc.key("outcome").value(outcome);
    doc.key("exit_status").value(status);
    doc.close_object();
    write_totals(doc.key("totals"), found, totals);
    doc.key("entries").open_array();
    MapNames maps(scan);
    for (const FindingEntry& entry : found.entries)
        write_entry(doc.element(), maps, entry);
    doc.close_array();
    doc.key("plan").open_object();
    doc.key("planned").value(found.planned);
    if (config.empty())
        doc.key("configuration").value(nullptr);
    else
        doc.key("configuration").value(shown_path(config));
    std::vector<std::string> archives;
    for (const std::string& archive : found.archives)
        archives.push_back(shown_path(archive));
    doc.key("archives_renamed_inside").strings(archives);
    doc.close_object();
    write_warnings(doc, scan, found);
    doc.close_object();
    doc.flush();
    out.put("\n");
}

std::string findings_json(const ScanData& scan, const Findings& found, const ScanTotals& totals, int status,
                          const std::string& config)
{
    StringSink out;
    write_findings_json(out, scan, found, totals, status, config);
    return std::move(out.text);
}

void print_findings_json(const ScanData& scan, const Findings& found, const ScanTotals& totals, int status,
                         const std::string& config)
{
    ConsoleSink out;
    write_findings_json(out, scan, found, totals, status, config);
    out.flush();
}

namespace {

// -c's document: how each line would be carried out, what stands in the way.

void write_map_list(JsonStream& doc, const ScanData& scan, const std::vector<std::size_t>& maps)
{
    MapNames names(scan);
    doc.open_array();
    for (const std::size_t map : maps) {
        doc.element().open_object();
        names.write(doc, map);
        doc.close_object();
    }
    doc.close_array();
}

void write_line_finding(JsonStream& doc, const ScanData& scan, const Finding& finding)
{
    doc.open_object();
    doc.key("kind").value(finding_kind_word(finding.kind));
    if (finding.map != no_scanned_map)
        doc.key("map").value(map_label(scan.maps[finding.map]));
    if (finding.kind == FindingKind::map_left || finding.kind == FindingKind::held_twice)
        doc.key("why").value(left_reason_text(finding.why));
    doc.key("text").value(finding.text);
    doc.close_object();
}

void write_left_behind(JsonStream& doc, const ScanData& scan, const LeftBehind& lost)
{
    doc.open_object();
    doc.key("map").value(map_label(scan.maps[lost.map]));
    doc.key("old_name").value(printable(lost.oldname));
    doc.key("new_name").value(printable(lost.newname));
    write_copy(doc, lost.copy);
    doc.key("text").value(lost_text(lost.oldname, lost.newname, lost.copy));
    doc.close_object();
}

// What the configuration's line `line` is, when the reader kept it.
void write_line_itself(JsonStream& doc, const ScanData& scan, const CheckedLine& line)
{
    doc.key("path").value(shown_path(line.file));
    doc.key("usable").value(line.usable);
    if (line.map.empty())
        return;
    doc.key("map").value(printable(line.map));
    doc.key("old_name").value(printable(line.oldname));
    doc.key("new_name").value(printable(line.newname));
    write_map_list(doc.key("renames_in"), scan, line.renamed);
    write_map_list(doc.key("applied_before_in"), scan, line.applied);
}

// Every line that the reader kept or that has a finding, in line order.
void write_check_lines(JsonStream& doc, const ScanData& scan, const CheckResult& result)
{
    const std::vector<CheckedLine>& lines = result.played.lines;
    const std::vector<Finding>& findings = result.findings;
    const std::vector<LeftBehind>& lost = result.played.left_behind;
    std::size_t l = 0;
    std::size_t f = 0;
    std::size_t b = 0;
    doc.open_array();
    while (l < lines.size() || f < findings.size() || b < lost.size()) {
        int line = INT32_MAX;
        if (l < lines.size())
            line = std::min(line, lines[l].line);
        if (f < findings.size())
            line = std::min(line, findings[f].line);
        if (b < lost.size())
            line = std::min(line, lost[b].line);
        doc.element().open_object();
        doc.key("line").value(line);
        if (l < lines.size() && lines[l].line == line)
            write_line_itself(doc, scan, lines[l++]);
        doc.key("findings").open_array();
        for (; f < findings.size() && findings[f].line == line; ++f)
            write_line_finding(doc.element(), scan, findings[f]);
        doc.close_array();
        doc.key("replacements_left_behind").open_array();
        for (; b < lost.size() && lost[b].line == line; ++b)
            write_left_behind(doc.element(), scan, lost[b]);
        doc.close_array();
        doc.close_object();
    }
    doc.close_array();
}

const char* check_outcome(const CheckResult& result)
{
    const int status = result.status();
    if (status == 2)
        return "incomplete";
    if (result.problems() > 0)
        return "problems";
    if (status == 1)
        return "damaged";
    return result.all_applied() ? "nothing_to_do" : "clean";
}

void write_check_totals(JsonStream& doc, const CheckResult& result)
{
    doc.open_object();
    doc.key("paths").value(result.paths);
    doc.key("renames").value(result.renames);
    doc.key("already_applied").value(result.played.applied);
    doc.key("problems").value(result.problems());
    doc.key("errors").value(result.errors);
    doc.key("damaged").value(result.damaged);
    doc.close_object();
}

// With maps scanned alongside: the clashes that remain after the renames.
void write_after_renames(JsonStream& doc, const ScanData& scan, const CheckResult& result)
{
    if (!result.alongside) {
        doc.value(nullptr);
        return;
    }
    doc.open_object();
    doc.key("files").value(result.files);
    doc.key("clashing").value(result.found.counts.harmful() > 0);
    doc.key("clashes_of_no_line").value(result.unwritten);
    write_counts(doc.key("entries_by_consequence"), result.found.counts);
    MapNames names(scan);
    doc.key("entries").open_array();
    for (const FindingEntry& entry : result.found.entries)
        write_entry(doc.element(), names, entry);
    doc.close_array();
    doc.close_object();
}

}  // namespace

void write_check_json(ByteSink& out, const ScanData& scan, const CheckResult& result, const std::string& config)
{
    JsonStream doc(out);
    doc.open_object();
    doc.key("format").value("mipscan check");
    doc.key("version").value(json_format_version);
    doc.key("result").open_object();
    doc.key("outcome").value(check_outcome(result));
    doc.key("exit_status").value(result.status());
    doc.close_object();
    doc.key("configuration").open_object();
    doc.key("file").value(shown_path(config));
    doc.key("direction").value(result.undo ? "undo" : "rename");
    doc.close_object();
    write_check_totals(doc.key("totals"), result);
    write_check_lines(doc.key("lines"), scan, result);
    std::vector<std::string> archives;
    for (const std::string& archive : result.played.archives)
        archives.push_back(shown_path(archive));
    doc.key("archives_renamed_inside").strings(archives);
    write_after_renames(doc.key("after_renames"), scan, result);
    doc.close_object();
    doc.flush();
    out.put("\n");
}

std::string check_json(const ScanData& scan, const CheckResult& result, const std::string& config)
{
    StringSink out;
    write_check_json(out, scan, result, config);
    return std::move(out.text);
}

void print_check_json(const ScanData& scan, const CheckResult& result, const std::string& config)
{
    ConsoleSink out;
    write_check_json(out, scan, result, config);
    out.flush();
}
