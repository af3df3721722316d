#include "measured_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

const char* const out_name = "bench-stdout.txt";
const char* const err_name = "bench-stderr.txt";

// The child's side: standard streams, tracing if the system grants it, then
// the program; never returns. It writes nothing itself, so that every byte
// in its counters is the program's.
[[noreturn]] void start_child(const std::string& exe, const std::vector<std::string>& args, const std::string& folder,
                              int cpu_limit_seconds)
{
    if (cpu_limit_seconds > 0) {
        // SIGXCPU at the limit; should it be caught, SIGKILL a little later.
        const struct rlimit limit = {rlim_t(cpu_limit_seconds), rlim_t(cpu_limit_seconds) + 2};
        if (setrlimit(RLIMIT_CPU, &limit) != 0)
            _exit(126);
    }
    if (chdir(folder.c_str()) != 0)
        _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(126);
    close(in);
    close(out);
    close(err);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
}

// Reads "key: value" lines of a /proc file into the named counters.
int64_t proc_value(const std::string& text, const char* key)
{
    std::istringstream lines(text);
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(lines, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stoll(line.substr(prefix.size()));
    }
    return -1;
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void read_io_counters(pid_t pid, RunFigures& figures)
{
    const std::string io = read_text("/proc/" + std::to_string(pid) + "/io");
    figures.rchar = proc_value(io, "rchar");
    figures.wchar = proc_value(io, "wchar");
    figures.read_bytes = proc_value(io, "read_bytes");
    figures.syscr = proc_value(io, "syscr");
    figures.syscw = proc_value(io, "syscw");
}

// User and system time from /proc/<pid>/stat: the 14th and 15th fields,
// counted after the command name in parentheses, which may hold spaces.
double cpu_seconds_of(pid_t pid)
{
    const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string field;
    long long ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14)
            ticks += std::stoll(field);
    }
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// The time the program spent on a processor, user and system together, in
// nanoseconds from /proc/<pid>/schedstat where the kernel keeps it (the ticks
// of /proc/<pid>/stat count in hundredths of a second, too coarse for a run
// of a few of them); else from the ticks.
double precise_cpu_seconds_of(pid_t pid)
{
    std::istringstream fields(read_text("/proc/" + std::to_string(pid) + "/schedstat"));
    long long nanoseconds = 0;
    if (fields >> nanoseconds && nanoseconds > 0)
        return double(nanoseconds) / 1e9;
    return cpu_seconds_of(pid);
}

int exit_status(int wait_status)
{
    return wait_status >= 0 && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

// Follows a traced child from its exec stop to its end. Returns the status
// from waitpid once it is reaped.
int follow_traced(pid_t pid, RunFigures& figures, Clock::time_point& end)
{
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, 0) < 0)
            return -1;
        if (WIFEXITED(status) || WIFSIGNALED(status))
            return status;
        int pass_signal = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            end = Clock::now();
            read_io_counters(pid, figures);
            const std::string proc_status = read_text("/proc/" + std::to_string(pid) + "/status");
            figures.peak_rss_kib = proc_value(proc_status, "VmHWM");
            figures.peak_exact = figures.peak_rss_kib >= 0;
            figures.cpu_seconds = precise_cpu_seconds_of(pid);
        } else if (WSTOPSIG(status) == SIGTRAP && !figures.peak_exact) {
            // The stop after exec: from here on only the exit is of interest.
            ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
        } else {
            pass_signal = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(intptr_t(pass_signal)));
    }
}

// Waits for an untraced child: counters while it is a zombie, then rusage.
int follow_untraced(pid_t pid, RunFigures& figures, Clock::time_point& end)
{
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0)
        return -1;
    end = Clock::now();
    read_io_counters(pid, figures);
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) < 0)
        return -1;
    figures.peak_rss_kib = usage.ru_maxrss;
    figures.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return status;
}

int64_t file_length(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

}  // namespace

RunFigures measured_run(const std::string& exe, const std::vector<std::string>& args, const std::string& folder,
                        int cpu_limit_seconds)
{
    RunFigures figures;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return figures;
    if (pid == 0)
        start_child(exe, args, folder, cpu_limit_seconds);
    // A traced child stops at its exec; one that could not be traced runs
    // to its end. Either way it stays waitable.
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (waitid(P_PID, id_t(pid), &info, WEXITED | WSTOPPED | WNOWAIT) != 0)
        return figures;
    const bool traced = info.si_code == CLD_TRAPPED || info.si_code == CLD_STOPPED;
    Clock::time_point end = start;
    const int status = traced ? follow_traced(pid, figures, end) : follow_untraced(pid, figures, end);
    figures.status = exit_status(status);
    figures.signal = status >= 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    figures.wall_seconds = std::chrono::duration<double>(end - start).count();
    figures.out = read_text(folder + "/" + out_name);
    figures.console_bytes = file_length(folder + "/" + out_name) + file_length(folder + "/" + err_name);
    return figures;
}
