/*
 * Turns the settings into what a chat question needs before it is sent: a driver that can be
 * called, an app with its address, and a browser profile. The address is built in two steps:
 * chat_address_for_book starts from the result of chat_app_address and replaces it only for
 * ChatGPT with a usable project. Nothing is stored here; the driver and the launch counter belong
 * to the caller.
 */
#include "chatapp/contract.hpp"

#include "base/error.hpp"
#include "base/unicode.hpp"
#include "base/url.hpp"
#include "chrome/tab.hpp"

#include <algorithm>
#include <cctype>

namespace folvyn::chatapp {

namespace {

// The cast matters: std::isxdigit is undefined for a negative char, which non-ASCII text can
// produce.
bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Lower-case host of an address without a leading "www.", or empty.
std::string address_host(std::string_view address)
{
    std::optional<UrlParts> parts = parse_url(address);
    if (!parts)
        return {};
    std::string host = parts->host;
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (host.starts_with("www."))
        host.erase(0, 4);
    return host;
}

} // namespace

const ChatAppDriver& chat_app_driver(const ChatAppDriver& held)
{
    if (!held)
        throw Error("the chat-app driver is not installed");
    // This is the caller's own object, not a copy, so it must outlive the use of the result.
    return held;
}

std::string_view chat_app_name(settings::ChatApp app)
{
    switch (app) {
    case settings::ChatApp::chat_gpt:
        return "ChatGPT";
    case settings::ChatApp::dola:
        return "Dola";
    case settings::ChatApp::custom:
        break;
    }
    return "the chat app";
}

ChatAddress chat_app_address(const settings::AppSettings& settings)
{
    std::string address(trim_white_space(settings.chat_url));
    if (address.empty()) {
        if (settings.chat_app == settings::ChatApp::chat_gpt)
            address = chatgpt_start_address;
        else if (settings.chat_app == settings::ChatApp::dola)
            address = dola_chat_address;
    }
    // A custom app with a blank address also ends here, and the app changes together with the
    // address so the two stay matched.
    if (!address.starts_with("https://"))
        return {settings::ChatApp::chat_gpt, std::string(chatgpt_start_address)};
    return {settings.chat_app, std::move(address)};
}

ChatAddress chat_address_for_book(const settings::AppSettings& settings, std::string_view chat_project)
{
    ChatAddress chosen = chat_app_address(settings);
    if (chosen.app != settings::ChatApp::chat_gpt)
        return chosen;
    std::string_view project = trim_white_space(chat_project);
    std::optional<std::string> id;
    std::string_view bare = project.starts_with("g-p-") ? project.substr(4) : project;
    // Fewer than 16 digits, or any other character, sends the text on to be read as an address.
    if (bare.size() >= 16 && std::all_of(bare.begin(), bare.end(), is_hex_digit)) {
        id = std::string(bare);
    } else {
        const std::string host = address_host(project);
        if (host == "chatgpt.com" || host == "chat.openai.com")
            id = chrome::chatgpt_project_id(project);
    }
    if (id) {
        std::string base(chatgpt_start_address);
        if (base.ends_with('/'))
            base.pop_back();
        chosen.address = base + "/g/g-p-" + *id + "/project";
    }
    return chosen;
}

settings::BrowserLaunch next_browser_launch(
    const settings::AppSettings& settings, const std::filesystem::path& app_data, std::atomic<std::uint64_t>& counter)
{
    // The lower bound also keeps the modulo below from dividing by zero.
    const std::uint64_t profiles = std::clamp<std::uint64_t>(settings.browser_profiles, 1, 8);
    // Concurrent callers each draw a different turn; with 3 profiles, turn 7 gives profile 1.
    const std::uint64_t turn = counter.fetch_add(1);
    return settings::browser_launch_config(settings, app_data, static_cast<std::uint8_t>(turn % profiles));
}

} // namespace folvyn::chatapp
