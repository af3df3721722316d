// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <string>

#include "mapbuilder.h"

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes `content` to `name` inside the folder (creating sub-folders).
    std::string write(const std::string& name, const bytes& content) const;
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};

bytes read_bytes(const std::string& path);
std::string read_text(const std::string& path);

// The names in `dir`, sorted, each followed by a blank: to see that no
// temporary file stays behind.
std::string folder_listing(const std::string& dir);

// Runs the test body inside `dir` and goes back to the previous folder after.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::string previous_;
};
