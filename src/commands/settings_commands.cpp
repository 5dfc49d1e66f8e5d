/*
 * Loads and saves the app settings and the price table, both kept under the app's data folder.
 * Settings leave as a view built for the interface and come back as a patch, so the full settings
 * record is not passed through these commands. Prices travel whole in both directions. No copy is
 * held here between calls, so each load goes back to the settings module.
 */
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"
#include "settings/fields.hpp"
#include "settings/prices.hpp"
#include "settingsview/fields.hpp"
#include "settingsview/view.hpp"

#include <tuple>

namespace folvyn::commands {

namespace {

struct SettingsPatchArgs {
    settingsview::SettingsPatch patch;
};

struct PricesArgs {
    settings::Prices prices;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::SettingsPatchArgs> {
    using R = commands::SettingsPatchArgs;
    static constexpr std::string_view name = "SettingsPatchArgs";
    static constexpr auto fields = std::tuple{field("patch", &R::patch)};
};

template <>
struct RecordInfo<commands::PricesArgs> {
    using R = commands::PricesArgs;
    static constexpr std::string_view name = "PricesArgs";
    static constexpr auto fields = std::tuple{field("prices", &R::prices)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

settingsview::SettingsView load_settings(const StoreCall& call, const NoArgs&)
{
    return settingsview::settings_view(settings::read_settings(call.store->app_data), call.store->app_data);
}

settingsview::SettingsView save_settings(const StoreCall& call, const SettingsPatchArgs& args)
{
    return settingsview::save_settings(call.store->app_data, args.patch);
}

settings::Prices load_prices(const StoreCall& call, const NoArgs&)
{
    // No fallback to default prices here, unlike in suggest_topics: a failed read reaches the
    // caller as an error.
    return settings::read_prices(call.store->app_data);
}

settings::Prices save_prices(const StoreCall& call, const PricesArgs& args)
{
    // Writing comes first, so a failed write throws and the prices are not answered as saved. On
    // success the reply is the table as it was sent, not one read back.
    settings::write_prices(call.store->app_data, args.prices);
    return args.prices;
}

} // namespace

void register_settings_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "load_settings", Kind::synchronous, load_settings);
    add_command(dispatcher, "save_settings", Kind::synchronous, save_settings);
    add_command(dispatcher, "load_prices", Kind::synchronous, load_prices);
    add_command(dispatcher, "save_prices", Kind::synchronous, save_prices);
}

} // namespace folvyn::commands
