// The chat-app commands: one question to the chat app, signing in by hand,
// the profiles and whether each is signed in, and the selectors learned for
// chat pages. Every command reads the settings afresh and keeps nothing; the
// dispatcher answers a failure with its whole chain of causes.

#include "app/args.hpp"
#include "app/state.hpp"
#include "base/error.hpp"
#include "base/own_message.hpp"
#include "base/unicode.hpp"
#include "chatapp/contract.hpp"
#include "chatapp/page.hpp"
#include "chatapp/profile_check.hpp"
#include "chatapp/records.hpp"
#include "chatapp/selectors.hpp"
#include "chrome/tab.hpp"
#include "chrome/window.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "json/record_text_writer.hpp"
#include "settings/browser_launch.hpp"
#include "settings/settings.hpp"

#include <algorithm>

namespace folvyn::commands {

namespace {

struct Chat {
    std::filesystem::path app_data;
    settings::AppSettings settings;
    chatapp::ChatAddress where;
};

// A settings failure answers its own message alone.
Chat chat_setup(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    Chat chat;
    chat.app_data = state->app_data;
    chat.settings = own_message_only([&] { return settings::read_settings(state->app_data); });
    chat.where = chatapp::chat_app_address(chat.settings);
    return chat;
}

std::uint8_t profile_count(const settings::AppSettings& settings)
{
    return std::clamp<std::uint8_t>(settings.browser_profiles, 1, 8);
}

std::string chat_ask(App& app, const CommandMessage& message)
{
    const std::string prompt(trim_white_space(app::string_arg(message, "prompt")));
    const bool want_image = app::bool_arg(message, "wantImage");
    const Chat chat = chat_setup(app, message);
    chatapp::ChatRequest request;
    request.address = chat.where.address;
    request.prompt = prompt;
    request.app_data = chat.app_data;
    request.settings = chat.settings;
    request.launch = settings::browser_launch_config(chat.settings, chat.app_data, 0);
    request.app = chat.where.app;
    request.expect_images = want_image;
    const ai::TextAndImages reply =
        chatapp::chat_app_driver(app::store_state(app, message)->chat_app_driver)(request);
    return to_json_compact(chatapp::ChatAnswer{std::string(chatapp::chat_app_name(chat.where.app)), reply.text,
        static_cast<std::uint32_t>(reply.images.size()), reply.ms});
}

std::string chat_sign_in(App& app, const CommandMessage& message)
{
    const std::uint8_t wanted = app::u8_arg(message, "index");
    const Chat chat = chat_setup(app, message);
    const std::uint8_t index = std::min<std::uint8_t>(wanted, profile_count(chat.settings) - 1);
    const settings::BrowserLaunch launch = settings::browser_launch_config(chat.settings, chat.app_data, index);
    // The chat's own tab when one is open, loaded afresh: the profile check
    // and the driver look there, so a sign-in in a second tab would go unseen.
    chrome::CdpSession tab =
        chrome::activate_tab(launch, chatapp::chat_app_host(chat.where.address), chat.where.address);
    tab.navigate(chat.where.address);
    chrome::set_browser_window_state(launch, settings::BrowserWindowMode::normal);
    return "null";
}

std::string chat_profiles(App& app, const CommandMessage& message)
{
    const Chat chat = chat_setup(app, message);
    std::vector<chatapp::ChatProfile> profiles;
    for (std::uint8_t i = 0; i < profile_count(chat.settings); ++i)
        profiles.push_back(chatapp::check_chat_profile(
            settings::browser_launch_config(chat.settings, chat.app_data, i), i, chat.where.app, chat.where.address));
    return to_json_compact(profiles);
}

std::string learned_selectors(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    return to_json_compact(chatapp::learned_selectors_list(state->app_data));
}

std::string forget_selectors(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string host = app::string_arg(message, "host");
    own_message_only([&] {
        chatapp::update_learned_selectors(state->app_data, [&](chatapp::LearnedMap& map) { map.erase(host); });
    });
    return to_json_compact(chatapp::learned_selectors_list(state->app_data));
}

} // namespace

void register_chat_commands(Dispatcher& dispatcher)
{
    dispatcher.add("chat_ask", Kind::task, chat_ask);
    dispatcher.add("chat_sign_in", Kind::task, chat_sign_in);
    dispatcher.add("chat_profiles", Kind::task, chat_profiles);
    dispatcher.add("learned_selectors", Kind::synchronous, learned_selectors);
    dispatcher.add("forget_selectors", Kind::synchronous, forget_selectors);
}

} // namespace folvyn::commands
