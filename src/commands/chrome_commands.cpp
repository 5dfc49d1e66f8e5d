// The browser commands: watch and steer the first profile's browser. Every
// command reads the settings afresh and keeps nothing between calls; each
// DevTools connection lives for one call.

#include "amazon/store_host.hpp"
#include "app/state.hpp"
#include "base/error.hpp"
#include "base/own_message.hpp"
#include "base/unicode.hpp"
#include "chrome/endpoints.hpp"
#include "chrome/launch.hpp"
#include "chrome/records.hpp"
#include "chrome/tab.hpp"
#include "chrome/window.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"
#include "json/enum_text.hpp"
#include "settings/browser_launch.hpp"
#include "settings/fields.hpp"
#include "settings/first_profile.hpp"
#include "settings/settings.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

namespace folvyn::commands {

namespace {

struct OpenArgs {
    std::optional<std::string> url;
};

struct WindowArgs {
    settings::BrowserWindowMode mode = settings::BrowserWindowMode::normal;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::OpenArgs> {
    using R = commands::OpenArgs;
    static constexpr std::string_view name = "OpenArgs";
    static constexpr auto fields = std::tuple{field("url", &R::url)};
};

template <>
struct RecordInfo<commands::WindowArgs> {
    using R = commands::WindowArgs;
    static constexpr std::string_view name = "WindowArgs";
    static constexpr auto fields = std::tuple{field("mode", &R::mode)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

constexpr std::size_t peek_text_characters = 4000;
constexpr std::chrono::seconds quit_wait{10};

using Browser = settings::FirstProfile;

// A settings failure answers its own message alone.
Browser first_profile(const Call& call)
{
    auto state = app::store_state(call.app, call.message);
    return own_message_only([&] { return settings::read_first_profile(state->app_data); });
}

// What the program's browser shows now, with the store host research uses.
chrome::BrowserStatus browser_status(const Browser& browser)
{
    chrome::BrowserStatus status = chrome::browser_status(browser.launch);
    status.domain = amazon::amazon_store_host(browser.settings.amazon_domain);
    return status;
}

chrome::BrowserStatus chrome_status(const Call& call, const NoArgs&) { return browser_status(first_profile(call)); }

chrome::BrowserStatus chrome_open(const Call& call, const OpenArgs& args)
{
    Browser browser = first_profile(call);
    const std::optional<std::string>& url = args.url;
    chrome::launch_browser(browser.launch);
    if (url && (url->starts_with("https://") || url->starts_with("http://"))) {
        try {
            chrome::connect_browser_tab(browser.launch, *url);
        } catch (const Error&) {
            // The browser runs and shows what it could; the status says the rest.
        }
    }
    return browser_status(browser);
}

chrome::BrowserStatus chrome_window(const Call& call, const WindowArgs& args)
{
    Browser browser = first_profile(call);
    chrome::set_browser_window_state(browser.launch, args.mode);
    return browser_status(browser);
}

std::string text_or_empty(chrome::CdpSession& tab, std::string_view expression)
{
    try {
        return tab.evaluate(expression);
    } catch (const Error&) {
        return {};
    }
}

chrome::TabPeek chrome_peek(const Call& call, const NoArgs&)
{
    Browser browser = first_profile(call);
    auto tab = chrome::connect_browser_tab(browser.launch, std::nullopt);
    chrome::TabPeek peek;
    peek.url = text_or_empty(tab, "location.href");
    peek.title = text_or_empty(tab, "document.title");
    peek.text = first_characters(text_or_empty(tab, "document.body ? document.body.innerText : ''"), peek_text_characters);
    try {
        peek.image = "data:image/png;base64," + tab.screenshot_base64(true);
    } catch (const Error&) {
        // The peek goes without its picture.
    }
    return peek;
}

// Asks the program's browser to close through its browser-wide session, and
// waits a bounded while for it to go, so the status answered does not still
// show it running (the research screen would keep offering Close).
chrome::BrowserStatus chrome_quit(const Call& call, const NoArgs&)
{
    Browser browser = first_profile(call);
    if (chrome::browser_running(browser.launch)) {
        try {
            chrome::browser_session(browser.launch).send("Browser.close");
        } catch (const chrome::BrowserGone&) {
            // It went by itself meanwhile.
        }
        const auto deadline = std::chrono::steady_clock::now() + quit_wait;
        while (std::chrono::steady_clock::now() < deadline && chrome::browser_running(browser.launch))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return browser_status(browser);
}

} // namespace

void register_chrome_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "chrome_status", Kind::task, chrome_status);
    add_command(dispatcher, "chrome_open", Kind::task, chrome_open);
    add_command(dispatcher, "chrome_window", Kind::task, chrome_window);
    add_command(dispatcher, "chrome_peek", Kind::task, chrome_peek);
    add_command(dispatcher, "chrome_quit", Kind::task, chrome_quit);
}

} // namespace folvyn::commands
