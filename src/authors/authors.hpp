#pragma once

#include "json/record.hpp"
#include "model/project.hpp"
#include "store/books.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace folvyn::authors {

// One author with the number of books that point at it.
struct AuthorRow {
    std::string id;
    std::string name;
    std::uint32_t book_count = 0;
    bool operator==(const AuthorRow&) const = default;
};

// The author choice to save an imported document with: its authorId when
// the catalog has that author, else its author name as a legacy name.
store::AuthorChoice author_exists(const std::filesystem::path& projects, const model::Project& project);

// Every author, ordered by name key (byte order of the lower-cased names),
// authors without books with 0. Books whose folder is missing do not count.
std::vector<AuthorRow> list_authors_with_counts(const std::filesystem::path& projects);

// The work of the author commands; callers hold the store's edit lock. Each
// runs its writes in one BEGIN IMMEDIATE transaction.

// The author with this name (strict rules), created when no author has its
// key; an existing author keeps its stored name. Throws "Author missing"
// when the author is not listed after the commit.
AuthorRow create_author(const std::filesystem::path& projects, std::string_view name);

// Renames the author (a change of case or spacing alone is allowed), stamps
// updatedAt on each of its books and then rewrites their "project.json"
// mirrors (not of books whose folder is missing); a mirror that cannot be
// written is reported on standard error.
void rename_author(const std::filesystem::path& projects, std::string_view id, std::string_view name);

// Removes an author that has no books. Rows of books whose folder is missing
// do not count; they are left without an author.
void delete_author(const std::filesystem::path& projects, std::string_view id);

} // namespace folvyn::authors

namespace folvyn {

// {"id":...,"name":...,"bookCount":N}
template <>
struct RecordInfo<authors::AuthorRow> {
    using R = authors::AuthorRow;
    static constexpr std::string_view name = "AuthorRow";
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("name", &R::name),
        field("bookCount", &R::book_count),
    };
};

} // namespace folvyn
