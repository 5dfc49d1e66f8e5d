#include "authors/new_book.hpp"

#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "platform/book_paths.hpp"
#include "platform/timestamps.hpp"
#include "store/books.hpp"

namespace folvyn::authors {

model::Project create_new_book(
    const std::filesystem::path& projects, std::string_view name, const std::optional<std::string>& author_id)
{
    std::string_view trimmed = trim_white_space(name);
    store::check_book_name(trimmed);
    model::Project project = model::default_project();
    project.id = uuid_v4();
    project.name = trimmed.empty() ? std::string("Untitled") : std::string(trimmed);
    project.created_at = platform::now_timestamp();
    std::optional<store::AuthorChoice> choice;
    if (author_id)
        choice = store::ExistingAuthor{*author_id};
    store::save_book(projects, project, choice);
    // Its art folder is made with it: a book's record of the pictures it gave
    // out starts only from a folder that is there (store/art_names.hpp). One
    // that cannot be made yet is made with the book's first picture.
    std::error_code ignored;
    std::filesystem::create_directory(platform::project_dir(projects, project.id) / "art", ignored);
    return project;
}

} // namespace folvyn::authors
