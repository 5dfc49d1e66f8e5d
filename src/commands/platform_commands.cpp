#include "app/state.hpp"
#include "base/error.hpp"
#include "chrome/find_browser.hpp"
#include "json/record_text_writer.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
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

} // namespace

void register_platform_commands(Dispatcher& dispatcher)
{
    dispatcher.add("platform_info", Kind::synchronous, [](App& app, const CommandMessage& message) {
        platform::PlatformInfo info;
        info.browser = browser_found(app, message);
        return to_json_compact(info);
    });
}

} // namespace folvyn::commands
