// The browser layer against Debian's real chromium: one test, one browser,
// every step in order, so the suite starts chromium once.

#include "base/ids.hpp"
#include "support/headless_chromium.hpp"
#include "chrome/endpoints.hpp"
#include "chrome/find_browser.hpp"
#include "chrome/launch.hpp"
#include "chrome/tab.hpp"
#include "chrome/window.hpp"
#include "imgops/decode.hpp"
#include "support/errors.hpp"
#include "support/standin.hpp"

#include <httplib.h>

using namespace folvyn;

namespace {

// A page taller than any window, so a full-page picture is taller than the view.
std::string long_page()
{
    std::string body;
    for (int i = 0; i < 200; ++i)
        body += "<p>Line " + std::to_string(i) + " of the colouring book notes.</p>";
    return "<!doctype html><title>Folvyn test page</title><body>" + body + "</body>";
}

imgops::DecodedPicture decode_png(const std::string& base64)
{
    auto bytes = base64_decode(base64);
    if (!bytes)
        throw Error("the screenshot is not base64");
    return imgops::decode_picture(*bytes, imgops::ImageFormat::png);
}

Json window_bounds(const settings::BrowserLaunch& launch, const std::string& target_id)
{
    auto browser = chrome::CdpSession::connect(chrome::read_browser_endpoint(launch.port).web_socket_debugger_url);
    Json window = browser.call("Browser.getWindowForTarget", {{"targetId", target_id}});
    return window["bounds"];
}

} // namespace

TEST(RealChromium, LaunchTabsScriptsWindowsAndQuit)
{
    if (!test::chromium_installed())
        GTEST_SKIP() << "Debian's chromium is not installed";
    test::HeadlessChromium chromium;
    const auto& launch = chromium.launch();
    test::StandIn site;
    site.get("/page", [](const httplib::Request&, httplib::Response& res) { res.set_content(long_page(), "text/html"); });
    site.start();

    EXPECT_EQ(chrome::find_browser_executable(" " + launch.browser_path + " "), launch.browser_path);
    std::string version = chrome::launch_browser(launch, std::chrono::seconds(90));
    EXPECT_NE(version.find("Chrome/"), std::string::npos) << version;
    auto started = test::browser_process(launch.folder);
    ASSERT_TRUE(started);
    pid_t group = chromium.group();
    EXPECT_EQ(group, *started) << "the browser leads a process group of its own";

    // A second launch finds the running browser and starts nothing.
    EXPECT_EQ(chrome::launch_browser(launch), version);
    EXPECT_EQ(test::browser_process(launch.folder), started);

    auto tabs = chrome::list_browser_targets(launch.port);
    ASSERT_FALSE(tabs.empty());
    EXPECT_EQ(tabs.front().url, "about:blank");

    // The work tab is the blank one; navigating waits for the page.
    auto tab = chrome::connect_browser_tab(launch, site.url() + "/page");
    EXPECT_EQ(tab.evaluate("document.title"), "Folvyn test page");
    EXPECT_EQ(tab.evaluate("location.pathname"), "/page");

    // Values reach the page as data, whatever they hold.
    const std::string hostile = "\"); document.title = 'owned'; (\"\u2028</script>";
    EXPECT_EQ(tab.evaluate(chrome::script_call("(s) => s", {hostile})), hostile);
    EXPECT_EQ(tab.evaluate("document.title"), "Folvyn test page");
    EXPECT_EQ(tab.evaluate_value(chrome::script_call("(a, b) => ({sum: a + b})", {2, 3})), Json({{"sum", 5}}));
    EXPECT_EQ(tab.evaluate_value("undefined"), Json());
    EXPECT_EQ(test::error_of([&] { tab.evaluate("undefined"); }).rfind("the page returned something unexpected", 0), 0u);
    EXPECT_EQ(test::error_of([&] { tab.evaluate("(() => { throw new Error('boom'); })()"); })
                  .rfind("the page script failed: Error: boom", 0),
        0u);
    EXPECT_EQ(test::error_of([&] { tab.evaluate("Promise.reject(new Error('late'))"); })
                  .rfind("the page script failed: Error: late", 0),
        0u);
    EXPECT_EQ(test::error_of([&] { tab.call("No.suchMethod"); }).rfind("No.suchMethod: ", 0), 0u);
    // The session survives its errors.
    EXPECT_EQ(tab.evaluate("String(1 + 1)"), "2");

    auto picture = decode_png(tab.screenshot_base64(true));
    auto view_height = tab.evaluate_value("innerHeight").get<std::uint32_t>();
    EXPECT_GT(picture.height, view_height) << "the whole page, beyond the view";
    EXPECT_GT(picture.width, 100u);

    // A second tab, opened by address with characters that need encoding.
    auto opened = chrome::open_browser_tab(site.url() + "/page?q=a b&c=é", launch.port);
    EXPECT_EQ(opened.type, "page");
    EXPECT_EQ(chrome::list_browser_targets(launch.port).size(), 2u);

    chrome::set_browser_window_state(launch, settings::BrowserWindowMode::offscreen);
    Json bounds = window_bounds(launch, opened.id);
    EXPECT_EQ(bounds.value("width", 0), 1280) << bounds.dump();
    EXPECT_EQ(bounds.value("height", 0), 900) << bounds.dump();
    EXPECT_EQ(bounds.value("windowState", ""), "normal") << bounds.dump();
    chrome::set_browser_window_state(launch, settings::BrowserWindowMode::minimized);
    EXPECT_EQ(window_bounds(launch, opened.id).value("windowState", ""), "minimized");

    // Closing through the browser-wide debugger leaves no process behind.
    tab.close();
    auto browser = chrome::CdpSession::connect(chrome::read_browser_endpoint(launch.port).web_socket_debugger_url);
    browser.send("Browser.close");
    EXPECT_TRUE(chromium.wait_gone()) << "a browser process outlived Browser.close";
    EXPECT_THROW(chrome::browser_version(launch.port), Error);
}
