// The chat-app commands: one question to the chat app, signing in by hand,
// the profiles and whether each is signed in, and the selectors learned for
// chat pages. Every command reads the settings afresh and keeps nothing; the
// dispatcher answers a failure with its whole chain of causes.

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
#include "commands/typed_command.hpp"
#include "settings/browser_launch.hpp"
#include "settings/settings.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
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

// The anonymous namespace is closed above because an explicit specialization has to stand in a
// namespace that encloses the template. It must also come before the first use that would
// instantiate the template for this type, so these blocks stay above the handlers and their
// registration.
template <>
struct RecordInfo<commands::AskArgs> {
    using R = commands::AskArgs;
    static constexpr std::string_view name = "AskArgs";
    // The key the interface sends is wantImage, while the member is want_image; a rename of the
    // member leaves the key as it is.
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

// What a chat command needs from the settings, gathered once by chat_setup so that one call works
// with one consistent reading of them.
struct Chat {
    std::filesystem::path app_data;
    settings::AppSettings settings;
    chatapp::ChatAddress where;
};

// A settings failure answers its own message alone.
Chat chat_setup(const Call& call)
{
    auto state = app::store_state(call.app, call.message);
    Chat chat;
    chat.app_data = state->app_data;
    // Only this read is wrapped: an error from the store state or from working out the address
    // still goes out with its causes. The address comes last because it is derived from the
    // settings just read.
    chat.settings = own_message_only([&] { return settings::read_settings(state->app_data); });
    chat.where = chatapp::chat_app_address(chat.settings);
    return chat;
}

std::uint8_t profile_count(const settings::AppSettings& settings)
{
    // A stored 0 counts as 1 and a stored 12 as 8. The lower bound matters to chat_sign_in, which
    // subtracts 1 from the result.
    return std::clamp<std::uint8_t>(settings.browser_profiles, 1, 8);
}

chatapp::ChatAnswer chat_ask(const Call& call, const AskArgs& args)
{
    const Chat chat = chat_setup(call);
    chatapp::ChatRequest request;
    request.address = chat.where.address;
    // A prompt of nothing but white space becomes empty here and is still passed on; this handler
    // does not refuse it.
    request.prompt = trim_white_space(args.prompt);
    request.app_data = chat.app_data;
    request.settings = chat.settings;
    // Questions go through profile 0, however many profiles the settings allow.
    request.launch = settings::browser_launch_config(chat.settings, chat.app_data, 0);
    request.app = chat.where.app;
    request.expect_images = args.want_image;
    // The state's chat_app_driver picks the driver, which is then called with the request. The
    // state pointer is a temporary that lives to the end of this statement, so it outlasts the
    // driver's call.
    const ai::TextAndImages reply =
        chatapp::chat_app_driver(app::store_state(call.app, call.message)->chat_app_driver)(request);
    // The pictures themselves are not sent back, only how many came.
    return chatapp::ChatAnswer{std::string(chatapp::chat_app_name(chat.where.app)), reply.text,
        static_cast<std::uint32_t>(reply.images.size()), reply.ms};
}

void chat_sign_in(const Call& call, const SignInArgs& args)
{
    const Chat chat = chat_setup(call);
    // An index past the end means the last profile: with 3 profiles, index 7 gives min(7, 2) = 2.
    // As the count is at least 1, the subtraction cannot wrap round to 255.
    const std::uint8_t index = std::min<std::uint8_t>(args.index, profile_count(chat.settings) - 1);
    const settings::BrowserLaunch launch = settings::browser_launch_config(chat.settings, chat.app_data, index);
    // The chat's own tab when one is open, loaded afresh: the profile check
    // and the driver look there, so a sign-in in a second tab would go unseen.
    chrome::CdpSession tab =
        chrome::activate_tab(launch, chatapp::chat_app_host(chat.where.address), chat.where.address);
    tab.navigate(chat.where.address);
    // The user signs in by hand, so the window is put into its normal mode once the page has been
    // told to load.
    chrome::set_browser_window_state(launch, settings::BrowserWindowMode::normal);
}

std::vector<chatapp::ChatProfile> chat_profiles(const Call& call, const NoArgs&)
{
    const Chat chat = chat_setup(call);
    std::vector<chatapp::ChatProfile> profiles;
    // Profiles are checked one after another, so row i describes profile i. An exception from one
    // check ends the command without a partial list.
    for (std::uint8_t i = 0; i < profile_count(chat.settings); ++i)
        profiles.push_back(chatapp::check_chat_profile(
            settings::browser_launch_config(chat.settings, chat.app_data, i), i, chat.where.app, chat.where.address));
    return profiles;
}

std::vector<chatapp::LearnedRow> learned_selectors(const StoreCall& call, const NoArgs&)
{
    return chatapp::learned_selectors_list(call.store->app_data);
}

std::vector<chatapp::LearnedRow> forget_selectors(const StoreCall& call, const HostArgs& args)
{
    // The host is used as the key exactly as sent, without trimming or a change of case. The list
    // is read again afterwards, so the reply shows what is stored after the update.
    own_message_only([&] {
        chatapp::update_learned_selectors(
            call.store->app_data, [&](chatapp::LearnedMap& map) { map.erase(args.host); });
    });
    return chatapp::learned_selectors_list(call.store->app_data);
}

} // namespace

void register_chat_commands(Dispatcher& dispatcher)
{
    // The commands that deal with the browser are tasks, since a synchronous one would hold the
    // thread on which synchronous commands run one at a time.
    add_command(dispatcher, "chat_ask", Kind::task, chat_ask);
    add_command(dispatcher, "chat_sign_in", Kind::task, chat_sign_in);
    add_command(dispatcher, "chat_profiles", Kind::task, chat_profiles);
    add_command(dispatcher, "learned_selectors", Kind::synchronous, learned_selectors);
    add_command(dispatcher, "forget_selectors", Kind::synchronous, forget_selectors);
}

} // namespace folvyn::commands
