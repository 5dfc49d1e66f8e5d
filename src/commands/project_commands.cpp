#include "app/args.hpp"
#include "commands/replies.hpp"
#include "app/state.hpp"
#include "authors/new_book.hpp"
#include "backup/backup.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "model/project_arguments.hpp"
#include "model/writers.hpp"
#include "store/book_document.hpp"
#include "store/book_list.hpp"

#include <mutex>

namespace folvyn::commands {

namespace {

std::string list_projects(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::uint32_t page = app::u32_arg(message, "page");
    std::uint32_t page_size = app::u32_arg(message, "pageSize");
    return store::book_list_json(store::list_book_page(state->projects, page, page_size));
}

std::string load_project(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    std::lock_guard lock(*state->edit_lock);
    return project_text(store::load_book_for_editing(state->projects, id));
}

std::string save_project(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    model::Project sent = model::project_argument(message.name, "project", message.payload);
    std::lock_guard lock(*state->edit_lock);
    return project_text(store::save_edited_book(state->projects, std::move(sent)));
}

std::string delete_project(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    // Held so that a save running at the same time cannot write the book's
    // row and mirror back after its folder and row are gone.
    std::lock_guard lock(*state->edit_lock);
    store::delete_book(state->projects, id);
    backup::start_forget_book_backup(state->app_data, id);
    return "null";
}

std::string create_project(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string name = app::string_arg(message, "name");
    std::optional<std::string> author_id = app::optional_string_arg(message, "authorId");
    std::lock_guard lock(*state->edit_lock);
    return project_text(authors::create_new_book(state->projects, name, author_id));
}

} // namespace

void register_project_commands(Dispatcher& dispatcher)
{
    dispatcher.add("list_projects", Kind::synchronous, list_projects);
    dispatcher.add("load_project", Kind::synchronous, load_project);
    dispatcher.add("save_project", Kind::synchronous, save_project);
    dispatcher.add("delete_project", Kind::synchronous, delete_project);
    dispatcher.add("create_project", Kind::task, create_project);
}

} // namespace folvyn::commands
