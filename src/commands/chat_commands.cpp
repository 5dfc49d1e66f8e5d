// The chat-app commands: one question to the chat app, signing in by hand,
// the profiles and whether each is signed in, and the selectors learned for
// chat pages. Every command reads the settings afresh and keeps nothing; the
// dispatcher answers a failure with its whole chain of causes.

#include "app/state.hpp"
#include "art/art.hpp"
#include "base/error.hpp"
#include "base/unicode.hpp"
#include "chatapp/driver.hpp"
#include "chatapp/page.hpp"
#include "chatapp/records.hpp"
#include "chatapp/selectors.hpp"
#include "chrome/launch.hpp"
#include "chrome/tab.hpp"
#include "chrome/window.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"
#include "settings/browser_launch.hpp"
#include "settings/settings.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace folvyn::commands {

namespace {

struct AskArgs {
    std::string prompt;
    bool want_image = false;
};

struct SignInArgs {
    std::uint8_t index = 0;
};

struct HostArgs {
    std::string host;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::AskArgs> {
    using R = commands::AskArgs;
    static constexpr std::string_view name = "AskArgs";
    static constexpr auto fields = std::tuple{field("prompt", &R::prompt), field("wantImage", &R::want_image)};
};

template <>
struct RecordInfo<commands::SignInArgs> {
    using R = commands::SignInArgs;
    static constexpr std::string_view name = "SignInArgs";
    static constexpr auto fields = std::tuple{field("index", &R::index)};
};

template <>
struct RecordInfo<commands::HostArgs> {
    using R = commands::HostArgs;
    static constexpr std::string_view name = "HostArgs";
    static constexpr auto fields = std::tuple{field("host", &R::host)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

constexpr auto sign_in_check = std::chrono::seconds(12);

struct Chat {
    std::filesystem::path app_data;
    settings::AppSettings settings;
    art::ChatAddress where;
};

// A settings failure answers its own message alone.
Chat chat_setup(const Call& call)
{
    auto state = app::store_state(call.app, call.message);
    Chat chat;
    chat.app_data = state->app_data;
    try {
        chat.settings = settings::read_settings(state->app_data);
    } catch (const std::exception& e) {
        throw Error(e.what());
    }
    chat.where = art::chat_app_address(chat.settings);
    return chat;
}

std::uint8_t profile_count(const settings::AppSettings& settings)
{
    return std::clamp<std::uint8_t>(settings.browser_profiles, 1, 8);
}

chatapp::ChatAnswer chat_ask(const Call& call, const AskArgs& args)
{
    const Chat chat = chat_setup(call);
    art::ChatRequest request;
    request.address = chat.where.address;
    request.prompt = trim_white_space(args.prompt);
    request.app_data = chat.app_data;
    request.settings = chat.settings;
    request.launch = settings::browser_launch_config(chat.settings, chat.app_data, 0);
    request.app = chat.where.app;
    request.expect_images = args.want_image;
    const ai::TextAndImages reply = art::run_chat_app_request(request);
    return chatapp::ChatAnswer{std::string(art::chat_app_name(chat.where.app)), reply.text,
        static_cast<std::uint32_t>(reply.images.size()), reply.ms};
}

void chat_sign_in(const Call& call, const SignInArgs& args)
{
    const Chat chat = chat_setup(call);
    const std::uint8_t index = std::min<std::uint8_t>(args.index, profile_count(chat.settings) - 1);
    const settings::BrowserLaunch launch = settings::browser_launch_config(chat.settings, chat.app_data, index);
    // The chat's own tab when one is open, loaded afresh: the profile check
    // and the driver look there, so a sign-in in a second tab would go unseen.
    chrome::CdpSession tab =
        chrome::activate_tab(launch, chatapp::chat_app_host(chat.where.address), chat.where.address);
    tab.navigate(chat.where.address);
    chrome::set_browser_window_state(launch, settings::BrowserWindowMode::normal);
}

chatapp::ChatProfile check_profile(const Chat& chat, std::uint8_t index)
{
    const settings::BrowserLaunch launch = settings::browser_launch_config(chat.settings, chat.app_data, index);
    chatapp::ChatProfile profile;
    profile.index = index;
    profile.port = launch.port;
    profile.folder = to_valid_utf8(launch.folder.string());
    profile.running = chrome::browser_running(launch);
    try {
        chrome::CdpSession session =
            chrome::activate_tab(launch, chatapp::chat_app_host(chat.where.address), chat.where.address);
        const chatapp::Selectors selectors = chatapp::builtin_selectors(chat.where.app);
        const auto deadline = std::chrono::steady_clock::now() + sign_in_check;
        while (true) {
            chatapp::install_bootstrap(session, selectors, "");
            try {
                chatapp::run_step_script(session, chatapp::scripts::banner);
                if (chatapp::run_probe_script(session).found) {
                    profile.signed_in = true;
                    break;
                }
            } catch (const chrome::BrowserGone&) {
                throw;
            } catch (const std::exception&) {
                // A failed banner or probe counts as not signed in yet.
            }
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(750));
        }
    } catch (const std::exception& e) {
        profile.signed_in = false;
        profile.problem = error_chain_text(e);
    }
    return profile;
}

std::vector<chatapp::ChatProfile> chat_profiles(const Call& call, const NoArgs&)
{
    const Chat chat = chat_setup(call);
    std::vector<chatapp::ChatProfile> profiles;
    for (std::uint8_t i = 0; i < profile_count(chat.settings); ++i)
        profiles.push_back(check_profile(chat, i));
    return profiles;
}

std::vector<chatapp::LearnedRow> learned_selectors(const StoreCall& call, const NoArgs&)
{
    return chatapp::learned_selectors_list(call.store->app_data);
}

std::vector<chatapp::LearnedRow> forget_selectors(const StoreCall& call, const HostArgs& args)
{
    try {
        chatapp::update_learned_selectors(
            call.store->app_data, [&](chatapp::LearnedMap& map) { map.erase(args.host); });
    } catch (const std::exception& e) {
        throw Error(e.what());
    }
    return chatapp::learned_selectors_list(call.store->app_data);
}

} // namespace

void register_chat_commands(Dispatcher& dispatcher)
{
    chatapp::install_chat_app_driver();
    add_command(dispatcher, "chat_ask", Kind::task, chat_ask);
    add_command(dispatcher, "chat_sign_in", Kind::task, chat_sign_in);
    add_command(dispatcher, "chat_profiles", Kind::task, chat_profiles);
    add_command(dispatcher, "learned_selectors", Kind::synchronous, learned_selectors);
    add_command(dispatcher, "forget_selectors", Kind::synchronous, forget_selectors);
}

} // namespace folvyn::commands
