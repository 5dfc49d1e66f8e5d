#include "store/catalog.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "store/author_rules.hpp"
#include "store/folders.hpp"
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

void import_book_folder(sqlite::Database& db, const fs::path& file, const std::string& id)
{
    std::string text = read_utf8_file_text(file);
    Json document;
    try {
        document = parse_json_value(text);
    } catch (...) {
        rethrow_with_context("Cannot migrate book " + id + ": invalid project.json");
    }
    std::optional<std::string> author_id = find_or_create_author(db, legacy_author_name(document), NameRule::lenient);
    upsert_book_row(db, id, author_id, std::move(document));
}

// Fills a new catalog from the book folders that existed before it, in byte
// order of their names.
void import_existing_folders(sqlite::Database& db, const fs::path& projects)
{
    std::vector<std::string> names = book_folder_names(projects);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const fs::path file = projects / name / "project.json";
        if (regular_file_exists(file))
            import_book_folder(db, file, name);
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
