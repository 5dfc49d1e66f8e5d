#include "chrome/launch.hpp"

#include "base/error.hpp"
#include "base/fd.hpp"
#include "base/process.hpp"
#include "base/unicode.hpp"
#include "chrome/find_browser.hpp"
#include "chrome/session.hpp"
#include "chrome/transport.hpp"
#include "chrome/window.hpp"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace folvyn::chrome {

namespace {

// Chromium reads its commands from descriptor 3 and writes to descriptor 4.
constexpr int browser_reads = 3;
constexpr int browser_writes = 4;
// Descriptors below this number are the ones the child is given.
constexpr int first_free_descriptor = 10;
// The end of what the browser wrote to standard error, for the reason it stopped.
constexpr std::size_t kept_error_bytes = 16u << 10;
// How long a stopped browser's exit status and last words may take to arrive
// after its channel closed.
constexpr auto exit_report_wait = std::chrono::seconds(5);

// One started browser: its process, its channel, and what it said and how
// it ended once it has. The watcher threads hold it until the process ends.
struct Started {
    pid_t pid = 0;
    std::shared_ptr<Transport> transport;

    std::mutex mutex;
    std::condition_variable changed;
    std::string error_tail;
    bool error_closed = false;
    std::optional<int> exit_status;
};

// A descriptor numbered above the ones the child is given, so the child's
// duplications cannot overwrite it before they have read it.
UniqueFd moved_up(int fd)
{
    UniqueFd original(fd);
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, first_free_descriptor);
    if (high < 0)
        throw Error(std::strerror(errno));
    return UniqueFd(high);
}

struct Child {
    pid_t pid = 0;
    UniqueFd channel; // our end of the debugging channel
    UniqueFd errors; // the read end of the browser's standard error
};

// Starts the executable in a process group of its own (so a terminal's
// signals to the program do not reach it, and the group can be ended as
// one), the channel as descriptors 3 and 4, standard error to us, and none
// of our other descriptors.
Child spawn_browser(const std::filesystem::path& executable, const std::vector<std::string>& arguments)
{
    int pair[2];
    int error_pipe[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw Error(std::strerror(errno));
    UniqueFd ours(pair[0]);
    UniqueFd theirs = moved_up(pair[1]);
    if (::pipe2(error_pipe, O_CLOEXEC) != 0)
        throw Error(std::strerror(errno));
    UniqueFd error_read(error_pipe[0]);
    UniqueFd error_write = moved_up(error_pipe[1]);

    Child child;
    child.pid = spawn_detached(executable, arguments,
        SpawnSetup{{{error_write.get(), STDERR_FILENO}, {theirs.get(), browser_reads}, {theirs.get(), browser_writes}},
            Detach::process_group});
    child.channel = std::move(ours);
    child.errors = std::move(error_read);
    return child;
}

// Keeps the end of what the browser writes to standard error, and reads it
// to the end so the browser never blocks on a full pipe.
void keep_error_tail(std::shared_ptr<Started> started, int fd)
{
    UniqueFd owned(fd);
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        std::lock_guard lock(started->mutex);
        started->error_tail.append(buffer, static_cast<std::size_t>(got));
        if (started->error_tail.size() > kept_error_bytes)
            started->error_tail.erase(0, started->error_tail.size() - kept_error_bytes);
    }
    std::lock_guard lock(started->mutex);
    started->error_closed = true;
    started->changed.notify_all();
}

// Reaps the browser when it ends and closes its channel, so every call
// still waiting on it ends at once even when a child process of the browser
// holds the other end.
void watch_exit(std::shared_ptr<Started> started)
{
    int status = 0;
    while (::waitpid(started->pid, &status, 0) < 0 && errno == EINTR) { }
    started->transport->end();
    std::lock_guard lock(started->mutex);
    started->exit_status = status;
    started->changed.notify_all();
}

// Chromium's log lines begin with "[pid:tid:date:LEVEL:file(line)] ".
std::string last_words(std::string_view tail)
{
    std::string_view text = trim_white_space(tail);
    auto line_start = text.find_last_of('\n');
    std::string_view line = trim_white_space(line_start == std::string_view::npos ? text : text.substr(line_start + 1));
    if (line.starts_with('[')) {
        auto close = line.find("] ");
        if (close != std::string_view::npos)
            line = trim_white_space(line.substr(close + 2));
    }
    return clip_text(to_valid_utf8(line), 300);
}

std::string how_it_ended(int status)
{
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("ended by ") + ::strsignal(WTERMSIG(status));
    return "stopped";
}

[[noreturn]] void report_exit(Started& started, const std::filesystem::path& executable)
{
    std::unique_lock lock(started.mutex);
    started.changed.wait_for(
        lock, exit_report_wait, [&] { return started.exit_status.has_value() && started.error_closed; });
    std::string how = started.exit_status ? how_it_ended(*started.exit_status) : "its channel closed";
    std::string message = executable.string() + " exited as soon as it started (" + how + ")";
    std::string why = last_words(started.error_tail);
    lock.unlock();
    if (!started.exit_status)
        ::kill(-started.pid, SIGKILL);
    if (why.empty())
        throw Error(message);
    throw_with_cause(message, why);
}

struct Registry {
    std::mutex launching; // held for a whole launch, so one profile never gets two browsers
    std::mutex mutex;
    std::map<std::filesystem::path, std::shared_ptr<Started>> browsers;
};

Registry& registry()
{
    // Never destroyed: watcher threads may still run while the program exits.
    static Registry* instance = std::make_unique<Registry>().release();
    return *instance;
}

std::filesystem::path profile_key(const settings::BrowserLaunch& launch)
{
    return std::filesystem::absolute(launch.folder).lexically_normal();
}

std::string version_text(const Json& reply)
{
    auto product = reply.is_object() ? reply.find("product") : reply.end();
    if (product == reply.end() || !product->is_string() || product->get_ref<const std::string&>().empty())
        return "Chrome";
    return product->get<std::string>();
}

} // namespace

std::vector<std::string> browser_arguments(const settings::BrowserLaunch& launch)
{
    std::vector<std::string> arguments{
        "--remote-debugging-pipe",
        "--user-data-dir=" + std::filesystem::absolute(launch.folder).string(),
        "--disable-extensions",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-features=Translate,OptimizationGuideModelDownloading,AutomaticLazyImageLoading,"
        "AutomaticLazyFrameLoading,LazyImageLoading,LazyFrameLoading",
        "--disable-background-networking=false",
        "--hide-crash-restore-bubble",
        "--disable-backgrounding-occluded-windows",
        "--disable-renderer-backgrounding",
        "--disable-background-timer-throttling",
    };
    if (launch.window == settings::BrowserWindowMode::normal) {
        arguments.emplace_back("--start-maximized");
    } else {
        arguments.emplace_back("--window-position=-32000,-32000");
        arguments.emplace_back("--window-size=1280,900");
    }
    arguments.emplace_back("about:blank");
    return arguments;
}

std::shared_ptr<Transport> running_browser(const settings::BrowserLaunch& launch)
{
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    auto found = all.browsers.find(profile_key(launch));
    if (found == all.browsers.end())
        return nullptr;
    if (!found->second->transport->alive()) {
        all.browsers.erase(found);
        return nullptr;
    }
    return found->second->transport;
}

bool browser_running(const settings::BrowserLaunch& launch) { return running_browser(launch) != nullptr; }

std::string launch_browser(const settings::BrowserLaunch& launch, std::chrono::milliseconds answer_wait)
{
    Registry& all = registry();
    std::lock_guard launching(all.launching);
    if (auto transport = running_browser(launch)) {
        try {
            return version_text(CdpSession(transport, {}).call("Browser.getVersion"));
        } catch (const BrowserGone&) {
            // It ended just now: start a new one.
        }
    }
    std::filesystem::path executable = find_browser_executable(launch.browser_path);
    std::error_code error;
    std::filesystem::create_directories(launch.folder, error);
    if (error)
        throw_with_cause("cannot create " + launch.folder.string(), error.message());

    auto deadline = std::chrono::steady_clock::now() + answer_wait;
    Child child;
    try {
        child = spawn_browser(executable, browser_arguments(launch));
    } catch (...) {
        rethrow_with_context("cannot start " + executable.string());
    }
    auto started = std::make_shared<Started>();
    started->pid = child.pid;
    started->transport = Transport::start(child.channel.release());
    std::thread(keep_error_tail, started, child.errors.release()).detach();
    std::thread(watch_exit, started).detach();

    auto answer = started->transport->call({}, "Browser.getVersion", Json::object(), deadline);
    if (answer.outcome == Transport::Outcome::gone)
        report_exit(*started, executable);
    if (answer.outcome != Transport::Outcome::reply) {
        // A browser we cannot drive holds the profile; end it rather than leave it behind.
        ::kill(-started->pid, SIGKILL);
        throw Error(executable.string() +
            " started but never answered on its debugging channel. If a window appeared, close it and try again.");
    }
    {
        std::lock_guard lock(all.mutex);
        all.browsers[profile_key(launch)] = started;
    }
    std::string version = version_text(answer.message.value("result", Json()));
    if (launch.window == settings::BrowserWindowMode::minimized) {
        try {
            set_browser_window_state(launch, settings::BrowserWindowMode::minimized);
        } catch (const Error&) {
            // The window can be minimized later; the browser runs, which is what was asked.
        }
    }
    return version;
}

} // namespace folvyn::chrome
