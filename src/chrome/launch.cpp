#include "chrome/launch.hpp"

#include "base/error.hpp"
#include "chrome/endpoints.hpp"
#include "chrome/find_browser.hpp"
#include "chrome/window.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace folvyn::chrome {

namespace {

constexpr auto probe_pause = std::chrono::milliseconds(250);

// Starts the executable detached from us: its own process group (so a
// terminal's signals to the program do not reach it), its output to
// /dev/null, and none of our descriptors (the instance lock, sockets) held
// open for the browser's lifetime. A thread of its own reaps it when it ends.
void spawn_detached(const std::filesystem::path& executable, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{executable.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    // The browser starts with the default signal dispositions, not ours.
    sigset_t all;
    sigfillset(&all);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    int failed = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        throw_with_cause("cannot start " + executable.string(), std::strerror(failed));
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
    }).detach();
}

} // namespace

std::vector<std::string> browser_arguments(const settings::BrowserLaunch& launch)
{
    std::vector<std::string> arguments{
        "--remote-debugging-port=" + std::to_string(launch.port),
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

std::string launch_browser(const settings::BrowserLaunch& launch, std::chrono::milliseconds port_wait)
{
    try {
        return browser_version(launch.port);
    } catch (const ForeignAnswer&) {
        throw;
    } catch (const Error&) {
        // Nothing answers yet: start one.
    }
    std::filesystem::path executable = find_browser_executable(launch.browser_path);
    std::error_code error;
    std::filesystem::create_directories(launch.folder, error);
    if (error)
        throw_with_cause("cannot create " + launch.folder.string(), error.message());

    auto deadline = std::chrono::steady_clock::now() + port_wait;
    spawn_detached(executable, browser_arguments(launch));
    std::string version;
    for (;;) {
        try {
            version = browser_version(launch.port);
            break;
        } catch (const ForeignAnswer&) {
            throw;
        } catch (const Error&) {
        }
        if (std::chrono::steady_clock::now() >= deadline)
            throw Error(executable.string() + " started but never opened a debugging port on " +
                std::to_string(launch.port) + ". If a window appeared, close it and try again.");
        std::this_thread::sleep_for(probe_pause);
    }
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
