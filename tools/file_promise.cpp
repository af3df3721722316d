/*
 * Compares a map file's bytes before and after a run and describes the first change that breaks
 * the rules. name_fields supplies the places where change is possible: a PAK directory gives the
 * start of each member, and bsp_fields follows the texture lump from there to the names.
 * first_violation then links each differing byte to the fields covering it and asks a judge, a
 * function built by named_in or whole_as_in, where an empty string means consent. Offsets read
 * from the file are range-checked before use, so damage yields fewer fields, not reads out of
 * bounds.
 */
#include "file_promise.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace file_promise {

namespace {

constexpr int64_t bsp_header_size = 124;
constexpr int64_t texture_lump = 2;
constexpr int64_t miptex_size = 40;
constexpr int64_t pak_header_size = 12;
constexpr int64_t pak_entry_size = 64;
constexpr int64_t pak_name_size = 56;

// True when [pos, pos + len) lies inside the file.
bool fits(const bytes& file, int64_t pos, int64_t len)
{
    const int64_t size = static_cast<int64_t>(file.size());
    // Testing pos <= size first keeps size - pos from going negative, and subtracting avoids the
    // overflow that pos + len could have.
    return pos >= 0 && len >= 0 && pos <= size && len <= size - pos;
}

// The little-endian 32-bit field at `pos`, which the caller has checked.
int32_t le32(const bytes& file, int64_t pos)
{
    const unsigned char* p = file.data() + pos;
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never
    // shifts into the sign bit of an int; ff ff ff ff comes out as -1.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Stops at the first NUL, at `width` or at the end of the file, so a name that fills its field
// without a NUL is returned whole. `pos` must not be negative, as only the upper end is tested.
std::string field_text(const bytes& file, int64_t pos, int64_t width)
{
    std::string text;
    for (int64_t i = 0; i < width && pos + i < static_cast<int64_t>(file.size()); ++i) {
        const unsigned char c = file[static_cast<size_t>(pos + i)];
        if (c == 0)
            break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// The 16 bytes of a field for a message, odd bytes as \xNN.
std::string shown(const bytes& file, int64_t pos)
{
    std::string text = "\"";
    for (int64_t i = 0; i < name_size && pos + i < static_cast<int64_t>(file.size()); ++i) {
        const unsigned char c = file[static_cast<size_t>(pos + i)];
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            text.push_back(static_cast<char>(c));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        }
    }
    return text + "\"";
}

// Compares all 16 bytes, including those after a NUL that field_text ignores. A byte that lies in
// only one of the files counts as a difference; one beyond the end of both does not.
bool same_field(const bytes& a, const bytes& b, int64_t pos)
{
    for (int64_t i = 0; i < name_size; ++i) {
        const bool in_a = fits(a, pos + i, 1);
        const bool in_b = fits(b, pos + i, 1);
        if (in_a != in_b || (in_a && a[static_cast<size_t>(pos + i)] != b[static_cast<size_t>(pos + i)]))
            return false;
    }
    return true;
}

std::string hex_byte(unsigned char c)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", c);
    return text;
}

}  // namespace

std::vector<NameField> bsp_fields(const bytes& file, int64_t start)
{
    std::vector<NameField> fields;
    if (!fits(file, start, bsp_header_size) || le32(file, start) != 29)
        return fields;
    // The version takes 4 bytes and each lump entry 8, so the offset of lump 2 is at start + 20.
    // Lump offsets count from the start of the image, not of the archive.
    const int64_t lump = start + le32(file, start + 4 + 8 * texture_lump);
    if (!fits(file, lump, 4))
        return fields;
    const int64_t count = le32(file, lump);
    // A damaged count cannot run away: the loop ends at the first table entry outside the file,
    // and a negative count gives no pass at all.
    for (int64_t i = 0; i < count && fits(file, lump + 4 + 4 * i, 4); ++i) {
        const int32_t dataofs = le32(file, lump + 4 + 4 * i);
        const int64_t pos = lump + dataofs;
        if (dataofs != -1 && fits(file, pos, miptex_size))
            fields.push_back({pos, field_text(file, pos, name_size)});
    }
    return fields;
}

std::vector<PakEntry> pak_entries(const bytes& file)
{
    std::vector<PakEntry> entries;
    if (!fits(file, 0, pak_header_size) || !std::equal(file.begin(), file.begin() + 4, "PACK"))
        return entries;
    const int64_t dirofs = le32(file, 4);
    // The division drops an incomplete last entry: a directory of 130 bytes counts as 2 entries.
    const int64_t count = le32(file, 8) / pak_entry_size;
    for (int64_t i = 0; i < count && fits(file, dirofs + pak_entry_size * i, pak_entry_size); ++i) {
        const int64_t entry = dirofs + pak_entry_size * i;
        entries.push_back({field_text(file, entry, pak_name_size), le32(file, entry + pak_name_size),
                           le32(file, entry + pak_name_size + 4)});
    }
    return entries;
}

std::vector<NameField> name_fields(const bytes& file)
{
    const std::vector<PakEntry> entries = pak_entries(file);
    // An archive without a readable entry also comes here, but its "PACK" is not version 29, so
    // the result is still empty.
    if (entries.empty())
        return bsp_fields(file, 0);
    std::vector<NameField> fields;
    for (const PakEntry& entry : entries) {
        // The member's offset is used unchecked because bsp_fields tests it. Entries that share an
        // offset yield the same positions more than once.
        const std::vector<NameField> some = bsp_fields(file, entry.filepos);
        fields.insert(fields.end(), some.begin(), some.end());
    }
    return fields;
}

std::vector<int64_t> positions(const std::vector<NameField>& fields)
{
    std::vector<int64_t> all;
    for (const NameField& field : fields)
        all.push_back(field.pos);
    return all;
}

std::string first_violation(const bytes& before, const bytes& after, const std::vector<int64_t>& fields,
                            const FieldJudge& judge)
{
    if (before.size() != after.size())
        return "the length changed from " + std::to_string(before.size()) + " to " + std::to_string(after.size()) +
               " bytes";
    // lower_bound below needs ascending order, and overlapping members can repeat a position.
    std::vector<int64_t> sorted = fields;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::map<int64_t, std::string> verdicts;  // a judge's word on each field met
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i])
            continue;
        // For byte 100 the search starts at 85: a field there covers 85 to 100, while one at 84
        // ends at 99.
        const int64_t at = static_cast<int64_t>(i);
        // The fields that hold byte `at` start within 16 bytes before it.
        auto field = std::lower_bound(sorted.begin(), sorted.end(), at - name_size + 1);
        std::string refusal;
        bool allowed = false;
        // Damaged offsets can make fields overlap, so one consenting field is enough; otherwise
        // the first refusal is reported.
        for (; field != sorted.end() && *field <= at && !allowed; ++field) {
            if (!judge) {
                allowed = true;
                break;
            }
            auto verdict = verdicts.find(*field);
            // Up to 16 differing bytes can fall in one field, so its verdict is kept and the judge
            // runs once for it.
            if (verdict == verdicts.end())
                verdict = verdicts.emplace(*field, judge(*field, before, after)).first;
            allowed = verdict->second.empty();
            if (refusal.empty())
                refusal = verdict->second;
        }
        if (allowed)
            continue;
        // An empty refusal here means that no field covers the byte, since each field that did not
        // consent gave a reason.
        if (!refusal.empty())
            return refusal;
        return "byte " + std::to_string(i) + " changed from " + hex_byte(before[i]) + " to " + hex_byte(after[i]) +
               " outside every name field";
    }
    return "";
}

FieldJudge named_in(std::vector<std::string> names)
{
    return [names = std::move(names)](int64_t pos, const bytes& before, const bytes& after) {
        const std::string was = field_text(before, pos, name_size);
        const std::string now = field_text(after, pos, name_size);
        for (const std::string& name : names) {
            if (same_name(name, was) || same_name(name, now))
                return std::string();
        }
        return "the name field at " + std::to_string(pos) + " changed from " + shown(before, pos) + " to " +
               shown(after, pos) + ", and neither name is one that a report names";
    };
}

// One full match is enough, but a mix is refused: with "wall1" becoming "base7", a write cut after
// three bytes leaves "basl1", which is neither. Old bytes need no test here, because
// first_violation asks only about fields with a differing byte.
FieldJudge whole_as_in(std::vector<bytes> complete)
{
    return [complete = std::move(complete)](int64_t pos, const bytes& before, const bytes& after) {
        for (const bytes& whole : complete) {
            if (same_field(whole, after, pos))
                return std::string();
        }
        std::string text = "torn name: the name field at " + std::to_string(pos) + " holds " + shown(after, pos) +
                           ", neither its old bytes " + shown(before, pos);
        for (const bytes& whole : complete)
            text += " nor the new " + shown(whole, pos);
        return text;
    };
}

std::string torn_or_stray(const bytes& before, const bytes& after, const std::vector<bytes>& complete)
{
    // Fields are located in `before`, so altered offsets in `after` cannot move the places where
    // change is allowed.
    return first_violation(before, after, positions(name_fields(before)), whole_as_in(complete));
}

std::vector<int64_t> changed_fields(const bytes& before, const bytes& after)
{
    std::vector<int64_t> changed;
    for (const NameField& field : name_fields(before)) {
        if (!same_field(before, after, field.pos))
            changed.push_back(field.pos);
    }
    return changed;
}

bytes with_name(bytes data, int64_t pos, const std::string& name, int width)
{
    // With name "ab" and width 4 this writes a, b and three NULs, five bytes in all. A width of 15
    // fills the field; a larger one would run past it.
    for (int i = 0; i <= width && fits(data, pos + i, 1); ++i)
        data[static_cast<size_t>(pos + i)] = i < static_cast<int>(name.size()) ? name[static_cast<size_t>(i)] : 0;
    return data;
}

bool same_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // Only A to Z are folded, independent of the locale, so "[" and "{" stay different although
    // they too are 32 apart.
    const auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace file_promise
