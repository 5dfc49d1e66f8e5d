/*
 * Registers the commands that list, load, save, delete and create whole books. Each handler is a
 * thin step over store or authors, and its main duty is the edit lock: all but the listing hold it
 * while they work, so a load, save, delete or creation cannot overlap another. A save may carry
 * the document it started from, which lets the store tell the user's own changes from those saved
 * since.
 */
#include "app/state.hpp"
#include "authors/new_book.hpp"
#include "backup/backup.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/long_args.hpp"
#include "commands/typed_command.hpp"
#include "model/fields.hpp"
#include "store/book_document.hpp"
#include "store/book_list.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace folvyn::commands {

namespace {

struct ListProjectsArgs {
    std::uint32_t page = 0;
    std::uint32_t page_size = 0;
};

struct ProjectArgs {
    model::Project project;
    // The document the edit started from (the window's last saved copy).
    std::optional<model::Project> base;
};

struct CreateProjectArgs {
    std::string name;
    std::optional<std::string> author_id;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::ListProjectsArgs> {
    using R = commands::ListProjectsArgs;
    static constexpr std::string_view name = "ListProjectsArgs";
    static constexpr auto fields = std::tuple{field("page", &R::page), field("pageSize", &R::page_size)};
};

template <>
struct RecordInfo<commands::ProjectArgs> {
    using R = commands::ProjectArgs;
    static constexpr std::string_view name = "ProjectArgs";
    static constexpr auto fields = std::tuple{field("project", &R::project), field("base", &R::base)};
};

template <>
struct RecordInfo<commands::CreateProjectArgs> {
    using R = commands::CreateProjectArgs;
    static constexpr std::string_view name = "CreateProjectArgs";
    static constexpr auto fields = std::tuple{field("name", &R::name), field("authorId", &R::author_id)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

store::BookListPage list_projects(const StoreCall& call, const ListProjectsArgs& args)
{
    // The only handler here without the lock, so the list may be read while a book is being saved.
    return store::list_book_page(call.store->projects, args.page, args.page_size);
}

model::Project load_project(const StoreCall& call, const BookArgs& args)
{
    // Loading takes the lock too, so it cannot see a book halfway through a save or delete made
    // under the same lock.
    std::lock_guard lock(*call.store->edit_lock);
    return store::load_book_for_editing(call.store->projects, args.id);
}

model::Project save_project(const StoreCall& call, const ProjectArgs& args)
{
    // The raw "base" member is checked before the lock is taken, so a bad one is refused without
    // holding up other edits. Without a base the check is skipped and an empty optional goes to
    // save_edited_book.
    if (args.base)
        store::check_edit_base(*app::optional_member(call.message, "base"), args.project.id);
    std::lock_guard lock(*call.store->edit_lock);
    return store::save_edited_book(call.store->projects, args.project, args.base);
}

void delete_project(const StoreCall& call, const BookArgs& args)
{
    // Held so that a save running at the same time cannot write the book's
    // row and mirror back after its folder and row are gone.
    std::lock_guard lock(*call.store->edit_lock);
    // The book goes first: if deleting it throws, the next step is not reached and its backup is
    // not forgotten.
    store::delete_book(call.store->projects, args.id);
    backup::start_forget_book_backup(call.store->app_data, args.id);
}

model::Project create_project(const StoreCall& call, const CreateProjectArgs& args)
{
    // Held through the whole creation, so a new book is not written in the middle of another
    // command's locked work.
    std::lock_guard lock(*call.store->edit_lock);
    return authors::create_new_book(call.store->projects, args.name, args.author_id);
}

} // namespace

void register_project_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "list_projects", Kind::synchronous, list_projects);
    add_command(dispatcher, "load_project", Kind::synchronous, load_project);
    add_command(dispatcher, "save_project", Kind::synchronous, save_project);
    // A book that is already gone is deleted without a word.
    add_command(dispatcher, "delete_project", Kind::synchronous, delete_project, BookCheck::none);
    add_command(dispatcher, "create_project", Kind::task, create_project);
}

} // namespace folvyn::commands
