/*
 * Gives tests a throwaway folder, binary file access and a temporary change of working directory.
 * Both classes act in the constructor and undo it in the destructor, so a test that an assertion
 * ends early still cleans up. A WorkingDirectory inside a ScratchDir has to end first, so that the
 * process has left the folder before it is removed.
 */
#include "support/scratch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

ScratchDir::ScratchDir()
{
    // mkdtemp() replaces the six X in place, so templ holds the real name afterwards.
    std::string templ = (fs::temp_directory_path() / "mipshift-test-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // Tests make files read-only; give the owner back the right to remove them.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // The ec form swallows a failed removal; an exception leaving a destructor would end the
    // program.
    fs::remove_all(path_, ec);
}

std::string ScratchDir::write(const std::string& name, const bytes& content) const
{
    const fs::path target = fs::path(path_) / name;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return target.string();
}

std::string ScratchDir::write(const std::string& name, const std::string& content) const
{
    return write(name, bytes(content.begin(), content.end()));
}

bytes read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);  // fails for all but a regular file
    if (ec)
        return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Large real maps are read many times over in the fault sweeps: in one piece.
    bytes content(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size()));
    // Keeps what was really read: a file that shrank since file_size() gives fewer bytes, one that
    // could not be opened gives none.
    content.resize(static_cast<size_t>(in.gcount()));
    return content;
}

std::string read_text(const std::string& path)
{
    const bytes content = read_bytes(path);
    return std::string(content.begin(), content.end());
}

WorkingDirectory::WorkingDirectory(const std::string& dir) : previous_(fs::current_path().string())
{
    fs::current_path(dir);
}

WorkingDirectory::~WorkingDirectory()
{
    std::error_code ec;
    fs::current_path(previous_, ec);
}

std::string folder_listing(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order. Files b and a give "a b ", an empty folder an empty
    // string.
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}
