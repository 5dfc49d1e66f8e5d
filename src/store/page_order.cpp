/*
 * Reorders a book's pages so that each back page follows its front. One pass collects the front
 * ids, a second settles which back page has which front, and a third moves the pages into a new
 * list.
 */
#include "store/page_order.hpp"

#include <unordered_map>
#include <unordered_set>

namespace folvyn::store {

void normalize_document_pages(model::Project& project)
{
    std::vector<model::Page>& pages = project.pages;
    std::unordered_set<std::string> front_ids;
    bool any_back = false;
    for (const model::Page& page : pages) {
        if (!page.back_of)
            front_ids.insert(page.id);
        else
            any_back = true;
    }
    if (!any_back)
        return;

    // Front id -> index of the back page that claimed it.
    std::unordered_map<std::string, std::size_t> claimed;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        model::Page& page = pages[i];
        if (!page.back_of)
            continue;
        const std::string& front = *page.back_of;
        // For pages A, B, C (back of A) and D (back of A), C claims A and D loses its link, giving
        // A, C, B, D. The front ids were fixed beforehand, so D's id does not become a valid front
        // for others.
        if (front == page.id || !front_ids.contains(front) || claimed.contains(front)) {
            page.back_of.reset();
            page.skip_blank_after = false;
            continue;
        }
        claimed.emplace(front, i);
    }

    // Noted before pages are moved: a back page may be moved out before the loop reaches its
    // index.
    std::vector<bool> is_back(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i)
        is_back[i] = pages[i].back_of.has_value();

    std::vector<model::Page> ordered;
    ordered.reserve(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (is_back[i])
            continue; // placed behind its front below
        ordered.push_back(std::move(pages[i]));
        // Looked up through the moved page, as pages[i] has given up its id.
        auto back = claimed.find(ordered.back().id);
        if (back == claimed.end())
            continue;
        // The first front of a shared id takes the back page; later namesakes do not.
        std::size_t back_index = back->second;
        claimed.erase(back);
        ordered.back().skip_blank_after = true;
        ordered.push_back(std::move(pages[back_index]));
        ordered.back().skip_blank_after = true;
    }
    pages = std::move(ordered);
}

} // namespace folvyn::store
