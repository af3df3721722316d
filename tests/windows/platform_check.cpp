// Checks the Windows side of the platform layer against the real system calls
// (run under wine by `make test-wine`). The unit tests are POSIX-only, and the
// end-to-end scenarios cannot make a file "held open by another program" from
// the Linux side, so these cases are checked here, in a Windows program.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "base/platform.h"
#include "base/whole_file.h"
#include "mapfiles/binfile.h"

namespace {

int passed = 0;
int failed = 0;
int skipped = 0;

// Prints one result line and counts it.
void check(bool ok, const char* why)
{
    std::printf("%s: %s\n", ok ? "ok     " : "FAILED ", why);
    ++(ok ? passed : failed);
}

// Prints why a case could not be checked on this system and counts it.
void skip(const char* why, const char* reason)
{
    std::printf("skipped: %s (%s)\n", why, reason);
    ++skipped;
}

// True when the system itself lets this user open the file for writing.
bool system_allows_writing(const std::string& path)
{
    const HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

// What open_target made of `path`: opened, or refused, or neither (not found).
enum class Outcome { opened, refused, not_found };

Outcome open_outcome(const std::string& path)
{
    OpenStatus status;
    const unique_file stream = open_target(path.c_str(), status);
    if (stream)
        return Outcome::opened;
    return status.failure == open_failure::refused ? Outcome::refused : Outcome::not_found;
}

// Creates or replaces the file with `content`.
void write_file(const std::string& path, const char* content)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out) {
        std::fputs(content, out);
        std::fclose(out);
    }
}

// The file's bytes, or "" when it cannot be read.
std::string read_file(const std::string& path)
{
    std::string content;
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(in)) != EOF;)
            content += char(c);
        std::fclose(in);
    }
    return content;
}

// A fresh folder under the system's temporary folder.
std::string make_scratch()
{
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    const std::string dir = std::string(base) + "mipshift-check-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// Refused opens are told from missing files: folders, read-only files and
// files held open without sharing are refused.
void check_refused_opens(const std::string& dir)
{
    const std::string plain = dir + "\\plain.pak";
    write_file(plain, "PACK");
    check(open_outcome(plain) == Outcome::opened, "a writable file opens");
    check(open_outcome(dir + "\\missing.pak") == Outcome::not_found, "a missing file is not found, not refused");
    check(open_outcome(dir + "\\nowhere\\x.pak") == Outcome::not_found, "a missing folder is not found");

    CreateDirectoryA((dir + "\\maps.pak").c_str(), nullptr);
    check(open_outcome(dir + "\\maps.pak") == Outcome::refused, "a directory is refused");

    const std::string readonly = dir + "\\readonly.pak";
    write_file(readonly, "PACK");
    SetFileAttributesA(readonly.c_str(), FILE_ATTRIBUTE_READONLY);
    // wine keeps the attribute as Unix permissions, which do not bind root.
    if (system_allows_writing(readonly))
        skip("a read-only file is refused", "the system lets this user write read-only files: wine run as root");
    else
        check(open_outcome(readonly) == Outcome::refused, "a read-only file is refused");
    SetFileAttributesA(readonly.c_str(), FILE_ATTRIBUTE_NORMAL);

    // A handle that does not share the file, as another program's would.
    const std::string held = dir + "\\held.pak";
    write_file(held, "PACK");
    const HANDLE holder =
        CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(holder != INVALID_HANDLE_VALUE, "the file can be held open without sharing");
    check(open_outcome(held) == Outcome::refused, "a file held open by another program is refused");
    CloseHandle(holder);
    check(open_outcome(held) == Outcome::opened, "the same file opens once it is let go");
}

// Both separators, the working folder, binary streams, 64-bit seeks, sizes.
void check_paths_and_streams(const std::string& dir)
{
    CreateDirectoryA((dir + "\\maps").c_str(), nullptr);
    write_file(dir + "\\maps\\custom.bsp", "x");
    check(open_outcome(dir + "\\maps\\custom.bsp") == Outcome::opened, "\"\\\" separates folders");
    check(open_outcome(dir + "/maps/custom.bsp") == Outcome::opened, "\"/\" separates folders");
    check(change_directory(dir.c_str()) && open_outcome("maps\\custom.bsp") == Outcome::opened,
          "a relative path with \"\\\" after changing the working directory");
    check(!change_directory((dir + "\\nowhere").c_str()), "changing to a missing folder fails");

    // Text mode would write "a\r\nb".
    const std::string text = dir + "\\text.txt";
    std::FILE* out = std::fopen(text.c_str(), "w");
    set_binary_mode(out);
    std::fputs("a\nb", out);
    std::fclose(out);
    check(read_file(text) == "a\nb", "binary mode writes \"\\n\" as one byte");

    std::FILE* file = std::fopen(text.c_str(), "rb");
    check(!is_terminal(file), "a file is no console");
    check(terminal_columns(file) == 0, "a file has no columns");
    check(stream_size(file) == 3, "the size of an open file");
    std::fclose(file);

    check(path_for_display("id1/maps/e1m1.bsp") == "id1\\maps\\e1m1.bsp", "paths are shown with \"\\\"");
    check(text_with_system_line_ends("a\nb\n") == "a\r\nb\r\n", "text files get CRLF line ends");
    // Run by make, never from Explorer: no console of its own to keep open.
    check(!window_closes_with_program(console_facts()), "a program started by a script does not wait for Enter");
}

// Positioned reads and writes through the OVERLAPPED offset: beyond 2 GiB,
// at the end of the file, and without moving what the other one reads.
void check_positioned_io(const std::string& dir)
{
    const std::string big = dir + "\\big.pak";
    write_file(big, "PACK");
    OpenStatus status;
    unique_file data = open_target(big.c_str(), status);
    check(data != nullptr, "a target opens for positioned transfers");
    if (!data)
        return;
    const long long beyond_2gib = 3LL * 1024 * 1024 * 1024;
    const char record[] = "wall1";
    check(write_at(data.get(), beyond_2gib, record, sizeof record), "a positioned write beyond 2 GiB");
    char back[sizeof record] = {};
    check(read_at(data.get(), beyond_2gib, back, sizeof back) && std::string(back) == record,
          "a positioned read beyond 2 GiB");
    char sig[4] = {};
    check(read_at(data.get(), 0, sig, sizeof sig) && std::string(sig, 4) == "PACK", "a positioned read at 0");
    check(!read_at(data.get(), beyond_2gib + 2, back, sizeof back), "a read across the end of the file is short");
    check(stream_size(data.get()) == beyond_2gib + static_cast<long long>(sizeof record), "the size after it");
    check(save_and_close(std::move(data)) == 0, "flushed to the device and closed");
    DeleteFileA(big.c_str());
}

// While a target is open for renaming no other program may write it, and a
// file that another program writes is refused; a device is never opened.
void check_write_sharing(const std::string& dir)
{
    const std::string path = dir + "\\shared.pak";
    write_file(path, "PACK");
    OpenStatus status;
    {
        const unique_file held = open_target(path.c_str(), status);
        check(held != nullptr, "a target opens");
        const HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        check(writer == INVALID_HANDLE_VALUE, "no other program may write a target while it is open");
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
        check(open_outcome(path) == Outcome::refused, "a second open for renaming is refused");
    }
    const HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(writer != INVALID_HANDLE_VALUE, "another program can write the file");
    check(open_outcome(path) == Outcome::refused, "a file that another program writes is refused");
    CloseHandle(writer);
    check(open_outcome(path) == Outcome::opened, "the same file opens once it is let go");
    check(open_outcome("NUL") == Outcome::refused, "a device is refused");
}

// The whole-file writer's moves: a new file, one that may not be replaced,
// one replaced, one that another program holds open; no temporary file stays.
void check_whole_file(const std::string& dir)
{
    CreateDirectoryA((dir + "\\whole").c_str(), nullptr);
    const std::string path = dir + "\\whole\\out.ini";
    check(write_whole_file(path, "one", false).result == whole_file_result::written && read_file(path) == "one",
          "a whole file is written");
    check(write_whole_file(path, "two", false).result == whole_file_result::exists && read_file(path) == "one",
          "an existing file is not replaced without leave");
    check(write_whole_file(path, "three", true).result == whole_file_result::written && read_file(path) == "three",
          "an existing file is replaced with leave");
    const HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    const WholeFileStatus held = write_whole_file(path, "four", true);
    CloseHandle(holder);
    check(held.result == whole_file_result::failed && read_file(path) == "three",
          "a file held open without delete sharing stays as it was");
    int names = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "\\whole")) {
        (void)entry;
        ++names;
    }
    check(names == 1, "no temporary file stays");
}

// The descriptor that a file opened first gets in a copy of this program
// started without any standard handle, or -1 when it cannot be told.
int first_descriptor_without_standard_handles(const std::string& file)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = "\"" + std::string(self) + "\" --first-descriptor \"" + file + "\"";
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;  // and all three handles left null
    PROCESS_INFORMATION child = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &child))
        return -1;
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return static_cast<int>(status);
}

// A map file opened in a process started without standard handles must not
// take descriptor 0, 1 or 2, or console text would be written into it.
void check_missing_standard_handles(const std::string& dir)
{
    const std::string map = dir + "\\plain.pak";
    const int fd = first_descriptor_without_standard_handles(map);
    const std::string why =
        "without standard handles a new file gets no standard descriptor (it got " + std::to_string(fd) + ")";
    check(fd > 2, why.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    // The child of check_missing_standard_handles: reports by exit status.
    if (argc == 3 && std::string(argv[1]) == "--first-descriptor") {
        OpenStatus status;
        const unique_file stream = open_target(argv[2], status);
        return stream ? _fileno(stream.get()) : 255;
    }
    const std::string dir = make_scratch();
    check_refused_opens(dir);
    check_paths_and_streams(dir);
    check_positioned_io(dir);
    check_write_sharing(dir);
    check_whole_file(dir);
    check_missing_standard_handles(dir);
    // Leave the folder before removing it with everything in it.
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(ec), ec);
    std::filesystem::remove_all(dir, ec);
    std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    return failed == 0 ? 0 : 1;
}
