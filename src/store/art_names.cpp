#include "store/art_names.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "store/page_pictures.hpp"

#include <sqlite3.h>

#include <chrono>
#include <optional>

namespace folvyn::store {

namespace fs = std::filesystem;

namespace {

// A folder's modification time only tells that no file was added or removed
// since it was read if it was read at least a clock tick after the last
// change; file systems count time in ticks of up to two seconds.
constexpr std::chrono::seconds folder_time_settles{5};

// The art folder's modification time as a count, when it is old enough that
// a file added or removed from now on changes it; none when it is newer, or
// cannot be read.
std::optional<std::int64_t> settled_folder_time(const fs::path& folder)
{
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(folder, error);
    if (error || fs::file_time_type::clock::now() - time < folder_time_settles)
        return std::nullopt;
    return time.time_since_epoch().count();
}

void set_folder_checked(sqlite::Database& db, std::string_view id, std::optional<std::int64_t> time)
{
    auto update = db.prepare("UPDATE book_art_records SET art_checked=?2 WHERE book_id=?1");
    update.bind(1, id);
    if (time)
        update.bind(2, *time);
    else
        update.bind_null(2);
    update.run();
}

// Starts the record of a book the catalog holds from its art folder when it
// never was: every picture there counts as given out. Answers the folder's
// time as recorded then, or as the record holds it.
std::optional<std::int64_t> start_record(sqlite::Database& db, std::string_view id, const fs::path& art)
{
    {
        auto started = db.prepare("SELECT EXISTS(SELECT 1 FROM books WHERE id=?1),"
                                  "EXISTS(SELECT 1 FROM book_art_records WHERE book_id=?1),"
                                  "(SELECT art_checked FROM book_art_records WHERE book_id=?1)");
        started.bind(1, id);
        started.step();
        if (started.integer(0) == 0)
            return std::nullopt; // a book being deleted starts none
        if (started.integer(1) != 0)
            return started.is_null(2) ? std::nullopt : std::optional(started.integer(2));
    }
    const std::optional<std::int64_t> time = settled_folder_time(art); // before the folder is read
    auto keep = db.prepare("INSERT INTO book_art_names(book_id,name,named) VALUES(?1,?2,0) "
                           "ON CONFLICT(book_id,name) DO NOTHING");
    // A book without an art folder has given nothing out.
    const auto no_folder = [](const std::error_code& error) {
        return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
    };
    std::error_code error;
    fs::directory_iterator it(art, error);
    if (error && !no_folder(error))
        throw_with_cause("cannot list " + art.string(), system_error_text(error));
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!folder_holds(art, name))
            continue;
        keep.reset();
        keep.bind(1, id).bind(2, std::string_view(name)).run();
    }
    if (error && !no_folder(error))
        throw_with_cause("cannot list " + art.string(), system_error_text(error));
    db.prepare("INSERT INTO book_art_records(book_id) VALUES(?1)").bind(1, id).run();
    set_folder_checked(db, id, time);
    return time;
}

std::unordered_set<std::string> recorded_names(sqlite::Database& db, std::string_view id, bool named)
{
    std::unordered_set<std::string> names;
    auto query = db.prepare("SELECT name FROM book_art_names WHERE book_id=?1 AND named=?2");
    query.bind(1, id).bind(2, named ? 1 : 0);
    while (query.step())
        names.insert(query.text(0));
    return names;
}

} // namespace

std::unordered_set<std::string> art_names_of(const model::Project& book)
{
    std::unordered_set<std::string> names;
    const auto add = [&](const std::string& name) {
        if (!trim_white_space(name).empty())
            names.insert(name);
    };
    const auto add_page = [&](const model::Page& page) {
        add(page.file);
        for (const std::string& candidate : page.candidates)
            add(candidate);
        for (const model::PageVersion& version : page.history)
            add(version.file);
    };
    for (const model::Page& page : book.pages)
        add_page(page);
    for (const model::TrashedPage& entry : book.trash)
        add_page(entry.page);
    add_page(book.pdf.blank_replacement.page);
    return names;
}

void record_art_names(sqlite::Database& db, const model::Project& saved, const fs::path& art)
{
    const std::string_view id = saved.id;
    const std::optional<std::int64_t> checked = start_record(db, id, art);
    const std::optional<std::int64_t> folder_time = settled_folder_time(art); // before any file is looked for
    const std::unordered_set<std::string> named = art_names_of(saved);
    const std::unordered_set<std::string> were_named = recorded_names(db, id, true);
    auto set_named = db.prepare("INSERT INTO book_art_names(book_id,name,named) VALUES(?1,?2,?3) "
                                "ON CONFLICT(book_id,name) DO UPDATE SET named=excluded.named");
    auto forget = db.prepare("DELETE FROM book_art_names WHERE book_id=?1 AND name=?2");
    const auto write = [&](std::string_view name, bool now_named) {
        set_named.reset();
        set_named.bind(1, id).bind(2, name).bind(3, now_named ? 1 : 0).run();
    };
    const auto let_go = [&](std::string_view name, bool was_named) {
        if (folder_holds(art, name)) {
            if (was_named)
                write(name, false);
        } else {
            forget.reset();
            forget.bind(1, id).bind(2, name).run();
        }
    };
    for (const std::string& name : named) {
        if (!were_named.contains(name))
            write(name, true);
    }
    for (const std::string& name : were_named) {
        if (!named.contains(name))
            let_go(name, true);
    }
    // No file of the folder went since the names let go earlier were last
    // looked for while its time is the same.
    if (checked && folder_time == checked)
        return;
    for (const std::string& name : recorded_names(db, id, false))
        let_go(name, false);
    set_folder_checked(db, id, folder_time);
}

void start_art_record(sqlite::Database& db, std::string_view id, const fs::path& art)
{
    if (sqlite3_get_autocommit(db.handle()) == 0) {
        start_record(db, id, art);
        return;
    }
    auto started = db.prepare("SELECT EXISTS(SELECT 1 FROM book_art_records WHERE book_id=?1)");
    started.bind(1, id);
    if (started.step() && started.integer(0) != 0)
        return; // no write lock for the books that have one
    sqlite::Transaction transaction(db);
    start_record(db, id, art);
    transaction.commit();
}

std::unordered_set<std::string> art_names_given_out(sqlite::Database& db, std::string_view id)
{
    std::unordered_set<std::string> names;
    auto query = db.prepare("SELECT name FROM book_art_names WHERE book_id=?1");
    query.bind(1, id);
    while (query.step())
        names.insert(query.text(0));
    return names;
}

} // namespace folvyn::store
