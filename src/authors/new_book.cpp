/*
 * Builds a new project in memory and stores it with a single save, after the name check has
 * passed.
 */
#include "authors/new_book.hpp"

#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "platform/timestamps.hpp"
#include "store/books.hpp"

namespace folvyn::authors {

model::Project create_new_book(
    const std::filesystem::path& projects, std::string_view name, const std::optional<std::string>& author_id)
{
    std::string_view trimmed = trim_white_space(name);
    // The check sees the trimmed name, so blanks around it do not count toward the limit of 500
    // characters.
    store::check_book_name(trimmed);
    model::Project project = model::default_project();
    project.id = uuid_v4();
    project.name = trimmed.empty() ? std::string("Untitled") : std::string(trimmed);
    project.created_at = platform::now_timestamp();
    std::optional<store::AuthorChoice> choice;
    if (author_id)
        choice = store::ExistingAuthor{*author_id};
    store::save_book(projects, project, choice);
    return project;
}

} // namespace folvyn::authors
