#include "store/book_list.hpp"

#include "base/json_object.hpp"
#include "model/project_value_reader.hpp"
#include "store/books.hpp"
#include "store/catalog.hpp"
#include "store/folders.hpp"

#include <algorithm>
#include <unordered_map>

namespace folvyn::store {

namespace fs = std::filesystem;

namespace {

struct BookRow {
    std::string id;
    std::string created_at;
};

std::unordered_map<std::string, std::string> read_book_rows(sqlite::Database& db)
{
    std::unordered_map<std::string, std::string> rows;
    auto query = db.prepare("SELECT id, json_extract(document, '$.createdAt') FROM books");
    while (query.step())
        rows.emplace(query.text(0), query.is_null(1) ? std::string() : query.text(1));
    return rows;
}

std::vector<BookRow> listed_rows(const fs::path& projects, sqlite::Database& db)
{
    std::vector<std::string> folders = book_folder_names(projects);
    std::unordered_map<std::string, std::string> rows = read_book_rows(db);
    bool imported = false;
    for (const std::string& name : folders) {
        if (rows.contains(name))
            continue;
        try {
            load_book(projects, name); // imports the folder's "project.json"
            imported = true;
        } catch (const std::exception&) {
            // A folder without a usable "project.json" is simply not a listed book.
        }
    }
    if (imported)
        rows = read_book_rows(db);
    std::vector<BookRow> listed;
    listed.reserve(folders.size());
    for (std::string& name : folders) {
        auto row = rows.find(name);
        if (row != rows.end())
            listed.push_back({std::move(name), std::move(row->second)});
    }
    std::stable_sort(listed.begin(), listed.end(), NewestFirst {});
    return listed;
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

BookListPage list_book_page(const fs::path& projects, std::uint32_t page, std::uint32_t page_size)
{
    BookListPage list;
    list.page_size = page_size == 0 ? 1 : page_size;
    std::error_code error;
    if (fs::status(projects, error).type() == fs::file_type::not_found || error)
        return list;

    sqlite::Database db = open_catalog(projects);
    std::vector<BookRow> rows = listed_rows(projects, db);

    list.total = static_cast<std::uint32_t>(rows.size());
    const std::uint32_t page_count = list.total / list.page_size + (list.total % list.page_size != 0 ? 1 : 0);
    const std::uint32_t last_page = page_count == 0 ? 0 : page_count - 1;
    list.page = std::min(page, last_page);
    const std::uint64_t start = std::uint64_t(list.page) * list.page_size;
    const std::uint64_t end = std::min<std::uint64_t>(list.total, start + list.page_size);
    for (std::uint64_t i = start; i < end; ++i) {
        if (auto summary = summarize_row(projects, db, rows[i].id))
            list.items.push_back(std::move(*summary));
    }
    return list;
}

std::string book_list_json(const BookListPage& list)
{
    std::string out;
    JsonObjectText object(out);
    object.key("items");
    out += '[';
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        if (i > 0)
            out += ',';
        write_project_summary(out, list.items[i]);
    }
    out += ']';
    object.number("total", list.total).number("page", list.page).number("pageSize", list.page_size).close();
    return out;
}

} // namespace folvyn::store
