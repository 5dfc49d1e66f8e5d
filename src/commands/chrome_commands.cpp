// The browser commands: watch and steer the first profile's browser. Every
// command reads the settings afresh and keeps nothing between calls; each
// DevTools connection lives for one call.

#include "amazon/store_host.hpp"
#include "app/args.hpp"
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
#include "json/enum_text.hpp"
#include "json/record_text_writer.hpp"
#include "json/record_value_reader.hpp"
#include "settings/browser_launch.hpp"
#include "settings/fields.hpp"
#include "settings/first_profile.hpp"
#include "settings/settings.hpp"

#include <chrono>
#include <thread>

namespace folvyn::commands {

namespace {

constexpr std::size_t peek_text_characters = 4000;
constexpr std::chrono::seconds quit_wait{10};

using Browser = settings::FirstProfile;

// A settings failure answers its own message alone.
Browser first_profile(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    return own_message_only([&] { return settings::read_first_profile(state->app_data); });
}

// What the program's browser shows now, with the store host research uses.
chrome::BrowserStatus browser_status(const Browser& browser)
{
    chrome::BrowserStatus status = chrome::browser_status(browser.launch);
    status.domain = amazon::amazon_store_host(browser.settings.amazon_domain);
    return status;
}

std::string answer_status(App& app, const CommandMessage& message)
{
    return to_json_compact(browser_status(first_profile(app, message)));
}

std::string chrome_status(App& app, const CommandMessage& message) { return answer_status(app, message); }

std::string chrome_open(App& app, const CommandMessage& message)
{
    auto url = app::optional_string_arg(message, "url");
    Browser browser = first_profile(app, message);
    chrome::launch_browser(browser.launch);
    if (url && (url->starts_with("https://") || url->starts_with("http://"))) {
        try {
            chrome::connect_browser_tab(browser.launch, *url);
        } catch (const Error&) {
            // The browser runs and shows what it could; the status says the rest.
        }
    }
    return to_json_compact(browser_status(browser));
}

std::string chrome_window(App& app, const CommandMessage& message)
{
    auto mode = app::record_arg(
        message, "mode", [](const Json& value) { return from_json_value<settings::BrowserWindowMode>(value); });
    Browser browser = first_profile(app, message);
    chrome::set_browser_window_state(browser.launch, mode);
    return to_json_compact(browser_status(browser));
}

std::string text_or_empty(chrome::CdpSession& tab, std::string_view expression)
{
    try {
        return tab.evaluate(expression);
    } catch (const Error&) {
        return {};
    }
}

std::string chrome_peek(App& app, const CommandMessage& message)
{
    Browser browser = first_profile(app, message);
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
    return to_json_compact(peek);
}

// Asks the program's browser to close through its browser-wide session, and
// waits a bounded while for it to go, so the status answered does not still
// show it running (the research screen would keep offering Close).
std::string chrome_quit(App& app, const CommandMessage& message)
{
    Browser browser = first_profile(app, message);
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
    return to_json_compact(browser_status(browser));
}

} // namespace

void register_chrome_commands(Dispatcher& dispatcher)
{
    dispatcher.add("chrome_status", Kind::task, chrome_status);
    dispatcher.add("chrome_open", Kind::task, chrome_open);
    dispatcher.add("chrome_window", Kind::task, chrome_window);
    dispatcher.add("chrome_peek", Kind::task, chrome_peek);
    dispatcher.add("chrome_quit", Kind::task, chrome_quit);
}

} // namespace folvyn::commands
