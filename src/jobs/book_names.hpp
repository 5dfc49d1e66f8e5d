#pragma once

#include "model/project.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace folvyn::jobs {

// What a job's label shows of its book: the book's name and, when the job
// names a page, that page's name.
struct BookNames {
    std::string book;
    std::optional<std::string> page;
};

// Looks up the names for the labels of one enqueue call, loading each book
// from the catalog once.
class BookNameLookup {
public:
    explicit BookNameLookup(std::filesystem::path projects)
        : m_projects(std::move(projects))
    {
    }

    // The book's errors pass through unchanged; a page that is neither among
    // the book's pages nor its blank-page replacement page fails with
    // "Page no longer exists".
    BookNames names(const std::string& id, const std::optional<std::string>& page_id);

private:
    std::filesystem::path m_projects;
    std::map<std::string, model::Project, std::less<>> m_books;
};

} // namespace folvyn::jobs
