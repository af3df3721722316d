/*
 * Gives the fuzz targets their scratch files, captured console and rename lists, and judges what a
 * run did to a file. A target cuts its input with split_input, turns configuration lines into
 * lists with build_maps, and wraps each run between begin_run and console_text, which share one
 * console file. FilePlan gathers, from the original bytes, the renames that apply to each map
 * image. check_round_trip then holds the bytes and console text of the normal and undo runs
 * against that plan, and a broken promise ends the process through violation.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "run/report.h"
#include "run/runstate.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Files

namespace {

// Runs as an exit handler, so it takes the error_code form: an exception leaving the handler would
// terminate the process.
void remove_scratch()
{
    std::error_code ec;
    fs::remove_all(scratch_dir(), ec);
}

}  // namespace

const std::string& scratch_dir()
{
    static const std::string dir = [] {
        std::string templ = (fs::temp_directory_path() / "mipshift-fuzz-XXXXXX").string();
        if (!mkdtemp(templ.data()))
            violation("cannot make a scratch folder");
        // mkdtemp has replaced the X's in place, so templ now holds the real folder name.
        return templ;
    }();
    // Registered after dir is built. Exit work runs in reverse order, so the folder is removed
    // while the string that names it still exists.
    static const bool cleanup = (std::atexit(remove_scratch), true);
    (void)cleanup;
    return dir;
}

std::string scratch_file(const std::string& name)
{
    return scratch_dir() + "/" + name;
}

void write_file(const std::string& path, const bytes& content)
{
    // Names such as "sub/c.bsp" need their folder made first.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    if (!out)
        violation("cannot write a scratch file", path);
}

// A file that can not be opened reads as empty, the same as a file of no bytes.
bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FuzzInput split_input(const uint8_t* data, std::size_t size)
{
    FuzzInput input;
    if (size == 0)
        return input;
    // The last byte gives the recipe's length, 0 to 63, capped by the bytes before it. With 100
    // bytes and a last byte of 200, the recipe has 200 % 64 = 8 bytes and the file the first 91.
    // The length byte itself belongs to neither part.
    const std::size_t recipe_size = std::min<std::size_t>(data[size - 1] % 64, size - 1);
    const std::size_t file_size = size - 1 - recipe_size;
    input.file.assign(data, data + file_size);
    input.recipe.assign(data + file_size, data + size - 1);
    return input;
}

// ---------------------------------------------------------------------------
// Console and run state

namespace {

std::FILE* console_file()
{
    // Opened for update because console_text reads back through the same stream that the run
    // writes to.
    static std::FILE* file = [] {
        std::FILE* f = std::fopen(scratch_file("console.txt").c_str(), "w+b");
        if (!f)
            violation("cannot open the console file");
        return f;
    }();
    return file;
}

}  // namespace

// Call this before each run and set flag_test and flag_undo afterwards, since the run state is
// reset here.
void begin_run()
{
    std::FILE* console = console_file();
    // Text still buffered from the last run must go out before the cut, or it would land in the
    // emptied file later.
    std::fflush(console);
    if (ftruncate(fileno(console), 0) != 0)
        violation("cannot empty the console file");
    // ftruncate does not move the file position; without the rewind the next write would leave a
    // gap of zero bytes at the start.
    std::rewind(console);
    reset_runstate();
    outredirect = 1;
    console_out = console;
    console_err = console;
}

std::string console_text()
{
    std::FILE* console = console_file();
    std::fflush(console);
    std::rewind(console);
    std::string text;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, console)) > 0)
        text.append(chunk, n);
    // A stream open for update needs a seek between reading and writing; going to the end also
    // keeps the text already there.
    std::fseek(console, 0, SEEK_END);
    return text;
}

// ---------------------------------------------------------------------------
// Rename lists

std::string config_name(std::string text, std::size_t limit)
{
    if (text.size() > limit)
        text.resize(limit);
    // Unfit characters are replaced one for one, so the length stays: "my tex;" becomes "myxtexx".
    // An empty name becomes "x".
    for (char& c : text) {
        if (std::strchr(" \t\n\v\f\r;\x1a", c) || c == '\0')
            c = 'x';
    }
    return text.empty() ? "x" : text;
}

// Takes a name from the file for one recipe byte value in eight, which makes clashing new names
// likely. Otherwise index 2 and the bytes "abcdef" give "sabcdef", cut to "sabc" when the old name
// is "wall". The old name must not be empty, because config_name never returns less than one
// character.
std::string pick_new_name(FuzzedDataProvider& recipe, const std::vector<NameField>& fields, const std::string& old_name,
                          int index)
{
    std::string name;
    if ((recipe.ConsumeIntegral<uint8_t>() & 7) == 0 && !fields.empty()) {
        name = fields[recipe.ConsumeIntegralInRange<std::size_t>(0, fields.size() - 1)].name;
    } else {
        // The first letter tells the lines apart; a few recipe bytes follow.
        name = std::string(1, char('q' + index)) + recipe.ConsumeRandomLengthString(6);
    }
    return config_name(name, std::min<std::size_t>(15, old_name.size()));
}

// Maps are merged by name, and within a map the first line for an old name wins. Undo swaps the
// columns before that test, so the two directions can drop different lines: a->x and b->x both
// stay in a normal list, but undo keeps only x->a. The caller frees the result with free_maps.
mapentry* build_maps(const std::vector<ConfigLine>& lines, bool undo)
{
    mapentry* maps = nullptr;
    for (const ConfigLine& line : lines) {
        mapentry** link = &maps;
        while (*link && !same_name((*link)->name, line.map))
            link = &(*link)->next;
        if (!*link) {
            *link = new mapentry;
            // strncpy adds no terminator to a name that fills the copy, so the entry has to start
            // out zeroed.
            std::strncpy((*link)->name, line.map.c_str(), sizeof(*link)->name - 1);
        }
        const std::string& oldname = undo ? line.b : line.a;
        const std::string& newname = undo ? line.a : line.b;
        texentry** tex = &(*link)->textures;
        while (*tex && !same_name((*tex)->oldname, oldname))
            tex = &(*tex)->next;
        if (*tex)
            continue;
        *tex = new texentry;
        std::strncpy((*tex)->oldname, oldname.c_str(), 15);
        std::strncpy((*tex)->newname, newname.c_str(), 15);
        (*tex)->orgnamelength = int(line.a.size());
    }
    return maps;
}

void free_maps(mapentry* maps)
{
    while (maps) {
        mapentry* next_map = maps->next;
        while (texentry* tex = maps->textures) {
            maps->textures = tex->next;
            delete tex;
        }
        delete maps;
        maps = next_map;
    }
}

namespace {

using RenamePair = std::pair<std::string, std::string>;

const mapentry* find_map(const mapentry* maps, const std::string& name)
{
    for (; maps; maps = maps->next) {
        if (same_name(maps->name, name))
            return maps;
    }
    return nullptr;
}

bool names_overlap(const std::vector<NameField>& a, const std::vector<NameField>& b)
{
    for (const NameField& x : a) {
        for (const NameField& y : b) {
            // Each field covers 16 bytes from pos: fields at 100 and 115 overlap, those at 100 and
            // 116 only touch.
            if (x.pos < y.pos + 16 && y.pos < x.pos + 16)
                return true;
        }
    }
    return false;
}

// True when no field matches, or when one does and in the very same case. Undo writes the name as
// the line spells it, so a field "WALL1" renamed by a line for "wall1" would not get its bytes
// back.
bool holds_once_in_case(const std::vector<NameField>& fields, const std::string& name)
{
    int matches = 0;
    bool exact = false;
    for (const NameField& field : fields) {
        if (same_name(field.name, name)) {
            // A second match sets exact back to false.
            exact = ++matches == 1 && field.name == name;
        }
    }
    return matches == 0 || (matches == 1 && exact);
}

// A new name must not be in the image already, nor be the old or new name of another pair. With
// a->x and b->x, undo could not tell which x was a. False only means that the undo result is not
// compared with the original.
bool reversible_in(const std::vector<RenamePair>& renames, const std::vector<NameField>& fields)
{
    for (const auto& [oldname, newname] : renames) {
        if (!holds_once_in_case(fields, oldname))
            return false;
        for (const NameField& field : fields) {
            if (same_name(field.name, newname))
                return false;
        }
        for (const auto& [other_old, other_new] : renames) {
            // The same pair usually comes twice, from the normal and the undo list, and must not
            // count as a conflict with itself.
            const bool same_pair = same_name(other_old, oldname) && same_name(other_new, newname);
            if (same_name(other_old, newname) || (!same_pair && same_name(other_new, newname)))
                return false;
        }
    }
    return true;
}

}  // namespace

FilePlan::FilePlan(bytes original) : original_(std::move(original)) {}

FilePlan::Image& FilePlan::image_at(int64_t start)
{
    // Directory entries with the same start share one image, so their renames are judged together.
    for (Image& image : images_) {
        if (image.start == start)
            return image;
    }
    images_.push_back({start, {}});
    return images_.back();
}

void FilePlan::add_renames(Image& image, const mapentry* normal, const mapentry* undo)
{
    for (const texentry* tex = normal ? normal->textures : nullptr; tex; tex = tex->next)
        image.renames.emplace_back(tex->oldname, tex->newname);
    // Undo entries are turned round again, so that every stored pair reads from original name to
    // new name.
    for (const texentry* tex = undo ? undo->textures : nullptr; tex; tex = tex->next)
        image.renames.emplace_back(tex->newname, tex->oldname);
}

void FilePlan::add_path(int type, const mapentry* normal, const mapentry* undo)
{
    if (type == type_bsp) {
        add_renames(image_at(0), normal, undo);
        return;
    }
    for (const PakEntry& member : file_promise::pak_entries(original_)) {
        // Members that no line names get no image, so a change to their name fields counts as a
        // breach.
        if (const mapentry* map = find_map(normal, member.name))
            add_renames(image_at(member.filepos), map, find_map(undo, member.name));
    }
}

std::vector<NameField> FilePlan::fields(const bytes& state) const
{
    std::vector<NameField> all;
    for (const Image& image : images_) {
        // The starts come from the original file, while the names are read from the given state.
        const std::vector<NameField> some = file_promise::bsp_fields(state, image.start);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

std::vector<std::string> FilePlan::names() const
{
    std::vector<std::string> all;
    for (const Image& image : images_) {
        for (const RenamePair& pair : image.renames) {
            all.push_back(pair.first);
            // Both names are needed: an undo run reports the original name as the new one.
            all.push_back(pair.second);
        }
    }
    return all;
}

bool FilePlan::reversible() const
{
    std::vector<std::vector<NameField>> fields_of;
    for (const Image& image : images_)
        fields_of.push_back(file_promise::bsp_fields(original_, image.start));
    bool overlapping = false;
    for (std::size_t i = 0; i < images_.size(); ++i) {
        for (std::size_t j = i + 1; j < images_.size(); ++j)
            overlapping = overlapping || names_overlap(fields_of[i], fields_of[j]);
    }
    if (!overlapping) {
        for (std::size_t i = 0; i < images_.size(); ++i) {
            if (!reversible_in(images_[i].renames, fields_of[i]))
                return false;
        }
        return true;
    }
    // Where name fields of two images overlap, a rename in one can alter the other, so all renames
    // are judged against all fields at once.
    std::vector<RenamePair> renames;
    for (const Image& image : images_)
        renames.insert(renames.end(), image.renames.begin(), image.renames.end());
    return reversible_in(renames, fields(original_));
}

// ---------------------------------------------------------------------------
// The promise

namespace {

long undo_checks = 0;

void print_undo_checks()
{
    std::fprintf(stderr, "undo checked on %ld changed files\n", undo_checks);
}

}  // namespace

void note_undo_checked()
{
    static const bool registered = (std::atexit(print_undo_checks), true);
    (void)registered;
    ++undo_checks;
}

// Writes to the real stderr, not the captured console. std::abort skips the exit handlers, so the
// scratch folder stays behind.
void violation(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "\n*** broken promise: %s\n%s\n", what, detail.c_str());
    std::abort();
}

std::vector<std::string> reported_names(const std::string& console, const std::vector<std::string>& new_names)
{
    static const std::string head = "- Renaming \"";
    std::vector<std::string> names;
    // Moves on by one byte only, so a head that lies inside an old name is tried as well.
    for (std::size_t at = console.find(head); at != std::string::npos; at = console.find(head, at + 1)) {
        const std::size_t old_start = at + head.size();
        // The old name is at most 16 bytes of any value; every split that
        // ends in a listed new name counts.
        for (std::size_t len = 0; len <= 16 && old_start + len <= console.size(); ++len) {
            for (const std::string& newname : new_names) {
                const std::string tail = "\" to \"" + newname + "\"\n";
                // An old name may itself hold quotes, so each length is tried against each listed
                // name. For "wall" to "x", length 4 matches and adds both wall and x.
                if (console.compare(old_start + len, tail.size(), tail) == 0) {
                    names.push_back(console.substr(old_start, len));
                    names.push_back(newname);
                }
            }
        }
    }
    return names;
}

namespace {

// The file kept its length, and every byte that changed lies inside the name
// field of a header that a report names (by its name before or after).
void check_changes(const bytes& before, const bytes& after, const std::vector<NameField>& fields,
                   const std::vector<std::string>& reported, const char* what)
{
    const std::string broken =
        file_promise::first_violation(before, after, file_promise::positions(fields), file_promise::named_in(reported));
    if (!broken.empty())
        violation(what, broken);
}

}  // namespace

void check_changed_flags(const mapentry* maps, bool test)
{
    for (const mapentry* map = maps; map; map = map->next) {
        for (const texentry* tex = map->textures; tex; tex = tex->next) {
            // Test mode may mark nothing as changed; otherwise a changed entry must also have been
            // found.
            if (tex->changed && (test || !tex->found))
                violation("a rename counted as changed that was not written");
        }
    }
}

void check_round_trip(const FilePlan& plan, const bytes& original, const bytes& after_normal,
                      const std::string& renamed, const bytes& after_undo, const std::string& undone,
                      const std::string& label)
{
    check_changes(original, after_normal, plan.fields(original), reported_names(renamed, plan.names()), "normal run");
    // The undo run starts from the renamed file, so its fields are read from there and not from
    // the original.
    check_changes(after_normal, after_undo, plan.fields(after_normal), reported_names(undone, plan.names()),
                  "undo run");
    // The byte checks above hold for every plan; only the comparison with the original needs a
    // reversible one.
    if (!plan.reversible())
        return;
    if (after_normal != original)
        note_undo_checked();
    if (after_undo != original)
        violation("undo did not give back the original bytes", label + "\n" + renamed + "---\n" + undone);
}
