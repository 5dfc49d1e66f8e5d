#include "base/process.hpp"

#include "base/error.hpp"
#include "base/fd.hpp"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace folvyn {

namespace {

// Closes every descriptor from `first` up, but `keep`.
void close_from(int first, int keep)
{
    if (keep >= first) {
        if (keep > first)
            ::syscall(SYS_close_range, unsigned(first), unsigned(keep - 1), 0u);
        ::syscall(SYS_close_range, unsigned(keep + 1), ~0u, 0u);
    } else {
        ::syscall(SYS_close_range, unsigned(first), ~0u, 0u);
    }
}

// The child between fork and exec: only async-signal-safe calls. A failure
// goes back through `report` as the errno, then the child ends.
[[noreturn]] void become_program(char* const* argv, const SpawnSetup& setup, int highest, int report)
{
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &default_action, nullptr);
    const bool apart = setup.detach == Detach::session ? ::setsid() >= 0 : ::setpgid(0, 0) == 0;
    bool ready = apart;
    if (setup.umask)
        ::umask(*setup.umask);
    for (int fd = STDIN_FILENO; ready && fd <= STDERR_FILENO; ++fd) {
        bool given = false;
        for (const auto& each : setup.descriptors)
            given = given || each.second == fd;
        if (given)
            continue;
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        ready = null >= 0 && (null == fd || (::dup2(null, fd) == fd && ::close(null) == 0));
    }
    for (const auto& [ours, theirs] : setup.descriptors)
        ready = ready && ::dup2(ours, theirs) == theirs;
    if (ready) {
        // No descriptor of ours (a catalog, a hand-off's socket) goes along.
        close_from(highest + 1, report);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv[0], argv, environ);
    }
    const int code = errno;
    (void)!::write(report, &code, sizeof code);
    ::_exit(127);
}

} // namespace

pid_t spawn_detached(
    const std::filesystem::path& program, const std::vector<std::string>& arguments, const SpawnSetup& setup)
{
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int highest = STDERR_FILENO;
    for (const auto& given : setup.descriptors)
        highest = std::max(highest, given.second);

    // The report pipe closes at the exec (close-on-exec) or carries the errno;
    // its writing end is above every number the program is given.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw Error(std::strerror(errno));
    UniqueFd report_read(ends[0]);
    UniqueFd report_write(::fcntl(ends[1], F_DUPFD_CLOEXEC, highest + 1));
    const int duplicate_error = errno;
    ::close(ends[1]);
    if (!report_write)
        throw Error(std::strerror(duplicate_error));

    // No handler of ours may run in the child before it has the defaults.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = ::fork();
    if (pid == 0)
        become_program(argv.data(), setup, highest, report_write.get());
    const int fork_error = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0)
        throw Error(std::strerror(fork_error));
    report_write.reset();

    if (const std::optional<int> code = read_exec_failure(report_read.get())) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        throw Error(std::strerror(*code));
    }
    return pid;
}

std::optional<int> read_exec_failure(int report)
{
    int code = 0;
    std::size_t got = 0;
    while (got < sizeof code) {
        const ssize_t n = ::read(report, reinterpret_cast<char*>(&code) + got, sizeof code - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got != sizeof code)
        return std::nullopt;
    return code;
}

void reap_in_background(pid_t pid)
{
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
    }).detach();
}

} // namespace folvyn
