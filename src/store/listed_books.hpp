#pragma once

#include "base/sqlite.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>

namespace folvyn::store {

// Which catalog rows the book list shows: those whose book folder exists.
struct ListedBooks {
    std::unordered_set<std::string> hidden; // rows whose book folder is gone
    std::uint32_t total = 0; // rows with a book folder
};

// The wall clock against which the projects folder's change times are
// judged; tests move it ahead.
using WallClock = std::chrono::system_clock::time_point (*)();
std::chrono::system_clock::time_point system_wall_clock();

// Brings the catalog in line with the projects folder and tells which rows
// the list shows. Book folders the catalog does not know are imported
// (load_book); one whose import fails is left out and not read again in this
// process until its "project.json" changes.
//
// Matching every folder against every row is done again only when the
// answer could differ from the last one: when the projects folder's own
// stamps changed (an entry was added, removed or renamed, or the folder
// replaced), when the catalog's set of rows changed (its book_id_changes
// count or file token), or when the "project.json" of a folder whose import
// failed changed. Stamps from the last few seconds are not relied on: a
// change within the same tick of the file system's clock would leave them
// as they were.
//
// Thread-safe. Throws when the folder cannot be listed or the catalog read.
std::shared_ptr<const ListedBooks> listed_books(
    const std::filesystem::path& projects, sqlite::Database& db, WallClock clock);

} // namespace folvyn::store
