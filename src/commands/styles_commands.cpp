/*
 * Gives the interface its commands for listing, changing and restoring drawing styles. Each
 * handler is a thin step that passes the data folder, and a style or id where needed, to the
 * settings module and answers with the list of styles it returns. Since the changing commands
 * answer with a list too, the interface can redraw from the reply without a second call.
 */
#include "app/state.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"
#include "settings/fields.hpp"
#include "settings/styles.hpp"

#include <tuple>
#include <vector>

namespace folvyn::commands {

namespace {

// Carries a whole style, not a patch, so the sender has to fill in the fields it wants kept.
struct StyleArgs {
    settings::Style style;
};

struct StyleIdArgs {
    std::string id;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::StyleArgs> {
    using R = commands::StyleArgs;
    static constexpr std::string_view name = "StyleArgs";
    static constexpr auto fields = std::tuple{field("style", &R::style)};
};

template <>
struct RecordInfo<commands::StyleIdArgs> {
    using R = commands::StyleIdArgs;
    static constexpr std::string_view name = "StyleIdArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

std::vector<settings::Style> list_styles(const StoreCall& call, const NoArgs&)
{
    return settings::load_styles(call.store->app_data);
}

std::vector<settings::Style> upsert_style(const StoreCall& call, const StyleArgs& args)
{
    return settings::upsert_style(call.store->app_data, args.style);
}

// What happens to an id that matches no style is decided in settings::delete_style; nothing is
// checked here.
std::vector<settings::Style> delete_style(const StoreCall& call, const StyleIdArgs& args)
{
    return settings::delete_style(call.store->app_data, args.id);
}

std::vector<settings::Style> restore_builtin_styles(const StoreCall& call, const NoArgs&)
{
    return settings::restore_builtin_styles(call.store->app_data);
}

} // namespace

void register_style_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "list_styles", Kind::synchronous, list_styles);
    add_command(dispatcher, "upsert_style", Kind::synchronous, upsert_style);
    add_command(dispatcher, "delete_style", Kind::synchronous, delete_style, BookCheck::none); // "id" names a style
    add_command(dispatcher, "restore_builtin_styles", Kind::synchronous, restore_builtin_styles);
}

} // namespace folvyn::commands
