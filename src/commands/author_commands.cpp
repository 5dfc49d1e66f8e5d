#include "app/args.hpp"
#include "app/state.hpp"
#include "authors/authors.hpp"
#include "json/record_text_writer.hpp"
#include "json/json_object.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"

#include <mutex>

namespace folvyn::commands {

namespace {

std::string list_authors(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    return to_json_compact(authors::list_authors_with_counts(state->projects));
}

std::string create_author(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string name = app::string_arg(message, "name");
    std::lock_guard lock(*state->edit_lock);
    return to_json_compact(authors::create_author(state->projects, name));
}

std::string rename_author(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    std::string name = app::string_arg(message, "name");
    std::lock_guard lock(*state->edit_lock);
    authors::rename_author(state->projects, id, name);
    return "null";
}

std::string delete_author(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    std::lock_guard lock(*state->edit_lock);
    authors::delete_author(state->projects, id);
    return "null";
}

} // namespace

void register_author_commands(Dispatcher& dispatcher)
{
    dispatcher.add("list_authors", Kind::synchronous, list_authors);
    dispatcher.add("create_author", Kind::synchronous, create_author);
    dispatcher.add("rename_author", Kind::synchronous, rename_author);
    dispatcher.add("delete_author", Kind::synchronous, delete_author);
}

} // namespace folvyn::commands
