#include "app/state.hpp"
#include "base/ids.hpp"
#include "commands/harness.hpp"
#include "imgops/decode.hpp"
#include "settings/settings.hpp"
#include "support/headless_chromium.hpp"
#include "support/standin.hpp"
#include "support/temp_dir.hpp"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace folvyn;
using folvyn::commands::Harness;

namespace {

// The browser commands through the real dispatcher, on the first profile of
// an application-data folder whose settings point at `port` and `browser`.
class ChromeCommands {
public:
    ChromeCommands(const std::filesystem::path& app_data, std::uint16_t port, const std::string& browser)
    {
        m_state->app_data = app_data;
        m_state->projects = app_data / "projects";
        std::filesystem::create_directories(m_state->projects);
        settings::AppSettings s;
        s.browser_path = browser;
        s.browser_port = port;
        s.browser_window = settings::BrowserWindowMode::offscreen;
        s.amazon_domain = " www.Amazon.co.uk ";
        settings::write_settings(app_data, s);
        m_harness.app().manage(m_state);
    }

    Json ok(const std::string& name, const Json& args = Json::object())
    {
        auto answer = m_harness.call(name, args.dump());
        EXPECT_TRUE(answer.ok) << name << ": " << answer.json;
        return answer.ok ? Json::parse(answer.json) : Json();
    }

    std::string error(const std::string& name, const Json& args = Json::object())
    {
        auto answer = m_harness.call(name, args.dump());
        EXPECT_FALSE(answer.ok) << name << ": " << answer.json;
        return answer.error();
    }

private:
    std::shared_ptr<app::Store> m_state = std::make_shared<app::Store>();
    Harness m_harness;
};

// A store page long enough to be cut, with a character outside the Basic
// Multilingual Plane early on so a cut by bytes would show.
std::string store_page()
{
    std::string text = "\U0001F989";
    while (text.size() < 12000)
        text += "Owl colouring book for kids, 50 pages. ";
    return "<!doctype html><title>Owls — store</title><body><p>" + text + "</p></body>";
}

} // namespace

TEST(ChromeCommandsRealBrowser, StatusOpenPeekWindowAndQuit)
{
    if (!test::chromium_installed())
        GTEST_SKIP() << "Debian's chromium is not installed";
    test::StandIn store;
    store.get("/dp/owls", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(store_page(), "text/html; charset=utf-8");
    });
    store.start();
    // The store's name leads to the loopback stand-in, never outside.
    test::HeadlessChromium chromium(
        "'--host-resolver-rules=MAP www.amazon.test 127.0.0.1:" + std::to_string(store.port()) + "'");
    const auto& launch = chromium.launch();
    ChromeCommands commands(chromium.app_data(), launch.port, launch.browser_path);

    // Not running: the status says so and starts nothing.
    Json status = commands.ok("chrome_status");
    EXPECT_EQ(status, Json({{"running", false}, {"version", ""}, {"binary", launch.browser_path}, {"port", launch.port},
                          {"profile", launch.folder.string()}, {"tabs", Json::array()}, {"domain", "www.amazon.co.uk"}}));
    EXPECT_EQ(commands.error("chrome_window", {{"mode", "Normal"}}).rfind("invalid args `mode` for command `chrome_window`", 0), 0u);
    EXPECT_EQ(commands.error("chrome_window", {{"mode", "normal"}}), "the browser is not running");
    EXPECT_FALSE(commands.ok("chrome_quit")["running"]);
    EXPECT_FALSE(test::browser_process(launch.folder));
    EXPECT_FALSE(std::filesystem::exists(launch.folder));

    // An address that is not http(s) starts the browser and opens nothing.
    status = commands.ok("chrome_open", {{"url", " https://www.amazon.test/"}});
    ASSERT_TRUE(status["running"]) << status.dump();
    EXPECT_NE(status["version"].get<std::string>().find("Chrome/"), std::string::npos);
    ASSERT_EQ(status["tabs"].size(), 1u);
    EXPECT_EQ(status["tabs"][0]["url"], "about:blank");
    EXPECT_EQ(status["tabs"][0].size(), 5u);

    // An address that fails to load is no error; a store address loads in a research tab.
    EXPECT_TRUE(commands.ok("chrome_open", {{"url", "http://127.0.0.1:1/"}})["running"]);
    std::string page = "http://www.amazon.test:" + std::to_string(store.port()) + "/dp/owls";
    status = commands.ok("chrome_open", {{"url", page}});
    EXPECT_TRUE(std::any_of(status["tabs"].begin(), status["tabs"].end(), [&](const Json& tab) { return tab["url"] == page; }))
        << status.dump();

    Json peek = commands.ok("chrome_peek");
    EXPECT_EQ(peek["url"], page);
    EXPECT_EQ(peek["title"], "Owls — store");
    std::string text = peek["text"];
    EXPECT_TRUE(text.starts_with("\U0001F989Owl colouring book")) << text.substr(0, 40);
    EXPECT_EQ(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }), 4000);
    std::string image = peek["image"];
    ASSERT_TRUE(image.starts_with("data:image/png;base64,"));
    auto bytes = base64_decode(std::string_view(image).substr(22));
    ASSERT_TRUE(bytes);
    auto picture = imgops::decode_picture(*bytes, imgops::ImageFormat::png);
    EXPECT_GT(picture.height, 1000u) << "the whole page, not only the view";

    status = commands.ok("chrome_window", {{"mode", "offscreen"}});
    EXPECT_TRUE(status["running"]);

    chromium.group();
    status = commands.ok("chrome_quit");
    EXPECT_EQ(status["port"], launch.port);
    EXPECT_FALSE(status["running"]) << "the reply of Close still said the browser runs";
    EXPECT_TRUE(chromium.wait_gone()) << "a browser process outlived chrome_quit";
    EXPECT_FALSE(commands.ok("chrome_status")["running"]);
}

// A browser someone else started on the configured port is not the
// program's: it is never asked, never reported as running, never closed,
// and the program's own browser does not depend on it.
TEST(ChromeCommands, AStrangerOnThePortIsNeverAsked)
{
    std::atomic<int> asked = 0;
    test::StandIn stranger;
    stranger.get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        res.set_content(R"({"Browser": "Chrome/120.0", "webSocketDebuggerUrl": "ws://127.0.0.1:1/devtools/browser/x"})",
            "application/json");
    });
    stranger.start();
    test::TempDir dir;
    ChromeCommands commands(dir.path(), static_cast<std::uint16_t>(stranger.port()), "/nonexistent/browser");
    Json status = commands.ok("chrome_status");
    EXPECT_FALSE(status["running"]);
    EXPECT_EQ(status["version"], "");
    EXPECT_EQ(status["tabs"], Json::array());
    EXPECT_FALSE(commands.ok("chrome_quit")["running"]);
    EXPECT_EQ(commands.error("chrome_window", {{"mode", "normal"}}), "the browser is not running");
    EXPECT_EQ(commands.error("chrome_open"),
        "no browser at /nonexistent/browser — clear the path in Settings to search the usual places");
    EXPECT_EQ(asked, 0);
}
