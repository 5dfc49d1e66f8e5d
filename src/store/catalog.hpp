#pragma once

#include "json/json_text.hpp"
#include "base/sqlite.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace folvyn::store {

// The catalog file inside the projects folder.
inline constexpr std::string_view catalog_file_name = ".library.sqlite3";

// Opens the catalog for one operation: creates the projects folder and the
// file when missing, waits up to 15 s for another connection's lock, makes
// the tables (a catalog made by an earlier version gains the book list's
// columns, filled from its documents in the opening's transaction), and on
// the first opening imports every book folder that holds
// a "project.json" (in byte order of the folder names; folders that are not
// book ids are passed over). The import runs in one BEGIN IMMEDIATE
// transaction: a failure leaves the catalog as it was and fails the opening.
// A catalog that is not a database or is found malformed is renamed to
// ".library.sqlite3.damaged-<stamp>", a line goes to standard error, and a
// new catalog is built from the books' "project.json" files (keeping their
// author ids; a folder whose file does not read is left out with a line on
// standard error).
// The connection belongs to the caller and to one thread.
sqlite::Database open_catalog(const std::filesystem::path& projects);

// Start-up repair of the projects folder, run once before any command:
// finish_interrupted_deletes, then, when the catalog file exists, an opening
// of it that also checks the whole file (PRAGMA quick_check), so that a
// damaged one is rebuilt. Failures go to standard error only.
void recover_library(const std::filesystem::path& projects);

// Finishes deletions that a crash interrupted: for each ".deleting-<id>"
// leftover, the book's row is deleted (unless a folder of that id exists
// again) and the leftover removed. Failures go to standard error.
void finish_interrupted_deletes(const std::filesystem::path& projects);

// The stored document of a book with "authorId" (text or null) and "author"
// (the author's name, or empty) put back in, or none when there is no row.
// Throws the database's or the parser's error.
std::optional<Json> fetch_book_row(sqlite::Database& db, std::string_view id);

// Writes a book row (inside the caller's transaction). The document must be
// an object ("Book metadata must be an object"); its "author" and "authorId"
// are removed and its "id" set to `id` before it is stored as compact text.
void upsert_book_row(
    sqlite::Database& db, std::string_view id, const std::optional<std::string>& author_id, Json document);

// The author name that an older or imported document carries: its "author"
// member when that is a string, else the empty text.
std::string legacy_author_name(const Json& document);

// Throws "Book name must be 500 characters or fewer" when a document read
// from a book folder names the book with a longer text.
void check_imported_book_name(const Json& document);

} // namespace folvyn::store
