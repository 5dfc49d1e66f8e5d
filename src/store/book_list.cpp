#include "store/book_list.hpp"

#include "json/json_object.hpp"
#include "model/project_value_reader.hpp"
#include "store/books.hpp"
#include "store/catalog.hpp"
#include "store/folders.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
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

// What a folder's "project.json" looks like from outside: an import that
// failed is tried again only once this changes.
struct FileStamp {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp project_json_stamp(const fs::path& folder)
{
    FileStamp stamp;
    struct stat info { };
    if (::stat((folder / "project.json").c_str(), &info) != 0)
        return stamp;
    stamp.present = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified_ns = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.changed_ns = std::int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return stamp;
}

// Book folders whose import failed, by path, with the file as it was then.
class FailedImports {
public:
    bool unchanged(const fs::path& folder, const FileStamp& stamp)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_failed.find(folder.string());
        return it != m_failed.end() && it->second == stamp;
    }
    void remember(const fs::path& folder, const FileStamp& stamp)
    {
        std::lock_guard lock(m_mutex);
        m_failed[folder.string()] = stamp;
    }
    void forget(const fs::path& folder)
    {
        std::lock_guard lock(m_mutex);
        m_failed.erase(folder.string());
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, FileStamp> m_failed;
};

FailedImports& failed_imports()
{
    static FailedImports failed;
    return failed;
}

std::vector<BookRow> listed_rows(const fs::path& projects, sqlite::Database& db)
{
    std::vector<std::string> folders = book_folder_names(projects);
    std::unordered_map<std::string, std::string> rows = read_book_rows(db);
    bool imported = false;
    for (const std::string& name : folders) {
        if (rows.contains(name))
            continue;
        const fs::path folder = projects / name;
        const FileStamp stamp = project_json_stamp(folder);
        if (failed_imports().unchanged(folder, stamp))
            continue;
        try {
            load_book(projects, name); // imports the folder's "project.json"
            imported = true;
            failed_imports().forget(folder);
        } catch (const std::exception&) {
            // A folder without a usable "project.json" is simply not a listed
            // book, and is not read again until its file changes.
            failed_imports().remember(folder, stamp);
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
    std::stable_sort(listed.begin(), listed.end(), NewestFirst{});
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
