/*
 * Keeps the catalog's author records: lists them with book counts, creates, renames and deletes
 * them, and decides whether a project still points at a catalog author. Each public function opens
 * the catalog itself, and the ones that change it do so inside a transaction that counts only once
 * commit is reached. A rename has a second stage: the catalog is committed first, then the mirrors
 * in the book folders are written from the committed rows. Counting and mirror writing share one
 * test for a book's folder, so a row whose folder is gone neither counts nor gets a mirror.
 */
#include "authors/authors.hpp"

#include "base/error.hpp"
#include "json/json_text.hpp"
#include "json/json_object.hpp"
#include "base/path_type.hpp"
#include "base/unicode.hpp"
#include "platform/book_paths.hpp"
#include "platform/timestamps.hpp"
#include "store/author_rules.hpp"
#include "store/catalog.hpp"
#include "store/json_value.hpp"

#include <iostream>

namespace folvyn::authors {

namespace fs = std::filesystem;

namespace {

// Whether the book's folder is there. A row without one is a book whose
// deletion a crash interrupted (or whose folder was removed by hand): it is
// not listed, counted or written back.
bool book_folder_present(const fs::path& projects, std::string_view id)
{
    // The id is validated before it is joined to the projects path, so a malformed id from a row
    // never reaches the file system.
    return platform::is_valid_book_id(id) && path_type(projects / id) == PathType::folder;
}

// The join gives one row per book, and an author without books still gets one row with a null book
// id. Three books therefore give three rows: the first adds the author, and each one may raise its
// count.
std::vector<AuthorRow> read_author_rows(sqlite::Database& db, const fs::path& projects)
{
    std::vector<AuthorRow> rows;
    auto query = db.prepare("SELECT a.id,a.name,b.id FROM authors a LEFT JOIN books b ON b.author_id=a.id "
                            "ORDER BY a.name_key,a.id");
    while (query.step()) {
        std::string id = query.text(0);
        // Comparing with the last entry is enough only because the query orders by a.id within
        // name_key, which keeps an author's rows adjacent.
        if (rows.empty() || rows.back().id != id)
            rows.push_back({std::move(id), without_direction_controls(query.text(1)), 0});
        // A book without its folder leaves the count alone, but its author stays listed, if need
        // be with 0.
        if (!query.is_null(2) && book_folder_present(projects, query.text(2)))
            ++rows.back().book_count;
    }
    return rows;
}

// Rewrites each book of the author with a new updatedAt; returns their ids
// in the order the catalog gave them.
std::vector<std::string> touch_author_books(sqlite::Database& db, std::string_view author_id)
{
    struct Book {
        std::string id;
        std::string document;
    };
    std::vector<Book> books;
    auto query = db.prepare("SELECT id,document FROM books WHERE author_id=?1");
    query.bind(1, author_id);
    // The rows are gathered before any is written, so the upserts below do not alter the table
    // while this query is still stepping through it.
    while (query.step())
        books.push_back({query.text(0), query.text(1)});

    const std::string now = platform::now_timestamp();
    const std::optional<std::string> author(std::string{author_id});
    std::vector<std::string> ids;
    ids.reserve(books.size());
    for (Book& book : books) {
        // A document that is not a JSON object is written back without the new time.
        Json document = store::parse_json_value(book.document);
        if (document.is_object())
            document["updatedAt"] = now;
        store::upsert_book_row(db, book.id, author, std::move(document));
        ids.push_back(std::move(book.id));
    }
    return ids;
}

// Meant to run after the commit: it reads each row again, so the mirror gets what the catalog
// holds now.
void refresh_mirrors(sqlite::Database& db, const fs::path& projects, const std::vector<std::string>& ids)
{
    for (const std::string& id : ids) {
        if (!book_folder_present(projects, id))
            continue; // never brings a deleted book's folder back
        std::optional<Json> document = store::fetch_book_row(db, id);
        if (!document)
            continue; // deleted meanwhile
        // A mirror that cannot be written is only reported, because the rename is already
        // committed and the remaining books still need their turn.
        try {
            store::write_project_mirror(projects, id, *document);
        } catch (const std::exception& error) {
            std::cerr << "Author renamed; book mirror pending: " << error_chain_text(error) << std::endl;
        }
    }
}

bool name_key_taken(sqlite::Database& db, std::string_view key, std::string_view id)
{
    // The author's own row is left out, so a new spelling that yields the same key is not refused
    // as a duplicate.
    auto query = db.prepare("SELECT EXISTS(SELECT 1 FROM authors WHERE name_key=?1 AND id<>?2)");
    query.bind(1, key).bind(2, id);
    return query.step() && query.integer(0) != 0;
}

// The author's books that have a folder; rows without one are let go of the
// author (their author becomes none), so that they cannot block its deletion.
std::int64_t linked_book_count(sqlite::Database& db, const fs::path& projects, std::string_view id)
{
    std::vector<std::string> books;
    auto query = db.prepare("SELECT id FROM books WHERE author_id=?1");
    query.bind(1, id);
    while (query.step())
        books.push_back(query.text(0));
    std::int64_t linked = 0;
    for (const std::string& book : books) {
        if (book_folder_present(projects, book))
            ++linked;
    }
    // Rows are detached only when no book has a folder. With two rows and one folder the result is
    // 1 and nothing changes; with two rows and no folder both lose the author and the result is 0.
    if (linked == 0 && !books.empty())
        db.prepare("UPDATE books SET author_id=NULL WHERE author_id=?1").bind(1, id).run();
    return linked;
}

} // namespace

// Despite its name it returns a choice, not a yes or no: the catalog author when the project's id
// is found there, otherwise the project's plain author text.
store::AuthorChoice author_exists(const fs::path& projects, const model::Project& project)
{
    sqlite::Database db = store::open_catalog(projects);
    if (project.author_id && store::author_id_exists(db, *project.author_id))
        return store::ExistingAuthor{*project.author_id};
    return store::LegacyAuthor{project.author};
}

std::vector<AuthorRow> list_authors_with_counts(const fs::path& projects)
{
    sqlite::Database db = store::open_catalog(projects);
    return read_author_rows(db, projects);
}

// A name that matches an existing author returns that author with its present count instead of
// adding a second one.
AuthorRow create_author(const fs::path& projects, std::string_view name)
{
    std::string id;
    {
        sqlite::Database db = store::open_catalog(projects);
        sqlite::Transaction transaction(db);
        id = store::find_or_create_author(db, name, store::NameRule::strict).value();
        transaction.commit();
    }
    // The listing opens its own connection, so the insert has to be committed by now for the new
    // row to show up.
    for (AuthorRow& row : list_authors_with_counts(projects)) {
        if (row.id == id)
            return std::move(row);
    }
    throw Error("Author missing");
}

void rename_author(const fs::path& projects, std::string_view id, std::string_view name)
{
    const store::AuthorName author = store::check_author_name(name);
    sqlite::Database db = store::open_catalog(projects);
    std::vector<std::string> books;
    {
        sqlite::Transaction transaction(db);
        if (name_key_taken(db, author.key, id))
            throw Error("An author with that name already exists");
        db.prepare("UPDATE authors SET name=?1,name_key=?2 WHERE id=?3")
            .bind(1, std::string_view(author.display))
            .bind(2, std::string_view(author.key))
            .bind(3, id)
            .run();
        // This must be read before the books are touched, since their writes would replace the
        // change count of the UPDATE.
        if (db.changes() == 0)
            throw Error("Unknown author ID '" + std::string(id) + "'");
        // In the same transaction as the new name, so the name and the books' new times are stored
        // together or not at all.
        books = touch_author_books(db, id);
        transaction.commit();
    }
    refresh_mirrors(db, projects, books);
}

void delete_author(const fs::path& projects, std::string_view id)
{
    sqlite::Database db = store::open_catalog(projects);
    sqlite::Transaction transaction(db);
    // Counting may also detach rows without a folder, so it belongs inside the transaction, ahead
    // of the DELETE.
    const std::int64_t linked = linked_book_count(db, projects, id);
    if (linked != 0)
        throw Error(
            "Cannot delete this author: " + std::to_string(linked) + " linked book(s). Reassign their books first.");
    db.prepare("DELETE FROM authors WHERE id=?1").bind(1, id).run();
    if (db.changes() == 0)
        throw Error("Unknown author ID '" + std::string(id) + "'");
    transaction.commit();
}

} // namespace folvyn::authors
