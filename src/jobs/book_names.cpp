/*
 * Resolves a job's book and page names, keeping loaded books so that later requests for the same
 * book reuse them.
 */
#include "jobs/book_names.hpp"

#include "base/error.hpp"
#include "store/books.hpp"

namespace folvyn::jobs {

BookNames BookNameLookup::names(const std::string& id, const std::optional<std::string>& page_id)
{
    auto it = m_books.find(id);
    // load_book runs before emplace, so a load that throws leaves no entry behind.
    if (it == m_books.end())
        it = m_books.emplace(id, store::load_book(m_projects, id)).first;
    const model::Project& project = it->second;
    BookNames names{project.name, std::nullopt};
    if (page_id) {
        const model::Page* page = model::find_page(project, *page_id);
        if (!page)
            throw Error("Page no longer exists");
        names.page = page->name;
    }
    return names;
}

} // namespace folvyn::jobs
