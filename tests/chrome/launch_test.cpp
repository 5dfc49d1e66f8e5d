// Finding and starting the browser without a real one: the lookup, the
// command line, and the launch's failures.

#include "chrome/find_browser.hpp"
#include "chrome/launch.hpp"
#include "support/errors.hpp"
#include "support/headless_chromium.hpp"
#include "support/standin.hpp"
#include "support/temp_dir.hpp"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <fstream>
#include <sys/stat.h>

using namespace folvyn;

namespace {

// Makes a file that can play the browser and returns its path, so that a test can create and name
// it in one step.
std::filesystem::path write_program(const std::filesystem::path& path, const std::string& text, mode_t mode)
{
    // The stream is a temporary and closes at the end of this statement. That matters for the
    // scripts started later, since Linux won't execute a file that is still open for writing.
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
}

} // namespace

TEST(FindBrowser, ConfiguredPathIsTheChoice)
{
    test::TempDir dir;
    // The space in the name shows that the configured text is one path, not a command line to be
    // split.
    auto browser = write_program(dir / "my browser", "#!/bin/sh\n", 0755);
    // Blanks and tabs around the path are cut off; the space inside it stays.
    EXPECT_EQ(chrome::find_browser_executable("  " + browser.string() + "\t"), browser);
    // A folder exists but is no browser, so it is refused like a missing file. In both cases the
    // usual places are not searched instead, and the message shows the trimmed path.
    EXPECT_EQ(test::error_of([&] { chrome::find_browser_executable(dir.path().string()); }),
        "no browser at " + dir.path().string() + " — clear the path in Settings to search the usual places");
    EXPECT_EQ(test::error_of([&] { chrome::find_browser_executable(" /nowhere/chrome "); }),
        "no browser at /nowhere/chrome — clear the path in Settings to search the usual places");
}

TEST(LaunchBrowser, ArgumentsByWindowMode)
{
    settings::BrowserLaunch launch;
    // A port is set so that the check below would notice it being passed on. That check looks at
    // every argument, so the profile folder's name must not contain "port" either.
    launch.port = 9444;
    launch.folder = "/data/browser-profile";
    for (auto mode : {settings::BrowserWindowMode::normal, settings::BrowserWindowMode::offscreen,
             settings::BrowserWindowMode::minimized}) {
        launch.window = mode;
        auto arguments = chrome::browser_arguments(launch);
        SCOPED_TRACE(arguments.size());
        // This has to stop the test on failure, because the lines below index the first two
        // arguments and take the last.
        ASSERT_GE(arguments.size(), 13u);
        EXPECT_EQ(arguments[0], "--remote-debugging-pipe");
        EXPECT_EQ(arguments[1], "--user-data-dir=/data/browser-profile");
        EXPECT_EQ(arguments.back(), "about:blank");
        for (const std::string& argument : arguments)
            EXPECT_EQ(argument.find("port"), std::string::npos) << "nothing listens on a port: " << argument;
        bool maximized = std::count(arguments.begin(), arguments.end(), "--start-maximized") == 1;
        // The off-screen and the minimized mode share the same position and size switches, and the
        // normal mode has neither. Counting to exactly one also catches a switch given twice.
        bool placed = std::count(arguments.begin(), arguments.end(), "--window-position=-32000,-32000") == 1 &&
            std::count(arguments.begin(), arguments.end(), "--window-size=1280,900") == 1;
        EXPECT_EQ(maximized, mode == settings::BrowserWindowMode::normal);
        EXPECT_EQ(placed, mode != settings::BrowserWindowMode::normal);
    }
}

// Whatever answers on the configured port, started by whom, is not the
// program's browser: it is never asked and never counts as running.
TEST(LaunchBrowser, AStrangerOnThePortIsNeverAsked)
{
    // Atomic because the handler counts on the server's thread while the test reads here.
    std::atomic<int> asked = 0;
    test::StandIn stranger;
    // The pattern matches every path, so a GET to any endpoint would be counted. The body looks
    // like a real browser's answer, so a program that did ask could take it for one.
    stranger.get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        res.set_content(R"({"Browser":"Chrome/131.0.6778.85","webSocketDebuggerUrl":"ws://127.0.0.1:1/devtools/browser/x"})",
            "application/json");
    });
    stranger.start();
    test::TempDir dir;
    settings::BrowserLaunch launch{"/nowhere/chrome", dir / "profile", static_cast<std::uint16_t>(stranger.port()),
        settings::BrowserWindowMode::normal};
    EXPECT_FALSE(chrome::browser_running(launch));
    // The launch gets as far as looking for the program and fails there, without turning to the
    // browser that seems to be on the port.
    EXPECT_EQ(test::error_of([&] { chrome::launch_browser(launch); }),
        "no browser at /nowhere/chrome — clear the path in Settings to search the usual places");
    EXPECT_EQ(asked, 0);
}

// Each case has a profile folder of its own, so neither the running check nor the search for
// processes at the end can pick up another case's browser.
TEST(LaunchBrowser, Failures)
{
    test::TempDir dir;
    auto not_executable = write_program(dir / "not-executable", "#!/bin/sh\n", 0644);
    auto quits = write_program(dir / "quits", "#!/bin/sh\nexit 0\n", 0755);
    // What Chromium run as root without --no-sandbox prints before it stops.
    auto refuses = write_program(dir / "refuses",
        "#!/bin/sh\necho 'starting' >&2\n"
        "echo '[25691:25691:1215/100202.164990:ERROR:content/browser/zygote_host/zygote_host_impl_linux.cc:103] "
        "Running as root without --no-sandbox is not supported. See https://crbug.com/638180.' >&2\nexit 1\n",
        0755);
    // Keeps running without touching its debugging channel, so only the answer limit can end the
    // launch.
    auto silent = write_program(dir / "silent", "#!/bin/sh\nwhile :; do sleep 1; done\n", 0755);
    // A plain file where a folder is needed: nothing can be created beneath it.
    auto blocked = write_program(dir / "file", "", 0644);
    struct Case {
        std::string browser;
        std::filesystem::path profile;
        std::chrono::seconds answer_wait;
        std::string error;
    };
    // Twice the 60 seconds allowed below, so a launch that sat out its limit instead of noticing
    // the failure would fail the time check.
    const std::chrono::seconds long_wait{120};
    // The blocked profile is paired with a program that can start, so the error can only come from
    // the folder. For the program that prints its reason, the message keeps the sentence and drops
    // both the "starting" line and the bracketed log prefix. Only the silent program gets a short
    // wait, since its launch has to run out of time.
    for (const Case& c : std::vector<Case>{
             {"/nowhere/chrome", dir / "p1", long_wait,
                 "no browser at /nowhere/chrome — clear the path in Settings to search the usual places"},
             {quits.string(), blocked / "profile", long_wait, "cannot create " + (blocked / "profile").string() + ": "},
             {not_executable.string(), dir / "p2", long_wait,
                 "cannot start " + not_executable.string() + ": Permission denied"},
             {quits.string(), dir / "p3", long_wait, quits.string() + " exited as soon as it started (exit code 0)"},
             {refuses.string(), dir / "p4", long_wait,
                 refuses.string() + " exited as soon as it started (exit code 1): Running as root without "
                                    "--no-sandbox is not supported. See https://crbug.com/638180."},
             {silent.string(), dir / "p5", std::chrono::seconds(1),
                 silent.string() + " started but never answered on its debugging channel. If a window appeared, "
                                   "close it and try again."},
         }) {
        SCOPED_TRACE(c.error);
        settings::BrowserLaunch launch{c.browser, c.profile, 9, settings::BrowserWindowMode::minimized};
        auto started = std::chrono::steady_clock::now();
        std::string error = test::error_of([&] { chrome::launch_browser(launch, c.answer_wait); });
        // A row ending in ": " gives only the beginning of the error, because the system's own
        // wording follows it.
        if (c.error.ends_with(": "))
            EXPECT_TRUE(error.starts_with(c.error)) << error;
        else
            EXPECT_EQ(error, c.error);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "reported at once";
        EXPECT_FALSE(chrome::browser_running(launch));
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "p3")) << "the profile folder stays after a failed start";
    // The browser that never answered was ended, not left holding its profile.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // An ended process can take a moment to disappear, so this looks again every 100 ms for up to
    // a minute. The loop also stops at the deadline, so the check after it is the one that
    // decides.
    while (test::browser_process(dir / "p5") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(test::browser_process(dir / "p5"));
}
