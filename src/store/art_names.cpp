/*
 * Keeps a lasting record in the catalog database of the picture names each book has used, so that
 * a name can count as taken after the book stops naming it. Each save goes through
 * record_art_names, which first tries to start the book's record from its art folder and then
 * writes what changed since the last save. The taken-name functions join the stored names with
 * those in the book at hand. Art and cover names live in separate tables, and only art names carry
 * a "named" flag.
 */
#include "store/art_names.hpp"

#include "base/files.hpp"
#include "base/unicode.hpp"
#include "store/catalog.hpp"
#include "store/page_pictures.hpp"

#include <iostream>
#include <optional>

namespace folvyn::store {

namespace fs = std::filesystem;

namespace {

enum class Recorded { named, all };

// The names the record keeps: those the last save named, or all of them.
std::unordered_set<std::string> recorded_names(sqlite::Database& db, std::string_view id, Recorded which)
{
    std::unordered_set<std::string> names;
    auto query = db.prepare(which == Recorded::named ? "SELECT name FROM book_art_names WHERE book_id=?1 AND named=1"
                                                     : "SELECT name FROM book_art_names WHERE book_id=?1");
    query.bind(1, id);
    while (query.step())
        names.insert(query.text(0));
    return names;
}

} // namespace

// Gathers the current file, the candidates and the history of each page record; repeats collapse
// in the set. Blank names are left out, but the others are stored untrimmed, exactly as the book
// spells them.
std::unordered_set<std::string> art_names_of(const model::Project& book)
{
    std::unordered_set<std::string> names;
    const auto add = [&](const std::string& name) {
        if (!trim_white_space(name).empty())
            names.insert(name);
    };
    model::each_page_record(book, [&](const model::Page& page) {
        add(page.file);
        for (const std::string& candidate : page.candidates)
            add(candidate);
        for (const model::PageVersion& version : page.history)
            add(version.file);
    });
    return names;
}

// The start is marked in a table of its own, since rows in book_art_names prove nothing: a save
// adds them even when the record could not start, and an empty folder starts a record with none.
bool art_record_started(sqlite::Database& db, std::string_view id)
{
    auto query = db.prepare("SELECT EXISTS(SELECT 1 FROM book_art_records WHERE book_id=?1)");
    query.bind(1, id);
    return query.step() && query.integer(0) != 0;
}

namespace {

bool holds_named_pictures(const fs::path& art, const model::Project& book)
{
    for (const std::string& name : art_names_of(book)) {
        if (!folder_holds(art, name))
            return false;
    }
    return true;
}

} // namespace

bool art_folder_whole(const fs::path& art, const model::Project& book)
{
    // The folder is opened first because a book that names no pictures passes the name check
    // trivially, and a missing folder would then count as whole.
    std::error_code error;
    fs::directory_iterator listing(art, error);
    return !error && holds_named_pictures(art, book);
}

// Returns true when the record exists or was started now. It is harmless to repeat, so a start
// that had to wait is tried again at the next save.
bool start_art_record(sqlite::Database& db, std::string_view id, const fs::path& art, const model::Project& book)
{
    if (art_record_started(db, id))
        return true;
    auto row = db.prepare("SELECT EXISTS(SELECT 1 FROM books WHERE id=?1)");
    row.bind(1, id);
    if (!row.step() || row.integer(0) == 0)
        return false; // a book being deleted starts none
    // A folder that is away, cannot be listed, or still lacks a picture the
    // document names starts none, so nothing is relinked in the book until
    // it is whole.
    const auto waits = [&](const std::error_code& error) {
        std::cerr << "The art record of book " << id << " waits: cannot list " << art.string() << ": "
                  << system_error_text(error) << std::endl;
        return false;
    };
    std::error_code error;
    fs::directory_iterator it(art, error);
    if (error) {
        // A missing folder is an ordinary wait and stays silent; other listing errors are logged.
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
            return false;
        return waits(error);
    }
    if (!holds_named_pictures(art, book))
        return false;
    // Files found in the folder enter as not named. DO NOTHING leaves rows from earlier saves or a
    // broken-off attempt as they are, so a name already flagged 1 keeps its flag.
    auto keep = db.prepare("INSERT INTO book_art_names(book_id,name,named) VALUES(?1,?2,0) "
                           "ON CONFLICT(book_id,name) DO NOTHING");
    // increment reports a failure through error instead of throwing, and the loop then ends; the
    // check after it tells a broken listing from a finished one.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!folder_holds(art, name))
            continue;
        keep.reset();
        keep.bind(1, id).bind(2, std::string_view(name)).run();
    }
    if (error)
        return waits(error);
    // Written last, so a listing that breaks off never counts as a started record.
    db.prepare("INSERT INTO book_art_records(book_id) VALUES(?1)").bind(1, id).run();
    return true;
}

std::unordered_set<std::string> cover_names_of(const model::Project& book)
{
    std::unordered_set<std::string> names;
    for (const std::optional<std::string>& side : {book.cover.front, book.cover.back}) {
        if (side)
            names.insert(*side);
    }
    for (const model::CoverVersion& version : book.cover.versions)
        names.insert(version.file);
    return names;
}

namespace {

// Every cover picture a save names is kept for good; a book with no cover
// picture costs its save nothing.
void record_cover_names(sqlite::Database& db, const model::Project& saved)
{
    const std::unordered_set<std::string> named = cover_names_of(saved);
    if (named.empty())
        return;
    auto keep = db.prepare("INSERT INTO book_cover_names(book_id,name) VALUES(?1,?2) ON CONFLICT DO NOTHING");
    for (const std::string& name : named) {
        keep.reset();
        keep.bind(1, std::string_view(saved.id)).bind(2, std::string_view(name)).run();
    }
}

} // namespace

void record_art_names(sqlite::Database& db, const model::Project& saved, const fs::path& art)
{
    const std::string_view id = saved.id;
    // The result is ignored on purpose of order only: the names below are saved whether or not the
    // record could start. It runs before the upserts, which then raise the flag of listed files
    // the book names.
    start_art_record(db, id, art, saved);
    const std::unordered_set<std::string> named = art_names_of(saved);
    const std::unordered_set<std::string> were_named = recorded_names(db, id, Recorded::named);
    auto set_named = db.prepare("INSERT INTO book_art_names(book_id,name,named) VALUES(?1,?2,?3) "
                                "ON CONFLICT(book_id,name) DO UPDATE SET named=excluded.named");
    const auto write = [&](std::string_view name, bool now_named) {
        set_named.reset();
        set_named.bind(1, id).bind(2, name).bind(3, now_named ? 1 : 0).run();
    };
    // Only differences are written. If the last save named a and b and this one names b and c, c
    // is set to 1, a to 0, and b is not touched. A dropped name keeps its row, so it still counts
    // as given out.
    for (const std::string& name : named) {
        if (!were_named.contains(name))
            write(name, true);
    }
    for (const std::string& name : were_named) {
        if (!named.contains(name))
            write(name, false);
    }
    record_cover_names(db, saved);
}

// No value means the record has not started, even if saves have already stored some names; an
// empty set means a started record without names.
std::optional<std::unordered_set<std::string>> art_names_given_out(sqlite::Database& db, std::string_view id)
{
    if (!art_record_started(db, id))
        return std::nullopt;
    return recorded_names(db, id, Recorded::all);
}

// Includes names the book holds but has not saved yet, and stored names even when the record has
// not started.
artwork::TakenNames art_names_taken(const fs::path& projects, const model::Project& book)
{
    artwork::TakenNames taken = art_names_of(book);
    sqlite::Database db = open_catalog(projects);
    taken.merge(recorded_names(db, book.id, Recorded::all));
    return taken;
}

// Cover names have no start marker and no flag, so each stored row counts as taken.
artwork::TakenNames cover_names_taken(const fs::path& projects, const model::Project& book)
{
    artwork::TakenNames taken = cover_names_of(book);
    sqlite::Database db = open_catalog(projects);
    auto query = db.prepare("SELECT name FROM book_cover_names WHERE book_id=?1");
    query.bind(1, std::string_view(book.id));
    while (query.step())
        taken.insert(query.text(0));
    return taken;
}

} // namespace folvyn::store
