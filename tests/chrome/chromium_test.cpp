// The browser layer against Debian's real chromium, in a few long tests so
// the suite starts chromium only a few times.

#include "base/ids.hpp"
#include "support/headless_chromium.hpp"
#include "chrome/endpoints.hpp"
#include "chrome/find_browser.hpp"
#include "chrome/launch.hpp"
#include "chrome/transport.hpp"
#include "chrome/tab.hpp"
#include "chrome/window.hpp"
#include "imgops/decode.hpp"
#include "support/errors.hpp"
#include "support/standin.hpp"

#include <httplib.h>

#include <atomic>
#include <csignal>
#include <future>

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
    Json window = chrome::browser_session(launch).call("Browser.getWindowForTarget", {{"targetId", target_id}});
    return window["bounds"];
}

// The sentence a call waiting on `session` ends with when `end` runs while
// it waits, and how long it took.
struct Ending {
    std::string error;
    std::chrono::steady_clock::duration took;
};

Ending ending_of(std::function<void()> waiting_call, std::function<void()> end)
{
    auto started = std::chrono::steady_clock::now();
    auto waiting = std::async(std::launch::async, [&] { return test::error_of(waiting_call); });
    // Give the call time to be sent; the ending is the same if it is not yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    end();
    return {waiting.get(), std::chrono::steady_clock::now() - started};
}

// The path of the page in the tab; "" while the tab is between pages.
std::string page_path(chrome::CdpSession& tab)
{
    try {
        return tab.evaluate("location.pathname");
    } catch (const chrome::BrowserGone&) {
        throw;
    } catch (const Error&) {
        return {};
    }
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
    EXPECT_FALSE(chrome::browser_running(launch));
    std::string version = chrome::launch_browser(launch, std::chrono::seconds(90));
    EXPECT_NE(version.find("Chrome/"), std::string::npos) << version;
    EXPECT_EQ(chrome::browser_version(launch), version);
    auto started = test::browser_process(launch.folder);
    ASSERT_TRUE(started);
    pid_t group = chromium.group();
    EXPECT_EQ(group, *started) << "the browser leads a process group of its own";

    // A second launch finds the running browser and starts nothing.
    EXPECT_EQ(chrome::launch_browser(launch), version);
    EXPECT_EQ(test::browser_process(launch.folder), started);

    auto tabs = chrome::list_browser_targets(launch);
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
    auto opened = chrome::open_browser_tab(site.url() + "/page?q=a b&c=é", launch);
    EXPECT_EQ(opened.type, "page");
    EXPECT_EQ(chrome::list_browser_targets(launch).size(), 2u);

    chrome::set_browser_window_state(launch, settings::BrowserWindowMode::offscreen);
    Json bounds = window_bounds(launch, opened.id);
    EXPECT_EQ(bounds.value("width", 0), 1280) << bounds.dump();
    EXPECT_EQ(bounds.value("height", 0), 900) << bounds.dump();
    EXPECT_EQ(bounds.value("windowState", ""), "normal") << bounds.dump();
    chrome::set_browser_window_state(launch, settings::BrowserWindowMode::minimized);
    EXPECT_EQ(window_bounds(launch, opened.id).value("windowState", ""), "minimized");

    // Closing through the browser-wide session leaves no process behind.
    tab.close();
    chrome::browser_session(launch).send("Browser.close");
    EXPECT_TRUE(chromium.wait_gone()) << "a browser process outlived Browser.close";
    EXPECT_FALSE(chrome::browser_running(launch));
    EXPECT_EQ(test::error_of([&] { chrome::browser_version(launch); }), "the browser is not running");
}

// The browser or its tab going while a call waits ends that call at once,
// with one sentence, instead of leaving it to its time limit.
TEST(RealChromium, AGoneTabOrBrowserEndsTheWaitingCall)
{
    if (!test::chromium_installed())
        GTEST_SKIP() << "Debian's chromium is not installed";
    test::HeadlessChromium chromium;
    // A stranger on the configured port, answering as a browser would: never asked.
    std::atomic<int> stranger_asked = 0;
    test::StandIn stranger;
    stranger.get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++stranger_asked;
        res.set_content(R"({"Browser":"Chrome/1.0"})", "application/json");
    });
    stranger.start();
    settings::BrowserLaunch launch = chromium.launch();
    launch.port = static_cast<std::uint16_t>(stranger.port());
    // A page that never finishes arriving, so its load is still waited for.
    std::atomic<bool> site_done = false;
    test::StandIn site;
    site.get("/hangs", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/html", [&](std::size_t, httplib::DataSink&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return !site_done.load();
        });
    });
    site.start();

    EXPECT_FALSE(chrome::browser_running(launch)) << "the stranger is not the program's browser";
    chrome::launch_browser(launch, std::chrono::seconds(90));
    const std::string never = "new Promise(() => {})";
    const std::string closed = "the browser closed (or the tab was closed) while ";
    struct Case {
        const char* name;
        std::function<void(chrome::CdpSession&)> call;
        std::function<void(const chrome::Target&)> end;
        std::string error;
    };
    auto close_tab = [&](const chrome::Target& target) {
        chrome::browser_session(launch).call("Target.closeTarget", {{"targetId", target.id}});
    };
    for (const Case& c : std::vector<Case>{
             {"tab closed while a script waits", [&](chrome::CdpSession& tab) { tab.evaluate(never); }, close_tab,
                 closed + "the program was working in the page"},
             // Closed once the page is in the tab, still loading, however long a
             // busy machine takes to get it there: the browser drops a close that
             // comes after the page was asked for but before it arrived, and the
             // tab stays.
             {"tab closed while a page loads",
                 [&](chrome::CdpSession& tab) { tab.navigate(site.url() + "/hangs"); },
                 [&](const chrome::Target& target) {
                     auto watcher = chrome::attach_to_tab(launch, target);
                     for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                          page_path(watcher) != "/hangs" && std::chrono::steady_clock::now() < until;)
                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                     close_tab(target);
                 },
                 closed + "a page was loading"},
             {"browser killed while a script waits", [&](chrome::CdpSession& tab) { tab.evaluate(never); },
                 [&](const chrome::Target&) { ::kill(-chromium.group(), SIGKILL); },
                 closed + "the program was working in the page"},
         }) {
        SCOPED_TRACE(c.name);
        auto target = chrome::open_browser_tab("about:blank", launch);
        auto tab = chrome::attach_to_tab(launch, target);
        tab.call("Page.enable");
        Ending ending = ending_of([&] { c.call(tab); }, [&] { c.end(target); });
        EXPECT_EQ(ending.error, c.error);
        EXPECT_LT(ending.took, std::chrono::seconds(40)) << "ended at once, not at the 45 or 60 s limit";
        EXPECT_FALSE(tab.alive());
    }
    site_done = true;
    EXPECT_TRUE(chromium.wait_gone());
    EXPECT_FALSE(chrome::browser_running(launch));

    // The next call starts a new browser; when the program goes (its end of
    // the channel closes, as the kernel does when the program exits, however
    // it exits), that browser closes itself.
    chrome::connect_browser_tab(launch, std::nullopt).evaluate("document.readyState");
    chromium.group();
    chrome::running_browser(launch)->end();
    EXPECT_TRUE(chromium.wait_gone()) << "the browser outlived its channel";
    EXPECT_EQ(stranger_asked, 0);
}
