#include "app/state.hpp"
#include "base/error.hpp"
#include "cindral/status.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"
#include "settings/settings.hpp"

namespace folvyn::commands {

namespace {

// Fails only when the settings cannot be read; relay trouble is in the answer.
cindral::CindralStatus cindral_status(const StoreCall& call, const NoArgs&)
{
    settings::AppSettings saved;
    try {
        saved = settings::read_settings(call.store->app_data);
    } catch (const std::exception& e) {
        throw Error(e.what());
    }
    return cindral::cindral_status(saved);
}

} // namespace

void register_relay_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "cindral_status", Kind::task, cindral_status);
}

} // namespace folvyn::commands
