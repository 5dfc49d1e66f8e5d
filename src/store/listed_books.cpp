#include "store/listed_books.hpp"

#include "store/books.hpp"
#include "store/file_stamp.hpp"
#include "store/folders.hpp"

#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace folvyn::store {

namespace fs = std::filesystem;

namespace {

// Book folders whose import failed, by path, with their "project.json" as
// it was then: an import that failed is tried again only once this changes.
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

// Which set of rows a catalog holds: its file's token and the count of rows
// added, removed or renamed, both kept by the catalog's triggers.
struct RowSet {
    std::string token;
    std::int64_t changes = 0;
    bool operator==(const RowSet&) const = default;
};

RowSet row_set(sqlite::Database& db)
{
    auto query = db.prepare("SELECT token,changes FROM book_id_changes");
    RowSet rows;
    if (query.step()) {
        rows.token = query.text(0);
        rows.changes = query.integer(1);
    }
    return rows;
}

struct Rows {
    RowSet set;
    std::unordered_set<std::string> ids;
};

// The ids and the set they belong to, read from one snapshot.
Rows read_rows(sqlite::Database& db)
{
    Rows rows;
    sqlite::Transaction snapshot(db, sqlite::Begin::deferred);
    rows.set = row_set(db);
    auto query = db.prepare("SELECT id FROM books");
    while (query.step())
        rows.ids.insert(query.text(0));
    snapshot.commit();
    return rows;
}

// Imports the folders the catalog has no row for; true when one came in.
bool import_new_folders(const fs::path& projects, const std::vector<std::string>& folders, const Rows& rows)
{
    bool imported = false;
    for (const std::string& name : folders) {
        if (rows.ids.contains(name))
            continue;
        const fs::path folder = projects / name;
        const FileStamp stamp = file_stamp(folder / "project.json");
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
    return imported;
}

// One matching of the book folders against the catalog's rows.
struct Match {
    FileStamp folder; // the projects folder, taken before it was listed
    RowSet rows;
    std::vector<fs::path> unmatched; // book folders without a row: their imports failed
    std::shared_ptr<const ListedBooks> listed;
};

Match match_folders(const fs::path& projects, const FileStamp& folder, sqlite::Database& db)
{
    Match match;
    match.folder = folder;
    const std::vector<std::string> folders = book_folder_names(projects);
    Rows rows = read_rows(db);
    if (import_new_folders(projects, folders, rows))
        rows = read_rows(db);
    match.rows = rows.set;
    auto listed = std::make_shared<ListedBooks>();
    for (const std::string& name : folders) {
        if (rows.ids.erase(name) != 0)
            ++listed->total;
        else
            match.unmatched.push_back(projects / name);
    }
    listed->hidden = std::move(rows.ids);
    match.listed = std::move(listed);
    return match;
}

// The last matching whose stamps had settled, for one projects folder (the
// program has one).
class LastMatch {
public:
    std::shared_ptr<const ListedBooks> find(const fs::path& projects, const FileStamp& folder, const RowSet& rows)
    {
        std::lock_guard lock(m_mutex);
        if (!m_match || m_projects != projects || m_match->folder != folder || m_match->rows != rows)
            return nullptr;
        for (const fs::path& unmatched : m_match->unmatched) {
            if (!failed_imports().unchanged(unmatched, file_stamp(unmatched / "project.json")))
                return nullptr;
        }
        return m_match->listed;
    }
    void keep(const fs::path& projects, Match match)
    {
        std::lock_guard lock(m_mutex);
        m_projects = projects;
        m_match = std::move(match);
    }

private:
    std::mutex m_mutex;
    fs::path m_projects;
    std::optional<Match> m_match;
};

LastMatch& last_match()
{
    static LastMatch last;
    return last;
}

} // namespace

std::chrono::system_clock::time_point system_wall_clock() { return std::chrono::system_clock::now(); }

std::shared_ptr<const ListedBooks> listed_books(const fs::path& projects, sqlite::Database& db, WallClock clock)
{
    // Read before the stamps: a change after this moment is always newer.
    const std::chrono::system_clock::time_point now = clock();
    const FileStamp folder = file_stamp(projects);
    if (auto listed = last_match().find(projects, folder, row_set(db)))
        return listed;
    Match match = match_folders(projects, folder, db);
    std::shared_ptr<const ListedBooks> listed = match.listed;
    if (settled(match.folder, now))
        last_match().keep(projects, std::move(match));
    return listed;
}

} // namespace folvyn::store
