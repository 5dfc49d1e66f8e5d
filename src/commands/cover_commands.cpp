#include "app/args.hpp"
#include "app/state.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "covercmd/geometry.hpp"

namespace folvyn::commands {

namespace {

std::string geometry(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    return covercmd::geometry_report_text(covercmd::geometry_blocking(state->projects, id));
}

} // namespace

void register_cover_commands(Dispatcher& dispatcher) { dispatcher.add("geometry", Kind::task, geometry); }

} // namespace folvyn::commands
