// Finding and starting the browser without a real one: the lookup, the
// command line, and the launch's failures.

#include "chrome/find_browser.hpp"
#include "chrome/launch.hpp"
#include "support/errors.hpp"
#include "support/standin.hpp"
#include "support/temp_dir.hpp"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

using namespace folvyn;

namespace {

std::filesystem::path write_program(const std::filesystem::path& path, const std::string& text, mode_t mode)
{
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
}

} // namespace

TEST(FindBrowser, ConfiguredPathIsTheChoice)
{
    test::TempDir dir;
    auto browser = write_program(dir / "my browser", "#!/bin/sh\n", 0755);
    EXPECT_EQ(chrome::find_browser_executable("  " + browser.string() + "\t"), browser);
    EXPECT_EQ(test::error_of([&] { chrome::find_browser_executable(dir.path().string()); }),
        "no browser at " + dir.path().string() + " — clear the path in Settings to search the usual places");
    EXPECT_EQ(test::error_of([&] { chrome::find_browser_executable(" /nowhere/chrome "); }),
        "no browser at /nowhere/chrome — clear the path in Settings to search the usual places");
}

TEST(LaunchBrowser, ArgumentsByWindowMode)
{
    settings::BrowserLaunch launch;
    launch.port = 9444;
    launch.folder = "/data/browser-profile";
    for (auto mode : {settings::BrowserWindowMode::normal, settings::BrowserWindowMode::offscreen,
             settings::BrowserWindowMode::minimized}) {
        launch.window = mode;
        auto arguments = chrome::browser_arguments(launch);
        SCOPED_TRACE(arguments.size());
        ASSERT_GE(arguments.size(), 13u);
        EXPECT_EQ(arguments[0], "--remote-debugging-port=9444");
        EXPECT_EQ(arguments[1], "--user-data-dir=/data/browser-profile");
        EXPECT_EQ(arguments.back(), "about:blank");
        bool maximized = std::count(arguments.begin(), arguments.end(), "--start-maximized") == 1;
        bool placed = std::count(arguments.begin(), arguments.end(), "--window-position=-32000,-32000") == 1 &&
            std::count(arguments.begin(), arguments.end(), "--window-size=1280,900") == 1;
        EXPECT_EQ(maximized, mode == settings::BrowserWindowMode::normal);
        EXPECT_EQ(placed, mode != settings::BrowserWindowMode::normal);
    }
}

TEST(LaunchBrowser, ARunningBrowserIsUsedWhateverThePath)
{
    test::StandIn browser;
    browser.get("/json/version", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"Browser":"Chrome/131.0.6778.85"})", "application/json");
    });
    browser.start();
    test::TempDir dir;
    settings::BrowserLaunch launch{"/nowhere/chrome", dir / "profile", static_cast<std::uint16_t>(browser.port()),
        settings::BrowserWindowMode::normal};
    EXPECT_EQ(chrome::launch_browser(launch), "Chrome/131.0.6778.85");
    EXPECT_FALSE(std::filesystem::exists(launch.folder));
}

TEST(LaunchBrowser, Failures)
{
    test::TempDir dir;
    // A port nothing listens on, taken from a stand-in that has gone.
    std::uint16_t port = 0;
    {
        test::StandIn gone;
        gone.start();
        port = static_cast<std::uint16_t>(gone.port());
    }
    auto not_executable = write_program(dir / "not-executable", "#!/bin/sh\n", 0644);
    auto never_listens = write_program(dir / "never-listens", "#!/bin/sh\nexit 0\n", 0755);
    auto blocked = write_program(dir / "file", "", 0644);
    struct Case {
        std::string browser;
        std::filesystem::path profile;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {"/nowhere/chrome", dir / "p1", "no browser at /nowhere/chrome — clear the path in Settings to search the usual places"},
             {never_listens.string(), blocked / "profile", "cannot create " + (blocked / "profile").string() + ": "},
             {not_executable.string(), dir / "p2", "cannot start " + not_executable.string() + ": Permission denied"},
             {never_listens.string(), dir / "p3",
                 never_listens.string() + " started but never opened a debugging port on " + std::to_string(port) +
                     ". If a window appeared, close it and try again."},
         }) {
        SCOPED_TRACE(c.error);
        settings::BrowserLaunch launch{c.browser, c.profile, port, settings::BrowserWindowMode::minimized};
        auto started = std::chrono::steady_clock::now();
        std::string error = test::error_of([&] { chrome::launch_browser(launch, std::chrono::seconds(1)); });
        EXPECT_TRUE(error.starts_with(c.error)) << error;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "p3")) << "the profile folder stays after a failed start";
}
