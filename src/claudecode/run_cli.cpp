#include "claudecode/run_cli.hpp"

#include "base/error.hpp"
#include "base/fd.hpp"
#include "base/process.hpp"
#include "base/unicode.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <utility>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace folvyn::claudecode {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t detail_limit = 400;
constexpr std::size_t output_cap = std::size_t{16} << 20;
constexpr std::size_t error_cap = std::size_t{64} << 10;
// After the program has ended, how long its pipes are read for what is left
// (a descendant that left the process group may hold them open).
constexpr auto drain_limit = std::chrono::seconds(2);

std::string system_text(int code) { return std::generic_category().message(code); }

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

Pipe make_pipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw Error(system_text(errno));
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void set_nonblocking(const UniqueFd& fd)
{
    int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) < 0)
        throw Error(system_text(errno));
}

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end
// the whole program. It is blocked on this thread for the run; a pending
// one is taken back before the old mask returns.
class SigpipeBlock {
public:
    SigpipeBlock()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~SigpipeBlock()
    {
        sigset_t pending;
        if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1 && !sigismember(&m_old, SIGPIPE)) {
            const timespec zero{};
            sigtimedwait(&m_pipe, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_old;
};

// The keeper: a process of ours that stands between this thread and the
// program. It is a child subreaper, so whatever the program starts stays
// below it even after leaving the program's process group or session
// (setsid) or losing its own parent. When the program ends, and when it is
// told to stop (SIGTERM, also sent by the kernel when the thread that
// started it ends, the program's exit included), it kills and reaps every
// descendant, then exits with the program's status (128 + the signal for a
// killed one). Between fork and exec only async-signal-safe calls are made.
namespace keeper {

// Closes every descriptor the keeper inherited: the program has its own
// copies, and a keeper that held other runs' pipes would delay their end.
void close_all_descriptors()
{
    if (::syscall(SYS_close_range, 0u, ~0u, 0u) == 0)
        return;
    rlimit limit{};
    rlim_t top = 65536;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < top)
        top = limit.rlim_cur;
    for (rlim_t fd = 0; fd < top; ++fd)
        ::close(static_cast<int>(fd));
}

// "/proc/self/task/<pid>/children" of a single-threaded process, written
// without the allocator.
void children_path(char (&path)[64])
{
    constexpr char head[] = "/proc/self/task/";
    constexpr char tail[] = "/children";
    char digits[24];
    int n = 0;
    for (auto pid = static_cast<unsigned long>(::getpid()); n == 0 || pid > 0; pid /= 10)
        digits[n++] = static_cast<char>('0' + pid % 10);
    std::size_t at = 0;
    for (char c : std::string_view(head))
        path[at++] = c;
    while (n > 0)
        path[at++] = digits[--n];
    for (char c : std::string_view(tail))
        path[at++] = c;
    path[at] = '\0';
}

// Sends SIGKILL to every child the kernel lists for the keeper. An unreaped
// child keeps its pid, so none of them can be another process.
void kill_children(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buffer[4096];
    long pid = 0;
    bool in_number = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] >= '0' && buffer[i] <= '9') {
                pid = pid * 10 + (buffer[i] - '0');
                in_number = true;
            } else if (in_number) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
                pid = 0;
                in_number = false;
            }
        }
    }
    if (in_number)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    ::close(fd);
}

// Kills the program's group and every descendant left, round by round:
// each one killed hands its own children to the keeper.
void end_descendants(pid_t program)
{
    char path[64];
    children_path(path);
    ::kill(-program, SIGKILL);
    const timespec pause{0, 5'000'000};
    for (;;) {
        kill_children(path);
        pid_t reaped = 0;
        while ((reaped = ::waitpid(-1, nullptr, WNOHANG)) > 0) { }
        if (reaped < 0 && errno == ECHILD)
            return;
        ::nanosleep(&pause, nullptr);
    }
}

void report_errno(int fd, int code)
{
    while (::write(fd, &code, sizeof code) < 0 && errno == EINTR) { }
}

// The program's side of the fork: its pipes, its own process group, default
// signals, then exec. Ends with the keeper.
[[noreturn]] void exec_program(pid_t keeper, const char* path, char* const* argv, int in, int out, int err, int status)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != keeper)
        ::_exit(127);
    ::setpgid(0, 0);
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
        report_errno(status, errno);
        ::_exit(127);
    }
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(path, argv, environ);
    report_errno(status, errno);
    ::_exit(127);
}

[[noreturn]] void run(pid_t parent, const char* path, char* const* argv, int in, int out, int err, int status)
{
    sigset_t watched;
    sigemptyset(&watched);
    for (int signal : {SIGCHLD, SIGTERM, SIGHUP, SIGINT})
        sigaddset(&watched, signal);
    ::sigprocmask(SIG_BLOCK, &watched, nullptr);
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &plain, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(127);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t self = ::getpid();
    const pid_t program = ::fork();
    if (program == 0)
        exec_program(self, path, argv, in, out, err, status);
    if (program < 0) {
        report_errno(status, errno);
        ::_exit(127);
    }
    close_all_descriptors();

    int code = 128 + SIGKILL;
    for (bool running = true; running;) {
        siginfo_t info;
        const int signal = ::sigwaitinfo(&watched, &info);
        if (signal < 0)
            continue;
        if (signal != SIGCHLD)
            break;
        int wait_status = 0;
        pid_t reaped = 0;
        while ((reaped = ::waitpid(-1, &wait_status, WNOHANG)) > 0) {
            if (reaped != program)
                continue;
            running = false;
            code = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                : WIFSIGNALED(wait_status)  ? 128 + WTERMSIG(wait_status)
                                            : 1;
        }
    }
    end_descendants(program);
    ::_exit(code & 0xff);
}

} // namespace keeper

// The started keeper, seen from this thread. The destructor stops it
// (SIGTERM: it ends everything below it) and reaps it, so no path out of a
// run leaves a zombie or a running process.
class Child {
public:
    explicit Child(pid_t pid)
        : m_pid(pid)
    {
    }
    ~Child()
    {
        if (!m_reaped)
            reap();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Whether the keeper has ended (the program and all it started with
    // it); it stays unreaped (WNOWAIT).
    bool ended() const
    {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno != EINTR)
                throw Error(system_text(errno));
        }
        return info.si_pid != 0;
    }

    // Stops what is left, waits for the keeper and answers the program's
    // exit code.
    int reap()
    {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        m_reaped = true;
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
    }

private:
    pid_t m_pid;
    bool m_reaped = false;
};

// Starts the keeper, which starts the program; fails with the system's
// reason when the program could not be started.
pid_t spawn_program(const std::filesystem::path& program, Pipe& in, Pipe& out, Pipe& err)
{
    const std::string path = program.string();
    std::array<std::string, 4> args{path, "--print", "--output-format", "text"};
    std::array<char*, 5> argv{args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    Pipe status = make_pipe();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        keeper::run(parent, path.c_str(), argv.data(), in.read.get(), out.write.get(), err.write.get(),
            status.write.get());
    if (pid < 0)
        throw_with_cause("cannot run " + path, system_text(errno));
    status.write.reset();
    // The report pipe closes at the exec (close-on-exec) or carries its errno.
    if (const std::optional<int> code = read_exec_failure(status.read.get())) {
        Child failed(pid);
        failed.reap();
        throw_with_cause("cannot run " + path, system_text(*code));
    }
    return pid;
}

// Output collected from one pipe; the descriptor closes at end of file.
// Standard output beyond its cap ends the run; of standard error only the
// beginning is kept (the message shows 400 characters of it).
struct Stream {
    UniqueFd fd;
    std::string text;
    std::size_t cap = 0;
    bool fail_over_cap = false;

    // Reads what is there.
    void read_some()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
            if (got > 0) {
                const auto size = static_cast<std::size_t>(got);
                if (text.size() + size > cap) {
                    if (fail_over_cap)
                        throw Error("Claude Code wrote more than " + std::to_string(cap >> 20) +
                            " MiB of output, far more than a reply; it was stopped");
                    text.append(buffer, cap - text.size());
                    continue;
                }
                text.append(buffer, size);
                continue;
            }
            if (got == 0) {
                fd.reset();
                return;
            }
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            throw_with_cause("could not read Claude Code's reply", system_text(errno));
        }
    }
};

// The prompt on its way into the program's standard input.
struct Feed {
    UniqueFd fd;
    std::string_view rest;

    // Writes what the pipe takes; closes the pipe once everything is in.
    void write_some()
    {
        while (!rest.empty()) {
            const ssize_t put = ::write(fd.get(), rest.data(), rest.size());
            if (put > 0) {
                rest.remove_prefix(static_cast<std::size_t>(put));
                continue;
            }
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            throw_with_cause("could not write the prompt to Claude Code",
                put == 0 ? std::string("the pipe accepted nothing") : system_text(errno));
        }
        fd.reset();
    }
};

// One wait of at most `wait` for any of the open descriptors.
void wait_for_io(Feed& feed, Stream& out, Stream& err, std::chrono::milliseconds wait)
{
    std::vector<pollfd> fds;
    if (feed.fd)
        fds.push_back({feed.fd.get(), POLLOUT, 0});
    if (out.fd)
        fds.push_back({out.fd.get(), POLLIN, 0});
    if (err.fd)
        fds.push_back({err.fd.get(), POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<std::int64_t>(0, wait.count())));
    if (ready < 0 && errno != EINTR)
        throw Error(system_text(errno));
    for (const pollfd& each : fds) {
        if (each.revents == 0)
            continue;
        if (feed.fd && each.fd == feed.fd.get())
            feed.write_some();
        else if (out.fd && each.fd == out.fd.get())
            out.read_some();
        else if (err.fd && each.fd == err.fd.get())
            err.read_some();
    }
}

std::string decoded(const std::string& bytes) { return std::string(trim_white_space(to_valid_utf8(bytes))); }

std::chrono::milliseconds until(Clock::time_point deadline)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

} // namespace

std::string run_claude_cli(
    const std::filesystem::path& program, std::string_view prompt, const std::atomic<bool>* stop, RunLimits limits)
{
    SigpipeBlock no_sigpipe;
    Pipe in = make_pipe();
    Pipe out = make_pipe();
    Pipe err = make_pipe();
    Child child(spawn_program(program, in, out, err));
    in.read.reset();
    out.write.reset();
    err.write.reset();

    Feed feed{std::move(in.write), prompt};
    Stream out_stream{std::move(out.read), {}, output_cap, true};
    Stream err_stream{std::move(err.read), {}, error_cap, false};
    set_nonblocking(feed.fd);
    set_nonblocking(out_stream.fd);
    set_nonblocking(err_stream.fd);

    // The limit runs from the end of the prompt; a program that never takes
    // its input is bounded by the same limit.
    feed.write_some();
    bool writing = static_cast<bool>(feed.fd);
    auto deadline = Clock::now() + limits.time_out;
    for (;;) {
        if (child.ended())
            break;
        if (stop && stop->load())
            throw Error("stopped");
        if (Clock::now() >= deadline) {
            child.reap();
            throw Error("Claude Code did not answer within " + std::to_string(limits.time_out.count() / 1000) +
                "s. Run `claude` in a terminal once to check it is signed in.");
        }
        wait_for_io(feed, out_stream, err_stream, std::min(limits.poll, until(deadline)));
        if (writing && !feed.fd) {
            writing = false;
            deadline = Clock::now() + limits.time_out;
        }
    }

    // The keeper has ended whatever the program left running; the pipes
    // give what was written before the end.
    feed.fd.reset();
    const auto drain_deadline = Clock::now() + drain_limit;
    while ((out_stream.fd || err_stream.fd) && Clock::now() < drain_deadline)
        wait_for_io(feed, out_stream, err_stream, std::min(limits.poll, until(drain_deadline)));
    const int exit_code = child.reap();

    const std::string answer = decoded(out_stream.text);
    if (exit_code != 0) {
        const std::string errors = decoded(err_stream.text);
        throw Error("Claude Code failed: " + first_characters(errors.empty() ? answer : errors, detail_limit));
    }
    if (answer.empty())
        throw Error("Claude Code returned nothing. Run `claude` in a terminal once to check it is signed in.");
    return answer;
}

} // namespace folvyn::claudecode
