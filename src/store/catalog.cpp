#include "store/catalog.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "platform/book_paths.hpp"
#include "store/author_rules.hpp"
#include "store/json_value.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

namespace folvyn::store {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds catalog_busy_time_out{15000};

constexpr std::string_view schema_sql
    = "PRAGMA foreign_keys=ON; "
      "CREATE TABLE IF NOT EXISTS authors(id TEXT PRIMARY KEY,name TEXT NOT NULL,name_key TEXT NOT NULL UNIQUE); "
      "CREATE TABLE IF NOT EXISTS books(id TEXT PRIMARY KEY,author_id TEXT REFERENCES authors(id) ON DELETE RESTRICT,"
      "document TEXT NOT NULL); "
      "CREATE INDEX IF NOT EXISTS books_author ON books(author_id); "
      "CREATE TABLE IF NOT EXISTS catalog_meta(version INTEGER PRIMARY KEY);";

void create_folder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw_with_cause("cannot create " + folder.string(), system_error_text(error));
}

struct FolderEntry {
    std::string name; // the raw bytes of the file name
    fs::path path;
    fs::file_type own_type; // without following links
};

std::vector<FolderEntry> list_sorted(const fs::path& projects)
{
    std::vector<FolderEntry> entries;
    std::error_code error;
    fs::directory_iterator it(projects, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        entries.push_back({it->path().filename().string(), it->path(), status.type()});
    }
    if (error)
        throw_with_cause("cannot list " + projects.string(), system_error_text(error));
    // std::string compares bytes as unsigned char: a prefix sorts first.
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

bool is_regular_file_following_links(const fs::path& path)
{
    std::error_code error;
    return fs::status(path, error).type() == fs::file_type::regular && !error;
}

void import_book_folder(sqlite::Database& db, const FolderEntry& entry, const std::string& id)
{
    std::string text = read_utf8_file_text(entry.path / "project.json");
    Json document;
    try {
        document = parse_json_value(text);
    } catch (...) {
        rethrow_with_context("Cannot migrate book " + id + ": invalid project.json");
    }
    std::optional<std::string> author_id = find_or_create_author(db, legacy_author_name(document), NameRule::lenient);
    upsert_book_row(db, id, author_id, std::move(document));
}

// Fills a new catalog from the book folders that existed before it.
void import_existing_folders(sqlite::Database& db, const fs::path& projects)
{
    for (const FolderEntry& entry : list_sorted(projects)) {
        std::string name = to_valid_utf8(entry.name);
        if (name.starts_with('.'))
            continue; // the catalog itself, its journal, work folders
        if (entry.own_type != fs::file_type::directory)
            continue; // plain files and links, links to folders included
        // A folder whose name cannot be a book id is not a book; one such
        // folder must not make the whole library unopenable.
        if (!platform::is_valid_book_id(name))
            continue;
        if (!is_regular_file_following_links(entry.path / "project.json"))
            continue;
        import_book_folder(db, entry, name);
    }
}

bool import_finished(sqlite::Database& db)
{
    auto query = db.prepare("SELECT EXISTS(SELECT 1 FROM catalog_meta WHERE version=1)");
    return query.step() && query.integer(0) != 0;
}

} // namespace

sqlite::Database open_catalog(const fs::path& projects)
{
    create_folder(projects);
    sqlite::Database db(projects / std::string(catalog_file_name), sqlite::OpenMode::read_write_create, catalog_busy_time_out);
    db.exec(schema_sql);
    {
        // Every opening takes the write lock, so two first openings cannot both import.
        sqlite::Transaction transaction(db);
        if (!import_finished(db)) {
            import_existing_folders(db, projects);
            db.exec("INSERT INTO catalog_meta(version) VALUES(1)");
        }
        transaction.commit();
    }
    return db;
}

std::optional<Json> fetch_book_row(sqlite::Database& db, std::string_view id)
{
    auto query = db.prepare(
        "SELECT b.document,b.author_id,a.name FROM books b LEFT JOIN authors a ON a.id=b.author_id WHERE b.id=?1");
    query.bind(1, id);
    if (!query.step())
        return std::nullopt;
    Json document = parse_json_value(query.text(0));
    if (document.is_null())
        document = Json::object();
    std::optional<std::string> author_id = query.optional_text(1);
    std::string author_name = query.is_null(2) ? std::string() : query.text(2);
    if (!document.is_object())
        return document; // a foreign value; the document reader refuses it with its own message
    document["authorId"] = author_id ? Json(*author_id) : Json(nullptr);
    document["author"] = std::move(author_name);
    return document;
}

void upsert_book_row(sqlite::Database& db, std::string_view id, const std::optional<std::string>& author_id, Json document)
{
    if (!document.is_object())
        throw Error("Book metadata must be an object");
    document.erase("author");
    document.erase("authorId");
    document["id"] = std::string(id);
    db.prepare("INSERT INTO books(id,author_id,document) VALUES(?1,?2,?3) "
               "ON CONFLICT(id) DO UPDATE SET author_id=excluded.author_id,document=excluded.document")
        .bind(1, id)
        .bind(2, author_id)
        .bind(3, std::string_view(json_compact(document)))
        .run();
}

std::string legacy_author_name(const Json& document)
{
    if (document.is_object()) {
        auto it = document.find("author");
        if (it != document.end() && it->is_string())
            return it->get<std::string>();
    }
    return {};
}

} // namespace folvyn::store
