#include "base/files.hpp"
#include "model/value_writer.hpp"
#include "store/book_list.hpp"
#include "store/books.hpp"
#include "store/catalog.hpp"
#include "store_fixture.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace folvyn;
using folvyn::test::error_of;
using folvyn::test::Library;
namespace fs = std::filesystem;

namespace {

// An hour ahead: every stamp of the projects folder counts as settled, so
// the list keeps its matching of folders and rows from call to call.
std::chrono::system_clock::time_point hour_ahead() { return std::chrono::system_clock::now() + std::chrono::hours(1); }

// Lets the file system's clock move on, so that the next change gives the
// projects folder a stamp of its own.
void next_tick() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// "<total>: <ids of the items>", one page of up to 100.
std::string listing(const Library& lib, store::WallClock clock = store::system_wall_clock)
{
    const store::BookListPage page = store::list_book_page(lib.projects(), 0, 100, clock);
    std::string out = std::to_string(page.total) + ":";
    for (const store::ProjectSummary& item : page.items)
        out += " " + item.id;
    return out;
}

void save(const Library& lib, const std::string& id, const std::string& created_at)
{
    model::Project p = model::default_project();
    p.id = id;
    p.created_at = created_at;
    store::save_book(lib.projects(), p, std::nullopt);
}

std::string document_with_created_at(const std::string& value)
{
    return value.empty() ? std::string(R"({"name":"N"})") : R"({"name":"N","createdAt":)" + value + "}";
}

// Rows whose order column is not what their document says.
std::vector<std::string> out_of_step(const Library& lib)
{
    return lib.column("SELECT id FROM books WHERE created_at IS NOT "
                      "coalesce(CAST(json_extract(document,'$.createdAt') AS TEXT),'')");
}

// The catalog as the version before the book list's columns made it.
constexpr const char* earlier_schema =
    "CREATE TABLE authors(id TEXT PRIMARY KEY,name TEXT NOT NULL,name_key TEXT NOT NULL UNIQUE); "
    "CREATE TABLE books(id TEXT PRIMARY KEY,author_id TEXT REFERENCES authors(id) ON DELETE RESTRICT,"
    "document TEXT NOT NULL); "
    "CREATE INDEX books_author ON books(author_id); "
    "CREATE TABLE catalog_meta(version INTEGER PRIMARY KEY); "
    "INSERT INTO catalog_meta(version) VALUES(1);";

} // namespace

// What the list finds behind the program's back, with its matching kept
// between calls: every answer is the one a fresh look at the folder and the
// catalog gives.
TEST(BookList, FolderAndCatalogChangesBehindTheProgramsBackAreSeen)
{
    Library lib;
    save(lib, "a", "2024-01-01T00:00:00Z");
    save(lib, "b", "2024-01-02T00:00:00Z");
    save(lib, "c", "2024-01-03T00:00:00Z");
    EXPECT_EQ(listing(lib, hour_ahead), "3: c b a");
    EXPECT_EQ(listing(lib, hour_ahead), "3: c b a");

    next_tick();
    fs::remove_all(lib.projects() / "b");
    EXPECT_EQ(listing(lib, hour_ahead), "2: c a");
    EXPECT_EQ(lib.column("SELECT id FROM books ORDER BY id"), (std::vector<std::string>{"a", "b", "c"}));

    next_tick();
    lib.add_folder("d", R"({"name":"D","createdAt":"2024-01-04T00:00:00Z"})");
    EXPECT_EQ(listing(lib, hour_ahead), "3: d c a");

    // The row of a folder that went away is listed again when it is back.
    next_tick();
    fs::create_directories(lib.projects() / "b");
    EXPECT_EQ(listing(lib, hour_ahead), "4: d c b a");

    // Rows changed by a writer that leaves the folder alone (no journal file).
    {
        sqlite::Database db = lib.raw();
        db.exec("PRAGMA journal_mode=MEMORY");
        db.exec("DELETE FROM books WHERE id='a'");
        store::upsert_book_row(db, "ghost", std::nullopt, Json{{"createdAt", "2030-01-01T00:00:00Z"}});
    }
    EXPECT_EQ(listing(lib, hour_ahead), "4: d c b a"); // "a" is imported again from its folder, "ghost" has none
    EXPECT_EQ(lib.column("SELECT COUNT(*) FROM books WHERE id IN ('a','ghost')"), std::vector<std::string>{"2"});

    // A folder whose import failed is read again once its file changes,
    // which leaves the projects folder's stamps as they were.
    next_tick();
    lib.add_folder("late", R"({"name":)");
    EXPECT_EQ(listing(lib, hour_ahead), "4: d c b a");
    write_file_atomic(lib.projects() / "late" / "project.json", std::string(R"({"createdAt":"2025-01-01"})"));
    EXPECT_EQ(listing(lib, hour_ahead), "5: late d c b a");

    // A save that changes the creation stamp moves the book.
    model::Project a = store::load_book(lib.projects(), "a");
    a.created_at = "2026-01-01T00:00:00Z";
    store::persist_project(lib.projects(), a);
    EXPECT_EQ(listing(lib, hour_ahead), "5: a late d c b");
    EXPECT_EQ(out_of_step(lib), std::vector<std::string>{});
}

// The order column holds SQLite's text of whatever the document's createdAt
// is, and the list sorts it as bytes, newest first, equal stamps by id; books
// whose document does not read keep their place and total but show no item.
TEST(BookList, OrderFollowsTheStoredCreatedAtOfEveryForm)
{
    struct Case {
        const char* id;
        std::string created_at; // JSON, or empty for none
        const char* column;
    };
    const std::vector<Case> cases{
        {"s2", R"("2024-01-02T00:00:00Z")", "2024-01-02T00:00:00Z"},
        {"s1", R"("2024-01-02T00:00:00Z")", "2024-01-02T00:00:00Z"},
        {"none", "", ""},
        {"null", "null", ""},
        {"five", "5", "5"},
        {"half", "1.5", "1.5"},
        {"yes", "true", "1"},
        {"object", R"({"at":1})", R"({"at":1})"},
        {"accent", R"("é")", "é"},
    };
    Library lib;
    for (const Case& c : cases)
        lib.add_folder(c.id, document_with_created_at(c.created_at));
    {
        sqlite::Database db = store::open_catalog(lib.projects());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(lib.column("SELECT created_at FROM books WHERE id='" + std::string(c.id) + "'"),
            std::vector<std::string>{c.column});
    }
    std::string pages;
    for (std::uint32_t page = 0; page < cases.size(); ++page) {
        const store::BookListPage one = store::list_book_page(lib.projects(), page, 1);
        EXPECT_EQ(one.total, cases.size());
        pages += (one.items.empty() ? "-" : one.items[0].id) + " ";
    }
    EXPECT_EQ(pages, "accent - - s1 s2 - - none - ");
}

TEST(BookList, EarlierCatalogIsUpgradedOnOpeningAndKeptInStepByEveryWriter)
{
    Library lib;
    fs::create_directories(lib.projects());
    {
        sqlite::Database db = lib.raw();
        db.exec(earlier_schema);
        db.exec(R"(INSERT INTO books(id,document) VALUES('old','{"createdAt":"2020-01-01T00:00:00Z"}'),)"
                R"(('new','{"createdAt":"2021-01-01T00:00:00Z"}'),('torn','{"createdAt":'))");
    }
    for (const char* id : {"old", "new", "torn"})
        fs::create_directories(lib.projects() / id);

    // A row SQLite cannot read fails the list, as it did before the upgrade.
    EXPECT_EQ(error_of([&] { listing(lib); }), "malformed JSON");
    EXPECT_EQ(lib.column("SELECT version FROM catalog_meta ORDER BY version"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(lib.column("SELECT id||'|'||coalesce(created_at,'<null>') FROM books ORDER BY id"),
        (std::vector<std::string>{"new|2021-01-01T00:00:00Z", "old|2020-01-01T00:00:00Z", "torn|<null>"}));

    // Writers that know nothing of the column, as the earlier version's.
    {
        sqlite::Database db = lib.raw();
        db.exec(R"(UPDATE books SET document='{"createdAt":"2019-01-01T00:00:00Z"}' WHERE id='torn')");
        db.exec(R"(INSERT INTO books(id,document) VALUES('plain','{"createdAt":"2022-01-01T00:00:00Z"}'))");
        db.exec(R"(UPDATE books SET document=json_set(document,'$.createdAt','2018-01-01T00:00:00Z') WHERE id='old')");
    }
    fs::create_directories(lib.projects() / "plain");
    EXPECT_EQ(listing(lib), "4: plain new torn old");
    EXPECT_EQ(out_of_step(lib), std::vector<std::string>{});

    // A catalog rebuilt from the mirrors has the columns from the start.
    save(lib, "saved", "2023-01-01T00:00:00Z");
    write_file_atomic(lib.projects() / std::string(store::catalog_file_name), std::string(8192, 'x'));
    testing::internal::CaptureStderr();
    store::recover_library(lib.projects());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(listing(lib), "1: saved");
    EXPECT_EQ(lib.column("SELECT created_at FROM books"), std::vector<std::string>{"2023-01-01T00:00:00Z"});
}

TEST(BookList, FailedUpgradeLeavesTheEarlierCatalogAsItWas)
{
    Library lib;
    fs::create_directories(lib.projects());
    {
        sqlite::Database db = lib.raw();
        db.exec(earlier_schema);
        db.exec(R"(INSERT INTO books(id,document) VALUES('old','{}'); CREATE TABLE book_id_changes(x);)");
    }
    EXPECT_EQ(error_of([&] { store::open_catalog(lib.projects()); }), "table book_id_changes already exists");
    EXPECT_EQ(lib.column("SELECT name FROM pragma_table_info('books') ORDER BY cid"),
        (std::vector<std::string>{"id", "author_id", "document"}));
    EXPECT_EQ(lib.column("SELECT version FROM catalog_meta"), std::vector<std::string>{"1"});
}
