#include "store/book_list.hpp"

#include "json/record_text_writer.hpp"
#include "model/fields.hpp"
#include "json/json_object.hpp"
#include "model/project_value_reader.hpp"
#include "store/books.hpp"
#include "store/catalog.hpp"

#include <algorithm>

namespace folvyn::store {

namespace fs = std::filesystem;

namespace {

// The list order, newest createdAt first and equal stamps by id, read from
// the catalog's order column; while a row has none (its document is not
// valid JSON), worked out from the documents, which also fails the listing
// on a document SQLite cannot read, as it always has.
sqlite::Statement newest_first(sqlite::Database& db)
{
    auto unknown = db.prepare("SELECT EXISTS(SELECT 1 FROM books WHERE created_at IS NULL)");
    const bool from_column = unknown.step() && unknown.integer(0) == 0;
    return db.prepare(from_column
            ? "SELECT id FROM books ORDER BY created_at DESC,id"
            : "SELECT id FROM books ORDER BY "
              "coalesce(created_at,CAST(json_extract(document,'$.createdAt') AS TEXT),'') DESC,id");
}

// The ids of `count` listed books after the first `skip`, in list order.
std::vector<std::string> page_ids(
    sqlite::Database& db, const std::unordered_set<std::string>& hidden, std::uint64_t skip, std::uint64_t count)
{
    std::vector<std::string> ids;
    sqlite::Statement query = newest_first(db);
    // Stepped at least once, so that an order that cannot be worked out fails.
    while (query.step() && ids.size() < count) {
        std::string id = query.text(0);
        if (hidden.contains(id))
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        ids.push_back(std::move(id));
    }
    return ids;
}

std::optional<ProjectSummary> summarize_row(const fs::path& projects, sqlite::Database& db, const std::string& id)
{
    std::optional<Json> document = fetch_book_row(db, id);
    if (!document)
        return std::nullopt; // deleted since the listing
    model::Project project;
    try {
        project = model::deserialize_project(std::move(*document));
    } catch (const std::exception&) {
        return std::nullopt; // unreadable documents are counted but not shown
    }
    repair_loaded_book(project, id);
    return summarize_book(projects, project);
}

} // namespace

BookListPage list_book_page(const fs::path& projects, std::uint32_t page, std::uint32_t page_size, WallClock clock)
{
    BookListPage list;
    list.page_size = page_size == 0 ? 1 : page_size;
    std::error_code error;
    if (fs::status(projects, error).type() == fs::file_type::not_found || error)
        return list;

    sqlite::Database db = open_catalog(projects);
    const std::shared_ptr<const ListedBooks> listed = listed_books(projects, db, clock);

    list.total = listed->total;
    const std::uint32_t page_count = list.total / list.page_size + (list.total % list.page_size != 0 ? 1 : 0);
    const std::uint32_t last_page = page_count == 0 ? 0 : page_count - 1;
    list.page = std::min(page, last_page);
    const std::uint64_t start = std::uint64_t(list.page) * list.page_size;
    const std::uint64_t end = std::min<std::uint64_t>(list.total, start + list.page_size);
    for (const std::string& id : page_ids(db, listed->hidden, start, end - start)) {
        if (auto summary = summarize_row(projects, db, id))
            list.items.push_back(std::move(*summary));
    }
    return list;
}

std::string book_list_json(const BookListPage& list) { return to_json_compact(list); }

} // namespace folvyn::store
