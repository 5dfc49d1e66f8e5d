#include "app/state.hpp"
#include "chrome/find_browser.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"
#include "platform/platform_info.hpp"
#include "settings/settings.hpp"

namespace folvyn::commands {

namespace {

// The browser features are offered only where a browser can be started: the
// configured one, else one the search finds.
bool browser_found(App& app, const CommandMessage& message)
{
    std::string configured;
    try {
        configured = settings::read_settings(app::store_state(app, message)->app_data).browser_path;
    } catch (const std::exception&) {
        // Unreadable settings: the search alone decides.
    }
    try {
        chrome::find_browser_executable(configured);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

platform::PlatformInfo platform_info(const Call& call, const NoArgs&)
{
    platform::PlatformInfo info;
    info.browser = browser_found(call.app, call.message);
    return info;
}

} // namespace

void register_platform_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "platform_info", Kind::synchronous, platform_info);
}

} // namespace folvyn::commands
