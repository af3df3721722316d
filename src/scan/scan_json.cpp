#include "scan/scan_json.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "scan/scan_console.h"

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

json map_json(const ScanData& scan, std::size_t index)
{
    const ScannedMap& map = scan.maps[index];
    json shown = {{"label", map_label(map)}, {"file", shown_path(map.file)}};
    if (!map.member.empty())
        shown["member"] = printable(map.member);
    return shown;
}

// One frame of a variant: its size and picture; null where the maps lack it.
json frame_json(const ScanData& scan, const FindingEntry& entry, const FindingVariant& variant, std::size_t f)
{
    if (variant.rows[f] < 0)
        return nullptr;
    const FindingRow& row = entry.frames[f].rows[std::size_t(variant.rows[f])];
    json frame = {{"name", printable(entry.frames[f].name)}};
    if (row.size_known) {
        frame["width"] = row.width;
        frame["height"] = row.height;
    } else {
        frame["width"] = nullptr;
        frame["height"] = nullptr;
    }
    json picture = nullptr;
    if (row.pictured) {
        picture = hash_text(row.pictured->picture);
    } else if (!variant.maps.empty() && f < variant.slots.size() && variant.slots[f] != std::size_t(-1)) {
        const ScannedMap& first = scan.maps[variant.maps.front()];
        if (variant.slots[f] < first.textures.size()) {
            const TextureLook look = look_of(scan.catalog.kind(first.textures[variant.slots[f]]));
            if (look.known)
                picture = hash_text(look.picture);
        }
    }
    frame["picture"] = picture;
    return frame;
}

// A replacement texture's file and the copy that keeps it.
json copy_json(const ReplacementCopy& copy)
{
    json file = {{"file", shown_path(copy.file)}};
    if (!copy.member.empty())
        file["member"] = printable(copy.member);
    file["copy"] = shown_path(copy.copy);
    return file;
}

json fate_json(const MapFate& fate)
{
    switch (fate.kind) {
    case MapFate::keeps:
        return {{"action", "keeps"}};
    case MapFate::renamed: {
        json names = json::array();
        for (const std::string& name : fate.new_names)
            names.push_back(printable(name));
        json copies = json::array();
        for (const ReplacementCopy& copy : fate.copies)
            copies.push_back(copy_json(copy));
        return {{"action", "renamed"}, {"new_names", names}, {"replacements", copies}};
    }
    case MapFate::left:
        return {{"action", "left"}, {"why", obstacle_text(fate.why)}};
    }
    return nullptr;
}

// The document as nlohmann's dump(2) writes a whole tree, made piece by
// piece: the containers that grow with the scan are opened and closed here,
// and each small value in them is dumped by the library itself, so that its
// bytes (the escapes of every string) are the library's own.
class JsonStream {
public:
    explicit JsonStream(ByteSink& out) : out_(out) {}

    void open_object() { open('{'); }
    void open_array() { open('['); }
    void close_object() { close('}'); }
    void close_array() { close(']'); }

    // A member of the open object: its key, then its value (a call above, or value()).
    JsonStream& key(const char* name)
    {
        next();
        dumped(json(name));
        out_.put(": ");
        return *this;
    }
    // An element of the open array.
    JsonStream& element()
    {
        next();
        return *this;
    }
    void value(const json& value) { dumped(value); }

private:
    void open(char bracket)
    {
        out_.put(&bracket, 1);
        items_.push_back(0);
    }
    void close(char bracket)
    {
        const bool empty = items_.back() == 0;
        items_.pop_back();
        if (!empty) {
            out_.put("\n");
            indent();
        }
        out_.put(&bracket, 1);
    }
    // Before each member or element: the end of the one before, and the indent.
    void next()
    {
        out_.put(items_.back()++ == 0 ? "\n" : ",\n");
        indent();
    }
    void indent()
    {
        for (std::size_t level = 0; level < items_.size(); ++level)
            out_.put("  ");
    }
    // A value dumped alone starts at the left: each of its lines but the
    // first takes the indent of its place (no string in it holds a line end).
    void dumped(const json& value)
    {
        const std::string text = value.dump(2, ' ', false, json::error_handler_t::replace);
        std::size_t from = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
            out_.put(std::string_view(text).substr(from, end + 1 - from));
            indent();
            from = end + 1;
        }
        out_.put(std::string_view(text).substr(from));
    }

    ByteSink& out_;
    std::vector<std::size_t> items_;  // the items so far of each open container
};

void write_variant(JsonStream& doc, const ScanData& scan, const FindingEntry& entry, const FindingVariant& variant)
{
    doc.open_object();
    json frames = json::array();
    for (std::size_t f = 0; f < entry.frames.size(); ++f)
        frames.push_back(frame_json(scan, entry, variant, f));
    doc.key("frames").value(frames);
    doc.key("maps").open_array();
    for (std::size_t m = 0; m < variant.maps.size(); ++m) {
        json map = map_json(scan, variant.maps[m]);
        if (m < variant.fates.size())
            map["plan"] = fate_json(variant.fates[m]);
        doc.element().value(map);
    }
    doc.close_array();
    if (variant.engine)
        doc.key("engine").value(engine_texture_role(entry.frames.front().name));
    doc.close_object();
}

void write_entry(JsonStream& doc, const ScanData& scan, const FindingEntry& entry)
{
    doc.open_object();
    json names = json::array();
    for (const FindingFrame& frame : entry.frames)
        names.push_back(printable(frame.name));
    doc.key("names").value(names);
    doc.key("animation").value(entry.animation);
    doc.key("consequence").value(consequence_word(entry.consequence));
    doc.key("variants").open_array();
    for (const FindingVariant& variant : entry.variants)
        write_variant(doc.element(), scan, entry, variant);
    doc.close_array();
    doc.close_object();
}

json counts_json(const ClashCounts& counts)
{
    return {{"stopping", counts.stopping}, {"picture", counts.pictures}, {"harmless", counts.harmless}};
}

void write_warnings(JsonStream& doc, const ScanData& scan, const Findings& found)
{
    doc.key("warnings").open_array();
    for (const LeftUse& use : found.left) {
        const std::string map = map_label(scan.maps[use.map]);
        doc.element().value({{"map", map},
                             {"name", printable(use.name)},
                             {"why", obstacle_text(use.why)},
                             {"text", left_text(map, use.name, use.why)}});
    }
    doc.close_array();
    doc.key("damaged").open_array();
    for (const DamagedFile& file : scan.damaged)
        doc.element().value({{"label", file.label}, {"archive", file.archive}, {"why", file.why}});
    doc.close_array();
    doc.key("replacements_left_behind").open_array();
    for (const LostReplacement& one : found.lost) {
        json maps = json::array();
        for (const std::size_t map : one.maps)
            maps.push_back(map_label(scan.maps[map]));
        json warning = {{"maps", maps}, {"old_name", printable(one.oldname)}, {"new_name", printable(one.newname)}};
        warning.update(copy_json(one.copy));
        warning["text"] = lost_text(one.oldname, one.newname, one.copy);
        doc.element().value(warning);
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
    json archives = json::array();
    for (const std::string& archive : found.archives)
        archives.push_back(shown_path(archive));
    const char* outcome = status == 2                  ? "incomplete"
                          : found.counts.harmful() > 0 ? "clashes"
                          : status == 1                ? "damaged"
                                                       : "clean";
    JsonStream doc(out);
    doc.open_object();
    doc.key("format").value("mipscan findings");
    doc.key("version").value(json_format_version);
    doc.key("result").value({{"outcome", outcome}, {"exit_status", status}});
    doc.key("totals").value({{"files", totals.files},
                             {"maps", found.maps},
                             {"textures", found.textures},
                             {"errors", totals.errors},
                             {"left_out", totals.left_out},
                             {"damaged", totals.damaged()},
                             {"frames_along", found.frames_along},
                             {"names", counts_json(found.names)},
                             {"entries", counts_json(found.counts)}});
    doc.key("entries").open_array();
    for (const FindingEntry& entry : found.entries)
        write_entry(doc.element(), scan, entry);
    doc.close_array();
    doc.key("plan").value({{"planned", found.planned},
                           {"configuration", config.empty() ? json(nullptr) : json(shown_path(config))},
                           {"archives_renamed_inside", archives}});
    write_warnings(doc, scan, found);
    doc.close_object();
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
