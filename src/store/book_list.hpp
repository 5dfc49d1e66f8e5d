#pragma once

#include "store/listed_books.hpp"
#include "store/summaries.hpp"

#include <cstdint>
#include <filesystem>
#include <tuple>
#include <vector>

namespace folvyn::store {

// One page of the book list, newest first.
struct BookListPage {
    std::vector<ProjectSummary> items;
    std::uint32_t total = 0; // listed books over all pages
    std::uint32_t page = 0; // the page returned, after clamping to the last one
    std::uint32_t page_size = 1; // at least 1
};

// Brings the catalog in line with the projects folder (book folders it does
// not know are imported; rows whose folder is gone are not listed: see
// listed_books) and summarises the books of the requested page only. A book
// that cannot be imported or read is left out without an error, and its
// import is not tried again in this process until its "project.json"
// changes; a missing projects folder gives an empty list without creating
// the catalog. Throws when the catalog cannot be opened or queried or the
// folder cannot be listed.
BookListPage list_book_page(const std::filesystem::path& projects, std::uint32_t page, std::uint32_t page_size,
    WallClock clock = system_wall_clock);

// The reply of list_projects.
std::string book_list_json(const BookListPage& list);

} // namespace folvyn::store

namespace folvyn {

// {"items":[...],"total":N,"page":P,"pageSize":S}
template <>
struct RecordInfo<store::BookListPage> {
    using R = store::BookListPage;
    static constexpr std::string_view name = "BookListPage";
    static constexpr auto fields = std::tuple{
        field("items", &R::items),
        field("total", &R::total),
        field("page", &R::page),
        field("pageSize", &R::page_size),
    };
};

} // namespace folvyn
