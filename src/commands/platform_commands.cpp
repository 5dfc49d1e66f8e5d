#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "platform/platform_info.hpp"

namespace folvyn::commands {

void register_platform_commands(Dispatcher& dispatcher)
{
    dispatcher.add(
        "platform_info", Kind::synchronous, [](App&, const CommandMessage&) { return platform::platform_info_json(); });
}

} // namespace folvyn::commands
