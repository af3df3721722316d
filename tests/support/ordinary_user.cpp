/*
 * Runs a test's work in a forked child that gives up root; its text comes back through a pipe, its
 * result as the exit status. For a user other than root, handing over files and switching user
 * succeed without doing anything.
 */
#include "support/ordinary_user.h"

#include <filesystem>
#include <system_error>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The user and group nobody on Debian and most other systems.
constexpr uid_t nobody_user = 65534;
constexpr gid_t nobody_group = 65534;

// Writes all of `text` to `fd`; false when a write fails.
bool write_all(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

bool running_as_root()
{
    return geteuid() == 0;
}

bool hand_to_ordinary_user(const std::string& path)
{
    if (!running_as_root())
        return true;
    if (lchown(path.c_str(), nobody_user, nobody_group) != 0)
        return false;
    std::error_code ec;
    // A symbolic link is itself handed over but not followed.
    if (!fs::is_directory(fs::symlink_status(path, ec)))
        return true;
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (lchown(it->path().c_str(), nobody_user, nobody_group) != 0)
            return false;
    }
    // An error while walking also ends the loop and is reported here.
    return !ec;
}

bool become_ordinary_user()
{
    if (!running_as_root())
        return true;
    // The groups go first: after setuid() the process lacks the right to change them.
    return setgroups(0, nullptr) == 0 && setgid(nobody_group) == 0 && setuid(nobody_user) == 0;
}

UserRun run_as_ordinary_user(const std::function<int(std::string& out)>& work)
{
    UserRun run;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        run.out = "no pipe to the child";
        return run;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        run.out = "no child process";
        return run;
    }
    if (child == 0) {
        close(pipe_fds[0]);
        std::string out;
        int status = 125;
        if (become_ordinary_user())
            status = work(out);
        else
            out = "could not become the user nobody";
        // _exit() skips the exit handlers and stream buffers copied from the parent. Only the low
        // eight bits of the status arrive: 256 reads as 0.
        _exit(write_all(pipe_fds[1], out) ? status : 124);
    }
    // While the parent held this end open, its read loop would never see the end of data.
    close(pipe_fds[1]);
    char chunk[4096];
    // Read before waiting: a child with more text than the pipe holds blocks until someone reads.
    for (ssize_t n; (n = read(pipe_fds[0], chunk, sizeof chunk)) > 0;)
        run.out.append(chunk, std::size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}
