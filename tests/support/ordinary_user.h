// Cases that need an ordinary user, for example a read-only file that must
// stay unwritten, run as the user nobody when the tests run as root (as CI
// does): root may write to any file, so such a case would otherwise pass or
// be skipped without checking anything.
#pragma once

#include <functional>
#include <string>

// True when this process may write to any file.
bool running_as_root();

// As root, gives `path` and everything below it to the user that
// become_ordinary_user() switches to; does nothing otherwise. False when
// that fails.
bool hand_to_ordinary_user(const std::string& path);

// In a child process: as root, switches for good to the user nobody; does
// nothing otherwise. False when that fails.
bool become_ordinary_user();

struct UserRun {
    int status = -1;  // what `work` returned, or -1 when the child did not end normally
    std::string out;  // what `work` put in its argument
};

// Runs `work` in a child process as an ordinary user and brings back its
// status and text. A child that cannot switch user ends with status 125
// and says so in `out`.
UserRun run_as_ordinary_user(const std::function<int(std::string& out)>& work);
