#include "app/args.hpp"
#include "app/state.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "settings/styles.hpp"

namespace folvyn::commands {

namespace {

std::string list_styles(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    return settings::serialize_style_list(settings::load_styles(state->app_data));
}

std::string upsert_style(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    settings::Style style = app::record_arg(message, "style", settings::style_from_value);
    return settings::serialize_style_list(settings::upsert_style(state->app_data, std::move(style)));
}

std::string delete_style(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    return settings::serialize_style_list(settings::delete_style(state->app_data, id));
}

std::string restore_builtin_styles(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    return settings::serialize_style_list(settings::restore_builtin_styles(state->app_data));
}

} // namespace

void register_style_commands(Dispatcher& dispatcher)
{
    dispatcher.add("list_styles", Kind::synchronous, list_styles);
    dispatcher.add("upsert_style", Kind::synchronous, upsert_style);
    dispatcher.add("delete_style", Kind::synchronous, delete_style);
    dispatcher.add("restore_builtin_styles", Kind::synchronous, restore_builtin_styles);
}

} // namespace folvyn::commands
