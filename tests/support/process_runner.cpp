#include "support/process_runner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "support/ordinary_user.h"

namespace {

struct Pipe {
    int read_end = -1;
    int write_end = -1;
    bool open()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        read_end = fds[0];
        write_end = fds[1];
        return true;
    }
};

// Opens a pseudo-terminal pair; returns the master and fills in the slave's name.
int open_terminal(std::string& slave_name)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return -1;
    slave_name = ptsname(master);
    return master;
}

// What a shell gives a program it starts: every signal at its default action
// and none blocked. A test runner may ignore SIGPIPE, and an ignored signal
// would stay ignored across exec and hide a death by it.
void default_signals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &action, nullptr);  // refused for SIGKILL and SIGSTOP, which need nothing
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Applies the setup's changes to the child's standard streams and limits,
// after the streams have been put in place.
bool change_streams(const RunSetup& setup)
{
    if (setup.close_stdin)
        close(0);
    if (setup.close_stdout)
        close(1);
    if (setup.stdout_to_full) {
        const int full = open("/dev/full", O_WRONLY);
        if (full < 0 || dup2(full, 1) < 0)
            return false;
    }
    if (setup.close_stderr)
        close(2);
    if (setup.memory_limit > 0) {
        const rlimit limit = {static_cast<rlim_t>(setup.memory_limit), static_cast<rlim_t>(setup.memory_limit)};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            return false;
    }
    if (setup.file_size_limit >= 0) {
        const rlimit limit = {static_cast<rlim_t>(setup.file_size_limit), static_cast<rlim_t>(setup.file_size_limit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
            return false;
    }
    return true;
}

[[noreturn]] void exec_child(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                             int in_fd, int out_fd, const std::string& slave_name, int err_fd, const RunSetup& setup)
{
    default_signals();
    if (slave_name.empty())
        setpgid(0, 0);
    if (!slave_name.empty()) {
        setsid();
        out_fd = open(slave_name.c_str(), O_RDWR);
        termios mode;
        if (out_fd < 0 || tcgetattr(out_fd, &mode) != 0)
            _exit(126);
        cfmakeraw(&mode);
        tcsetattr(out_fd, TCSANOW, &mode);
    }
    // The program is opened before the switch to an ordinary user, who may
    // not reach the build folder (a checkout under a private folder).
    const int exe_fd = setup.ordinary_user ? open(exe.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 || chdir(cwd.c_str()) != 0 ||
        !change_streams(setup) || (setup.ordinary_user && (exe_fd < 0 || !become_ordinary_user())))
        _exit(126);
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != exe_fd)
            close(fd);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (exe_fd >= 0)
        fexecve(exe_fd, argv.data(), environ);
    // A launcher such as wine is named without a folder and found on PATH.
    execvp(exe.c_str(), argv.data());
    _exit(127);
}

// Reads what is there; false at end of data (a terminal master gives EIO then).
bool drain(int fd, std::string& into)
{
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
        into.append(chunk, static_cast<size_t>(n));
        return true;
    }
    return n < 0 && errno == EINTR;
}

}  // namespace

// Writes the input and closes standard input, so that the program sees its end.
void feed_input(int fd, const std::string& input)
{
    if (!input.empty() && write(fd, input.data(), input.size()) < 0) {
        // The program may end without reading its input; that is its right.
    }
    close(fd);
}

RunResult run_program(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& input, StdoutKind kind, int timeout_ms)
{
    return run_program(exe, args, cwd, input, kind, RunSetup{}, timeout_ms);
}

RunResult run_program(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& input, StdoutKind kind, const RunSetup& setup, int timeout_ms)
{
    std::signal(SIGPIPE, SIG_IGN);
    RunResult result;
    Pipe in, out, err;
    std::string slave_name;
    int out_read = -1;
    if (!in.open() || !err.open())
        return result;
    if (kind == StdoutKind::terminal) {
        out_read = open_terminal(slave_name);
    } else if (out.open()) {
        out_read = out.read_end;
#ifdef F_SETPIPE_SZ
        if (setup.stdout_reader_quits)
            fcntl(out.write_end, F_SETPIPE_SZ, 4096);
#endif
    }
    if (out_read < 0)
        return result;

    const pid_t pid = fork();
    if (pid == 0)
        exec_child(exe, args, cwd, in.read_end, out.write_end, slave_name, err.write_end, setup);
    close(in.read_end);
    close(err.write_end);
    if (out.write_end >= 0)
        close(out.write_end);

    bool action_pending = static_cast<bool>(setup.action);
    if (!action_pending)
        feed_input(in.write_end, setup.close_stdin ? "" : input);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    pollfd fds[2] = {{out_read, POLLIN, 0}, {err.read_end, POLLIN, 0}};
    int open_streams = 2;
    int status = 0;
    bool exited = false;
    while (open_streams > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            result.timed_out = true;
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            break;
        }
        // A terminal master never reports end of data while the slave could be
        // reopened; once the program has ended, what is left is read and done.
        if (poll(fds, 2, exited ? 0 : 50) == 0) {
            if (exited)
                break;
            if (waitpid(pid, &status, WNOHANG) == pid)
                exited = true;
            continue;
        }
        for (pollfd& p : fds) {
            if (p.fd >= 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
                if (!drain(p.fd, p.fd == out_read ? result.out : result.err)) {
                    p.fd = -1;
                    --open_streams;
                }
            }
        }
        if (setup.stdout_reader_quits && fds[0].fd >= 0 && result.out.find('\n') != std::string::npos) {
            close(out_read);
            out_read = fds[0].fd = -1;
            --open_streams;
        }
        if (action_pending && (result.out.find(setup.when_output) != std::string::npos ||
                               result.err.find(setup.when_output) != std::string::npos)) {
            action_pending = false;
            setup.action();
            feed_input(in.write_end, setup.close_stdin ? "" : input);
        }
    }
    if (action_pending)
        close(in.write_end);
    if (out_read >= 0)
        close(out_read);
    close(err.read_end);
    if (!exited)
        waitpid(pid, &status, 0);
    if (!result.timed_out && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    if (!result.timed_out && WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}
