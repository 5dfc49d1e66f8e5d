/*
 * Lists, creates, renames and deletes the authors kept with the projects. The three requests that
 * change something hold the store's edit lock for the whole call into the authors code, so they
 * cannot overlap one another or other work that takes the same lock. Listing takes no lock.
 */
#include "app/state.hpp"
#include "authors/authors.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"

#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace folvyn::commands {

namespace {

struct NameArgs {
    std::string name;
};

struct RenameAuthorArgs {
    std::string id;
    std::string name;
};

struct AuthorIdArgs {
    std::string id;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

// The unnamed namespace is closed above and reopened below because this specialisation has to be
// declared in folvyn itself.
template <>
struct RecordInfo<commands::NameArgs> {
    using R = commands::NameArgs;
    static constexpr std::string_view name = "NameArgs";
    static constexpr auto fields = std::tuple{field("name", &R::name)};
};

template <>
struct RecordInfo<commands::RenameAuthorArgs> {
    using R = commands::RenameAuthorArgs;
    static constexpr std::string_view name = "RenameAuthorArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("name", &R::name)};
};

template <>
struct RecordInfo<commands::AuthorIdArgs> {
    using R = commands::AuthorIdArgs;
    static constexpr std::string_view name = "AuthorIdArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

std::vector<authors::AuthorRow> list_authors(const StoreCall& call, const NoArgs&)
{
    // Runs without the edit lock, so a listing does not wait for an edit in progress.
    return authors::list_authors_with_counts(call.store->projects);
}

authors::AuthorRow create_author(const StoreCall& call, const NameArgs& args)
{
    // Taken before the call and released when the function returns or throws, after the new row
    // has been built. Code called from here must not take edit_lock again.
    std::lock_guard lock(*call.store->edit_lock);
    return authors::create_author(call.store->projects, args.name);
}

void rename_author(const StoreCall& call, const RenameAuthorArgs& args)
{
    // A rename must not run between another edit's reading and writing of the same data; sharing
    // the lock with create and delete keeps those apart.
    std::lock_guard lock(*call.store->edit_lock);
    authors::rename_author(call.store->projects, args.id, args.name);
}

void delete_author(const StoreCall& call, const AuthorIdArgs& args)
{
    // Held until the deletion is complete, so a rename of the same author runs either wholly
    // before it or wholly after it.
    std::lock_guard lock(*call.store->edit_lock);
    authors::delete_author(call.store->projects, args.id);
}

} // namespace

void register_author_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "list_authors", Kind::synchronous, list_authors);
    add_command(dispatcher, "create_author", Kind::synchronous, create_author);
    // Their "id" names an author.
    add_command(dispatcher, "rename_author", Kind::synchronous, rename_author, BookCheck::none);
    // The id goes to the authors code and is never looked up as a book here.
    add_command(dispatcher, "delete_author", Kind::synchronous, delete_author, BookCheck::none);
}

} // namespace folvyn::commands
