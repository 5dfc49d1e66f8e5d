#include "store/catalog.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "base/path_type.hpp"
#include "model/project_value_reader.hpp"
#include "store/art_names.hpp"
#include "store/author_rules.hpp"
#include "store/books.hpp"
#include "store/folders.hpp"
#include "store/json_value.hpp"

#include "platform/book_paths.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

namespace folvyn::store {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds catalog_busy_time_out{15000};

constexpr std::string_view schema_sql =
    "PRAGMA foreign_keys=ON; "
    "CREATE TABLE IF NOT EXISTS authors(id TEXT PRIMARY KEY,name TEXT NOT NULL,name_key TEXT NOT NULL UNIQUE); "
    "CREATE TABLE IF NOT EXISTS books(id TEXT PRIMARY KEY,author_id TEXT REFERENCES authors(id) ON DELETE RESTRICT,"
    "document TEXT NOT NULL); "
    "CREATE INDEX IF NOT EXISTS books_author ON books(author_id); "
    "CREATE TABLE IF NOT EXISTS catalog_meta(version INTEGER PRIMARY KEY); "
    // The art names each book has given out (store/art_names.hpp), the books
    // whose record has started (an older version kept a time of their art
    // folder beside them, no longer read), and the cover pictures each book
    // has named; all go with the book's row, whichever writer removes it.
    "CREATE TABLE IF NOT EXISTS book_art_names(book_id TEXT NOT NULL,name TEXT NOT NULL,named INTEGER NOT NULL,"
    "PRIMARY KEY(book_id,name)) WITHOUT ROWID; "
    "CREATE INDEX IF NOT EXISTS book_art_names_named ON book_art_names(book_id,named); "
    "CREATE TRIGGER IF NOT EXISTS book_art_names_removed AFTER DELETE ON books BEGIN "
    "DELETE FROM book_art_names WHERE book_id=old.id; END; "
    "CREATE TABLE IF NOT EXISTS book_art_records(book_id TEXT PRIMARY KEY) WITHOUT ROWID; "
    "CREATE TRIGGER IF NOT EXISTS book_art_records_removed AFTER DELETE ON books BEGIN "
    "DELETE FROM book_art_records WHERE book_id=old.id; END; "
    "CREATE TABLE IF NOT EXISTS book_cover_names(book_id TEXT NOT NULL,name TEXT NOT NULL,"
    "PRIMARY KEY(book_id,name)) WITHOUT ROWID; "
    "CREATE TRIGGER IF NOT EXISTS book_cover_names_removed AFTER DELETE ON books BEGIN "
    "DELETE FROM book_cover_names WHERE book_id=old.id; END;";

// The order key of the book list, kept in books.created_at: the document's
// createdAt as SQLite's own text of it ('' when absent), so that the column
// sorts exactly as the documents themselves would. A document that is not
// valid JSON gets NULL: the list then works its order out from the documents,
// and reports such a row as it always did.
std::string created_at_of(std::string_view document)
{
    const std::string d(document);
    return "CASE WHEN json_valid(" + d + ") THEN coalesce(CAST(json_extract(" + d + ",'$.createdAt') AS TEXT),'') END";
}

// Adds what the book list reads instead of every stored document (older
// catalogs are brought up to it on their next opening, inside the opening's
// transaction). Triggers keep it in step with every writer of a row,
// whichever program version that writer belongs to:
// - books.created_at, the list order, indexed with the id;
// - book_id_changes: a token of this catalog file and a count of the rows
//   added, removed or renamed, so the list knows when the set of rows it
//   matched against the book folders is still the same.
std::string listing_columns_sql()
{
    const std::string order_of_new_row =
        "UPDATE books SET created_at=" + created_at_of("new.document") + " WHERE rowid=new.rowid; ";
    const std::string count_change = "UPDATE book_id_changes SET changes=changes+1; ";
    std::string sql = "ALTER TABLE books ADD COLUMN created_at TEXT; ";
    sql += "UPDATE books SET created_at=" + created_at_of("document") + "; ";
    sql += "CREATE INDEX books_newest ON books(created_at DESC,id); ";
    sql += "CREATE TABLE book_id_changes(token TEXT NOT NULL,changes INTEGER NOT NULL); ";
    sql += "INSERT INTO book_id_changes(token,changes) VALUES(lower(hex(randomblob(16))),0); ";
    sql += "CREATE TRIGGER books_added AFTER INSERT ON books BEGIN " + order_of_new_row + count_change + "END; ";
    sql += "CREATE TRIGGER books_rewritten AFTER UPDATE OF document ON books BEGIN " + order_of_new_row + "END; ";
    sql += "CREATE TRIGGER books_removed AFTER DELETE ON books BEGIN " + count_change + "END; ";
    sql += "CREATE TRIGGER books_renamed AFTER UPDATE OF id ON books BEGIN " + count_change + "END; ";
    sql += "INSERT INTO catalog_meta(version) VALUES(2);";
    return sql;
}

bool has_listing_columns(sqlite::Database& db)
{
    auto query = db.prepare("SELECT EXISTS(SELECT 1 FROM catalog_meta WHERE version=2)");
    return query.step() && query.integer(0) != 0;
}

enum class ImportKind {
    migration, // the first catalog of a library: any failure fails the opening
    rebuild, // a catalog made again from the mirrors: bad folders are skipped
};

// The author of a mirror being rebuilt: its stored id is kept, so that
// records naming the id still match; the first mirror to name an id gives
// its name (another author holding that name is used instead).
std::optional<std::string> rebuilt_author(sqlite::Database& db, const Json& document)
{
    const std::string name = without_direction_controls(legacy_author_name(document));
    const std::string_view display = trim_white_space(name);
    auto it = document.find("authorId");
    if (it != document.end() && it->is_string()) {
        const std::string id = it->get<std::string>();
        if (author_id_exists(db, id))
            return id;
        if (!display.empty()) {
            const std::string key = to_lower_full(display);
            auto find = db.prepare("SELECT id FROM authors WHERE name_key=?1");
            find.bind(1, std::string_view(key));
            if (find.step())
                return find.text(0);
            db.prepare("INSERT INTO authors(id,name,name_key) VALUES(?1,?2,?3)")
                .bind(1, std::string_view(id))
                .bind(2, display)
                .bind(3, std::string_view(key))
                .run();
            return id;
        }
    }
    return find_or_create_author(db, name, NameRule::lenient);
}

Json read_folder_document(const fs::path& file, const std::string& id)
{
    std::string text = read_project_json(file);
    try {
        return parse_json_value(text);
    } catch (...) {
        rethrow_with_context("Cannot migrate book " + id + ": invalid project.json");
    }
}

void import_book_folder(
    sqlite::Database& db, const fs::path& folder, const std::string& id, Json document, ImportKind kind)
{
    std::optional<std::string> author_id = kind == ImportKind::rebuild
        ? rebuilt_author(db, document)
        : find_or_create_author(db, legacy_author_name(document), NameRule::lenient);
    // The record starts from the folder only beside the document it holds;
    // one that cannot be read as a book starts none until it opens.
    std::optional<model::Project> book;
    try {
        book = model::deserialize_project_ref(document);
        repair_loaded_book(*book, id);
    } catch (const std::exception&) {
        book.reset();
    }
    upsert_book_row(db, id, author_id, std::move(document));
    if (book)
        start_art_record(db, id, folder / "art", *book);
}

// Fills a new catalog from the book folders that existed before it, in byte
// order of their names.
void import_existing_folders(sqlite::Database& db, const fs::path& projects, ImportKind kind)
{
    std::vector<std::string> names = book_folder_names(projects);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const fs::path file = projects / name / "project.json";
        if (!regular_file_exists(file))
            continue;
        Json document;
        if (kind == ImportKind::migration) {
            document = read_folder_document(file, name);
        } else {
            try {
                document = read_folder_document(file, name);
            } catch (const std::exception& error) {
                // Left for the book list to try again once the file changes.
                std::cerr << "Catalog rebuilt without book " << name << ": " << error_chain_text(error) << std::endl;
                continue;
            }
        }
        try {
            check_imported_book_name(document);
        } catch (const std::exception& error) {
            // Not a book the program could have saved; left out of the catalog
            // like an unreadable folder, in both kinds of import.
            std::cerr << "Catalog made without book " << name << ": " << error.what() << std::endl;
            continue;
        }
        import_book_folder(db, projects / name, name, std::move(document), kind);
    }
}

bool import_finished(sqlite::Database& db)
{
    auto query = db.prepare("SELECT EXISTS(SELECT 1 FROM catalog_meta WHERE version=1)");
    return query.step() && query.integer(0) != 0;
}

void check_catalog_file(sqlite::Database& db)
{
    auto query = db.prepare("PRAGMA quick_check(1)");
    const std::string verdict = query.step() ? query.text(0) : std::string("no verdict");
    if (verdict != "ok")
        throw sqlite::DatabaseError("catalog check failed: " + verdict, SQLITE_CORRUPT);
}

sqlite::Database open_catalog_file(const fs::path& projects, ImportKind kind, bool check)
{
    sqlite::Database db(
        projects / std::string(catalog_file_name), sqlite::OpenMode::read_write_create, catalog_busy_time_out);
    if (check)
        check_catalog_file(db);
    db.exec(schema_sql);
    {
        // Every opening takes the write lock, so two first openings cannot both import.
        sqlite::Transaction transaction(db);
        // Before the import, so that the rows it adds get their columns from the triggers.
        if (!has_listing_columns(db))
            db.exec(listing_columns_sql());
        if (!import_finished(db)) {
            import_existing_folders(db, projects, kind);
            db.exec("INSERT INTO catalog_meta(version) VALUES(1)");
        }
        transaction.commit();
    }
    return db;
}

sqlite::Database open_catalog_or_rebuild(const fs::path& projects, bool check)
{
    create_folder(projects);
    try {
        return open_catalog_file(projects, ImportKind::migration, check);
    } catch (const sqlite::DatabaseError& error) {
        if (!error.damaged())
            throw;
        const fs::path kept = move_aside_as_damaged(projects / std::string(catalog_file_name));
        std::cerr << "The book catalog was damaged (" << error.what() << "); kept it as " << kept.string()
                  << " and rebuilt it from the books' project.json files" << std::endl;
    }
    return open_catalog_file(projects, ImportKind::rebuild, false);
}

} // namespace

void check_imported_book_name(const Json& document)
{
    if (!document.is_object())
        return;
    auto it = document.find("name");
    if (it != document.end() && it->is_string())
        check_book_name(it->get_ref<const std::string&>(), NameRule::lenient);
}

sqlite::Database open_catalog(const fs::path& projects) { return open_catalog_or_rebuild(projects, false); }

void finish_interrupted_deletes(const fs::path& projects)
{
    std::error_code error;
    std::vector<std::pair<std::string, fs::path>> leftovers;
    for (fs::directory_iterator it(projects, error); !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(deleting_prefix))
            leftovers.emplace_back(name.substr(deleting_prefix.size()), it->path());
    }
    if (leftovers.empty())
        return;
    sqlite::Database db = open_catalog(projects);
    for (const auto& [id, leftover] : leftovers) {
        try {
            // The delete was under way: its row goes unless a book of that id
            // is in its place again.
            if (platform::is_valid_book_id(id) && name_free(projects / id)) {
                sqlite::Transaction transaction(db);
                db.prepare("DELETE FROM books WHERE id=?1").bind(1, std::string_view(id)).run();
                transaction.commit();
            }
            fs::remove_all(leftover, error);
            if (error)
                throw_with_cause("cannot remove " + leftover.string(), system_error_text(error));
        } catch (const std::exception& failure) {
            std::cerr << "Book deletion not finished: " << error_chain_text(failure) << std::endl;
        }
    }
}

void recover_library(const fs::path& projects)
{
    try {
        finish_interrupted_deletes(projects);
        // A library without a catalog yet is migrated by its first command, not here.
        if (!name_free(projects / std::string(catalog_file_name)))
            open_catalog_or_rebuild(projects, true);
    } catch (const std::exception& error) {
        std::cerr << "Book catalog recovery failed: " << error_chain_text(error) << std::endl;
    }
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

void upsert_book_row(
    sqlite::Database& db, std::string_view id, const std::optional<std::string>& author_id, Json document)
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
