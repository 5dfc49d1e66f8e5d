#include "app/state.hpp"
#include "base/error.hpp"
#include "base/own_message.hpp"
#include "json/record_text_writer.hpp"
#include "cindral/status.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "settings/settings.hpp"

namespace folvyn::commands {

namespace {

// Fails only when the settings cannot be read; relay trouble is in the answer.
std::string cindral_status(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const settings::AppSettings saved = own_message_only([&] { return settings::read_settings(state->app_data); });
    return to_json_compact(cindral::cindral_status(saved));
}

} // namespace

void register_relay_commands(Dispatcher& dispatcher) { dispatcher.add("cindral_status", Kind::task, cindral_status); }

} // namespace folvyn::commands
