#include "app/args.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "settings/prices.hpp"
#include "settingsview/view.hpp"

namespace folvyn::commands {

void register_settings_commands(Dispatcher& dispatcher)
{
    dispatcher.add("load_settings", Kind::synchronous, [](App& app, const CommandMessage& message) {
        auto store = app::store_state(app, message);
        auto settings = settings::read_settings(store->app_data);
        return settingsview::serialize_settings_view(settingsview::settings_view(settings, store->app_data));
    });
    dispatcher.add("save_settings", Kind::synchronous, [](App& app, const CommandMessage& message) {
        auto store = app::store_state(app, message);
        auto patch = app::record_arg(message, "patch", settingsview::deserialize_settings_patch);
        return settingsview::serialize_settings_view(settingsview::save_settings(store->app_data, patch));
    });
    dispatcher.add("load_prices", Kind::synchronous, [](App& app, const CommandMessage& message) {
        auto store = app::store_state(app, message);
        return settings::serialize_price_table(settings::read_prices(store->app_data));
    });
    dispatcher.add("save_prices", Kind::synchronous, [](App& app, const CommandMessage& message) {
        auto store = app::store_state(app, message);
        auto prices = app::record_arg(message, "prices", settings::prices_from_value);
        settings::write_prices(store->app_data, prices);
        return settings::serialize_price_table(prices);
    });
}

} // namespace folvyn::commands
