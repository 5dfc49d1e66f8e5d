#include "store/art_names.hpp"

#include "base/files.hpp"
#include "base/unicode.hpp"
#include "store/catalog.hpp"
#include "store/page_pictures.hpp"

#include <chrono>
#include <iostream>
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

// The folder's time when the names let go were last looked for; none when
// they never were, or the time was too new to trust.
std::optional<std::int64_t> folder_checked(sqlite::Database& db, std::string_view id)
{
    auto query = db.prepare("SELECT art_checked FROM book_art_records WHERE book_id=?1");
    query.bind(1, id);
    if (!query.step() || query.is_null(0))
        return std::nullopt;
    return query.integer(0);
}

std::unordered_set<std::string> recorded_names(sqlite::Database& db, std::string_view id, std::optional<bool> named)
{
    std::unordered_set<std::string> names;
    auto query = db.prepare(named ? "SELECT name FROM book_art_names WHERE book_id=?1 AND named=?2"
                                  : "SELECT name FROM book_art_names WHERE book_id=?1");
    query.bind(1, id);
    if (named)
        query.bind(2, *named ? 1 : 0);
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
    model::each_page_record(book, [&](const model::Page& page) {
        add(page.file);
        for (const std::string& candidate : page.candidates)
            add(candidate);
        for (const model::PageVersion& version : page.history)
            add(version.file);
    });
    return names;
}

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
    std::error_code error;
    fs::directory_iterator listing(art, error);
    return !error && holds_named_pictures(art, book);
}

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
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
            return false;
        return waits(error);
    }
    if (!holds_named_pictures(art, book))
        return false;
    auto keep = db.prepare("INSERT INTO book_art_names(book_id,name,named) VALUES(?1,?2,0) "
                           "ON CONFLICT(book_id,name) DO NOTHING");
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!folder_holds(art, name))
            continue;
        keep.reset();
        keep.bind(1, id).bind(2, std::string_view(name)).run();
    }
    if (error)
        return waits(error);
    // Names an earlier version recorded as let go are looked for at the next save.
    db.prepare("INSERT INTO book_art_records(book_id) VALUES(?1)").bind(1, id).run();
    return true;
}

void record_art_names(sqlite::Database& db, const model::Project& saved, const fs::path& art)
{
    const std::string_view id = saved.id;
    start_art_record(db, id, art, saved);
    const std::optional<std::int64_t> checked = folder_checked(db, id);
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
    // Whether a file the folder lacks was let go, or is only away: judged
    // once, when the first such file is met.
    std::optional<bool> whole;
    const auto may_forget = [&] {
        if (!whole)
            whole = art_folder_whole(art, saved);
        return *whole;
    };
    const auto let_go = [&](std::string_view name, bool was_named) {
        if (!folder_holds(art, name) && may_forget()) {
            forget.reset();
            forget.bind(1, id).bind(2, name).run();
        } else if (was_named) {
            write(name, false);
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
    // A folder not whole is looked at again at the next save.
    if (!whole || *whole)
        set_folder_checked(db, id, folder_time);
}

std::optional<std::unordered_set<std::string>> art_names_given_out(sqlite::Database& db, std::string_view id)
{
    if (!art_record_started(db, id))
        return std::nullopt;
    return recorded_names(db, id, std::nullopt);
}

artwork::TakenNames art_names_taken(const fs::path& projects, const model::Project& book)
{
    artwork::TakenNames taken = art_names_of(book);
    sqlite::Database db = open_catalog(projects);
    if (std::optional<std::unordered_set<std::string>> given = art_names_given_out(db, book.id))
        taken.merge(*given);
    return taken;
}

} // namespace folvyn::store
