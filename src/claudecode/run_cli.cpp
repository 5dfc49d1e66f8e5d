#include "claudecode/run_cli.hpp"

#include "base/error.hpp"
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
#include <spawn.h>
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
// After the program has ended, how long its pipes are read for what is left
// (a descendant that left the process group may hold them open).
constexpr auto drain_limit = std::chrono::seconds(2);

std::string system_text(int code) { return std::generic_category().message(code); }

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

Pipe make_pipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw Error(system_text(errno));
    return {Fd(fds[0]), Fd(fds[1])};
}

void set_nonblocking(const Fd& fd)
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

// The started program. Its pid is its process group's id; the group is
// killed only while the leader is not yet reaped, so the id cannot have
// been given to another process. The destructor kills and reaps whatever
// is left, so no path out of a run leaves a zombie or a running child.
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

    // Whether the program has ended; it stays unreaped (WNOWAIT).
    bool ended() const
    {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno != EINTR)
                throw Error(system_text(errno));
        }
        return info.si_pid != 0;
    }

    void kill_group() const
    {
        if (!m_reaped)
            ::kill(-m_pid, SIGKILL);
    }

    // Kills what is left of the group, waits for the program and answers its
    // exit code (128 + the signal for a killed one).
    int reap()
    {
        kill_group();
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

pid_t spawn_program(const std::filesystem::path& program, Pipe& in, Pipe& out, Pipe& err)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, in.read.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);

    const std::string path = program.string();
    std::array<std::string, 4> args{path, "--print", "--output-format", "text"};
    std::array<char*, 5> argv{args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    pid_t pid = -1;
    const int code = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (code != 0)
        throw_with_cause("cannot run " + path, system_text(code));
    return pid;
}

// Output collected from one pipe; the descriptor closes at end of file.
struct Stream {
    Fd fd;
    std::string text;

    // Reads what is there; false once nothing more will come.
    void read_some()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
            if (got > 0) {
                text.append(buffer, static_cast<std::size_t>(got));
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
    Fd fd;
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
    Stream out_stream{std::move(out.read), {}};
    Stream err_stream{std::move(err.read), {}};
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

    // Whatever the program left running in its group goes with it; then the
    // pipes give what was written before the end.
    child.kill_group();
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
