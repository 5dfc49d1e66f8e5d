#include "json/record_text_writer.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "platform/platform_info.hpp"

namespace folvyn::commands {

void register_platform_commands(Dispatcher& dispatcher)
{
    dispatcher.add("platform_info", Kind::synchronous,
        [](App&, const CommandMessage&) { return to_json_compact(platform::PlatformInfo{}); });
}

} // namespace folvyn::commands
