#pragma once

// Small book documents and plans for tests. Header only, so that a test that
// uses one links no more than the record layer and the book document.

#include "json/json_text.hpp"
#include "model/project.hpp"

#include <cstddef>
#include <string>

namespace folvyn::test {

// A book whose interior is exactly `pages` pages: no blank pages added
// between, after or to make the count even, so the spine follows `pages`.
inline model::Project book_of_pages(std::size_t pages, model::Trim trim = {8.5, 11})
{
    model::Project p = model::default_project();
    p.trim = trim;
    p.pdf.blank_page_between = false;
    p.pdf.blank_after_last = false;
    p.pdf.pad_to_even = false;
    for (std::size_t i = 0; i < pages; ++i) {
        model::Page page;
        page.id = "p" + std::to_string(i);
        p.pages.push_back(page);
    }
    return p;
}

// The "pages" of a plan: `count` designs with numbered prompts.
inline Json plan_prompts(std::size_t count)
{
    Json pages = Json::array();
    for (std::size_t i = 0; i < count; ++i)
        pages.push_back({{"prompt", "page " + std::to_string(i + 1)}});
    return pages;
}

// A plan of 24 designs (no page-count warning) with the members given.
inline Json plan_with(const Json& members)
{
    Json plan = {{"title", "Ocean Friends"}, {"pages", plan_prompts(24)}};
    for (auto it = members.begin(); it != members.end(); ++it)
        plan[it.key()] = it.value();
    return plan;
}

} // namespace folvyn::test
