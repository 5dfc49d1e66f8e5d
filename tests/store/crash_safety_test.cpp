/*
 * Drives the book store through interrupted work and bad input: half-finished deletions, a damaged
 * catalog, project files that are pipes, links or oversized, mirrors that differ from their row,
 * and edits a save has to refuse. A test builds a temporary Library, makes books with saved_book
 * or by writing folders directly, spoils the disk or the catalog by hand, then calls the store and
 * checks the listing, the rows, the files or the error text. Two copies of a book matter
 * throughout: its row in the catalog and the project.json in its folder. Tests share no library,
 * but the steps inside one build on each other, so their order counts.
 */
#include "base/files.hpp"
#include "model/value_writer.hpp"
#include "store/book_document.hpp"
#include "store/book_list.hpp"
#include "store/books.hpp"
#include "store/catalog.hpp"
#include "store/folders.hpp"
#include "store_fixture.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <functional>

#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

using namespace folvyn;
using folvyn::test::error_of;
using folvyn::test::Library;
namespace fs = std::filesystem;

namespace {

// Goes through the real save, so the book gets both a catalog row and a mirror in its folder.
// save_book fills in the project it is handed, so the returned copy carries the settled author.
// Repeated calls name the same author and end up on one author row.
model::Project saved_book(const Library& lib, const std::string& id, const std::string& name)
{
    model::Project p = model::default_project();
    p.id = id;
    p.name = name;
    // One fixed creation time for these books leaves the id to decide their order in a listing; a
    // folder dated 2023 comes after them.
    p.created_at = "2024-01-01T00:00:00Z";
    store::save_book(lib.projects(), p, store::NamedAuthor{"Ada"});
    return p;
}

// Gathers dot names left in the projects folder, such as ".deleting-b1". An empty result means
// that no deletion left anything behind.
std::vector<std::string> hidden_entries(const Library& lib)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(lib.projects())) {
        std::string name = entry.path().filename().string();
        // The prefix test passes over the catalog file, the companion files SQLite keeps beside
        // it, and damaged catalogs kept under names that begin the same way.
        if (name.starts_with(".") && !name.starts_with(".library.sqlite3"))
            names.push_back(name);
    }
    return names;
}

// Joins the ids in listing order, so one string comparison checks both which books are listed and
// how they are sorted. An empty listing gives an empty string.
std::string listed_ids(const Library& lib)
{
    std::string ids;
    for (const store::ProjectSummary& s : store::list_book_page(lib.projects(), 0, 100).items)
        ids += (ids.empty() ? "" : " ") + s.id;
    return ids;
}

// Identifies the file itself rather than its content: a file put in place by a rename has another
// inode even when its bytes are the same. A path that stat cannot reach gives 0.
ino_t inode_of(const fs::path& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

TEST(DeleteBook, LeavesNoFolderRowOrLeftover)
{
    Library lib;
    saved_book(lib, "b1", "One");
    saved_book(lib, "b2", "Two");
    // A directory cannot be renamed onto one that has something in it, so this non-empty leftover
    // under the hidden name has to be cleared before b1 can be moved there.
    fs::create_directories(lib.projects() / ".deleting-b1" / "from-an-earlier-attempt");
    store::delete_book(lib.projects(), "b1");
    EXPECT_FALSE(fs::exists(lib.projects() / "b1"));
    EXPECT_EQ(hidden_entries(lib), std::vector<std::string>{});
    EXPECT_EQ(lib.column("SELECT id FROM books"), std::vector<std::string>{"b2"});
    // An id with neither row nor folder is no error, so a deletion can be repeated.
    EXPECT_NO_THROW(store::delete_book(lib.projects(), "never-was"));
    // Joined to the projects folder, this id would climb out of it; it is refused as an id
    // instead.
    EXPECT_EQ(error_of([&] { store::delete_book(lib.projects(), "../b2"); }), "invalid project id");
    EXPECT_TRUE(fs::exists(lib.projects() / "b2" / "project.json"));
}

// Sets up the two kinds of leftover beside an untouched book. What differs is the plain folder:
// "gone" has none any more and loses its row, while "back" still has one and keeps it.
TEST(DeleteBook, CrashLeftoversAreFinishedAtStart)
{
    Library lib;
    saved_book(lib, "gone", "Killed after the rename");
    saved_book(lib, "back", "Recreated under the same id");
    saved_book(lib, "kept", "Untouched");
    // A kill between the rename and the commit leaves the row and a hidden folder.
    fs::rename(lib.projects() / "gone", lib.projects() / ".deleting-gone");
    // A leftover beside a book of the same id must not take that book's row.
    fs::create_directories(lib.projects() / ".deleting-back" / "art");

    // Until the next start the half-deleted book is not listed.
    EXPECT_EQ(listed_ids(lib), "back kept");

    // Up to here the row of "gone" is still in the catalog and only the listing hides it. Recovery
    // removes that row and both hidden folders.
    store::recover_library(lib.projects());
    EXPECT_EQ(hidden_entries(lib), std::vector<std::string>{});
    EXPECT_EQ(lib.column("SELECT id FROM books ORDER BY id"), (std::vector<std::string>{"back", "kept"}));
    EXPECT_TRUE(fs::exists(lib.projects() / "back" / "project.json"));
    EXPECT_EQ(listed_ids(lib), "back kept");
}

// With the catalog unreadable, the books and the author's id have to come back from the mirrors.
// The two kinds of damage run one after the other on the same library, so the second one spoils
// the catalog that the first recovery rebuilt.
TEST(Catalog, DamagedCatalogIsKeptAsideAndRebuiltWithEveryBook)
{
    Library lib;
    saved_book(lib, "b1", "One");
    model::Project two = model::default_project();
    two.id = "b2";
    two.name = "Two";
    // Saved without an author, so the authors table holds just Ada's row when its id is read on
    // the next line.
    store::save_book(lib.projects(), two, std::nullopt);
    const std::string ada = lib.column("SELECT id FROM authors").at(0);
    // A mirror left with the author's old name by a crash during a rename.
    saved_book(lib, "b3", "Three");
    const fs::path stale = lib.projects() / "b3" / "project.json";
    std::string stale_text = read_file_text(stale);
    // The text searched for is 15 characters long, quotes and space included. Only the name is
    // changed, so two mirrors now disagree about one author and the rebuild must settle on "Ada"
    // without making a second row. If the text were not found, replace would throw and fail the
    // test here.
    stale_text.replace(stale_text.find("\"author\": \"Ada\""), 15, "\"author\": \"Ada Old\"");
    write_file_atomic(stale, stale_text);
    // A rebuild leaves out a folder it cannot read, reports it, and goes on with the others.
    lib.add_folder("bad", "{ not json");
    const fs::path catalog = lib.projects() / ".library.sqlite3";

    struct Damage {
        const char* what;
        std::function<void()> apply;
    };
    for (const Damage& damage : std::initializer_list<Damage>{
             {"not a database", [&] { write_file_atomic(catalog, std::string(8192, 'x')); }},
             {"pages overwritten",
                 [&] {
                     // The header stays, every page after the first is junk.
                     std::string bytes = read_file_text(catalog);
                     // With 4096 bytes or fewer the loop below would change nothing, and the case
                     // would test an intact file.
                     ASSERT_GT(bytes.size(), 4096u);
                     // The low byte of i * 7 varies the junk from byte to byte: offset 4096 gives
                     // 0xA5 and offset 4097 gives 0xA2.
                     for (std::size_t i = 4096; i < bytes.size(); ++i)
                         bytes[i] = char(0xA5 ^ (i * 7));
                     write_file_atomic(catalog, bytes);
                 }},
         }) {
        SCOPED_TRACE(damage.what);
        damage.apply();
        // Taken after the damage and before the recovery, to recognise the kept file by its exact
        // bytes.
        const std::string kept_bytes = read_file_text(catalog);
        // Recovery reports the damage and the skipped folder on standard error and does not throw,
        // so the text is captured around the call.
        testing::internal::CaptureStderr();
        store::recover_library(lib.projects());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("The book catalog was damaged ("), std::string::npos) << err;
        EXPECT_NE(err.find("Catalog rebuilt without book bad: Cannot migrate book bad: invalid project.json"),
            std::string::npos)
            << err;
        EXPECT_EQ(lib.column("SELECT id FROM books ORDER BY id"), (std::vector<std::string>{"b1", "b2", "b3"}));
        // The author keeps its id, so records that name it still match.
        EXPECT_EQ(lib.column("SELECT id||'|'||name FROM authors"), std::vector<std::string>{ada + "|Ada"});
        EXPECT_EQ(store::load_book(lib.projects(), "b3").author_id, ada);
        // The damaged file is kept, under a name of its own each time.
        std::vector<std::string> kept;
        // In the second round the folder also holds the file kept in the first. Comparing bytes as
        // well as the name prefix counts just the one from this round.
        for (const auto& entry : fs::directory_iterator(lib.projects())) {
            if (entry.path().filename().string().starts_with(".library.sqlite3.damaged-") &&
                read_file_text(entry.path()) == kept_bytes)
                kept.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(kept.size(), 1u);
    }
}

// Puts one good book among folders whose project.json cannot be used, each for a different reason.
// A listing has to pass over them without blocking, reading without end or failing, while loading
// one of them by id names the cause.
TEST(BookList, HostileFolderContentsListPromptly)
{
    Library lib;
    saved_book(lib, "good", "Good");
    // Makes the book folder but not the file, and returns where its project.json belongs. Calling
    // it again for the same id is harmless, which the "loop" and "bad" folders rely on.
    auto folder = [&](const std::string& id) {
        fs::create_directories(lib.projects() / id);
        return lib.projects() / id / "project.json";
    };
    ASSERT_EQ(::mkfifo(folder("fifo").c_str(), 0600), 0); // opening it for reading used to wait for ever
    fs::create_symlink("/dev/zero", folder("zero")); // used to read 1 GiB per listing
    fs::create_symlink(lib.projects() / "nowhere", folder("dangling"));
    // Both calls return the same path, so the link points at itself and cannot be resolved.
    fs::create_symlink(folder("loop"), folder("loop"));
    // Here project.json is itself a directory.
    fs::create_directories(folder("dir"));
    {
        const fs::path huge = folder("huge");
        write_file_atomic(huge, std::string("{\"name\":\""));
        // One byte above the limit. Growing the file keeps its start, so it still begins like a
        // JSON object and is refused for its size.
        fs::resize_file(huge, store::max_project_json_bytes + 1); // sparse
    }
    write_file_atomic(folder("bad"), std::string("{\"name\":"));
    // The second round meets folders that have already failed once, and must come out the same.
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(listed_ids(lib), "good");
    EXPECT_EQ(lib.column("SELECT id FROM books"), std::vector<std::string>{"good"});

    // A folder that failed is read again once its file changes.
    write_file_atomic(folder("bad"), std::string(R"({"name":"Fixed","createdAt":"2023-01-01T00:00:00Z"})"));
    // The repaired folder is dated 2023 and "good" 2024, so the newer book is listed first.
    EXPECT_EQ(listed_ids(lib), "good bad");

    // The message begins with the temporary folder's path, so only its end is compared.
    const std::string huge_error = error_of([&] { store::load_book(lib.projects(), "huge"); });
    EXPECT_TRUE(huge_error.ends_with("/huge/project.json: larger than 8 MiB")) << huge_error;
    // The kind of file has to be settled before a blocking open, because opening a pipe for
    // reading waits for a writer.
    const std::string fifo_error = error_of([&] { store::load_book(lib.projects(), "fifo"); });
    EXPECT_TRUE(fifo_error.ends_with("/fifo/project.json: not a regular file")) << fifo_error;
}

// A name no save would accept is not brought in from a folder, whether the
// catalog is being made (no catalog yet) or the folder is new to it.
TEST(BookList, FolderWithOverlongNameIsNotImported)
{
    Library lib;
    // One character over the limit; the folder "fits" has a name of exactly 500 and marks the
    // other side.
    const std::string long_name = std::string(501, 'x');
    // The name is pasted into the JSON as it is, so it must not hold quotes or backslashes.
    auto document = [](const std::string& name) {
        return R"({"name":")" + name + R"(","createdAt":"2023-01-01T00:00:00Z"})";
    };
    lib.add_folder("fits", document(std::string(500, 'y')));
    // Both folders exist before there is a catalog, so the first listing meets them while making
    // it. The folder "later" arrives afterwards and takes the other way in.
    lib.add_folder("long", document(long_name));

    testing::internal::CaptureStderr();
    EXPECT_EQ(listed_ids(lib), "fits");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Catalog made without book long: Book name must be 500 characters or fewer"), std::string::npos)
        << err;
    EXPECT_EQ(lib.column("SELECT id FROM books"), std::vector<std::string>{"fits"});

    lib.add_folder("later", document(long_name));
    // The catalog exists by now; the new folder is passed over and gets no row.
    EXPECT_EQ(listed_ids(lib), "fits");
    EXPECT_EQ(lib.column("SELECT id FROM books ORDER BY id"), std::vector<std::string>{"fits"});
    // Asked for by id, the same folder gives an error where the listing left it out.
    EXPECT_EQ(
        error_of([&] { store::load_book(lib.projects(), "later"); }), "Book name must be 500 characters or fewer");
}

// The row decides and the mirror follows: opening for editing compares the two and writes the
// mirror again only where they differ.
TEST(Books, OpeningBringsAStaleOrTornMirrorInLineWithTheRow)
{
    Library lib;
    saved_book(lib, "book", "Current");
    const fs::path mirror = lib.projects() / "book" / "project.json";
    const std::string expected = read_file_text(mirror);

    // A mirror in line with the row is not written again.
    const ino_t inode = inode_of(mirror);
    store::load_book_for_editing(lib.projects(), "book");
    EXPECT_EQ(inode_of(mirror), inode);

    struct State {
        const char* what;
        std::function<void()> apply;
    };
    // Each repair puts the expected text back, so every state starts from a good mirror.
    for (const State& state : std::initializer_list<State>{
             {"older save", [&] { write_file_atomic(mirror, std::string(R"({"id":"book","name":"Old"})")); }},
             {"torn", [&] { write_file_atomic(mirror, expected.substr(0, expected.size() / 2)); }},
             {"empty", [&] { write_file_atomic(mirror, std::string()); }},
             {"missing", [&] { fs::remove(mirror); }},
         }) {
        SCOPED_TRACE(state.what);
        state.apply();
        // The "older save" mirror says "Old", so this name can only have come from the row.
        EXPECT_EQ(store::load_book_for_editing(lib.projects(), "book").name, "Current");
        // Byte equality also shows that opening a book does not give it a new update time, since
        // the mirror contains that stamp.
        EXPECT_EQ(read_file_text(mirror), expected);
    }
}

// Follows a trim that cannot be drawn through both directions: a save refuses it and leaves the
// row alone, while opening a book already stored with it succeeds with a message, so that the trim
// can be corrected and saved.
TEST(Books, HugeTrimIsRefusedOnSaveAndTheBookStillOpens)
{
    Library lib;
    model::Project p = model::default_project();
    p.id = "book";
    p.name = "Big";
    model::Page copyright;
    copyright.id = "c";
    copyright.kind = model::PageKind::copyright;
    copyright.copyright_text = "(c) {title}";
    p.pages.push_back(copyright);
    store::save_book(lib.projects(), p, std::nullopt);
    // The stored document before the refused saves; it must stay the same through all of them.
    const std::vector<std::string> row = lib.column("SELECT document FROM books");

    const std::string too_large = " pixels is too large (at most 30000 pixels a side and 128 MiB)";
    const std::string not_a_size = " in is not a page size: its width and height must be numbers above 0";
    struct Case {
        double width, height;
        std::string error;
    };
    // The trim is in inches and drawn at 300 pixels an inch: 216 gives 64800 and 279 gives 83700,
    // both above 30000. A trim of 40 gives 12000 a side, which is allowed, but 12000 x 12000 is
    // 144,000,000 pixels, more than 134,217,728 bytes even at one byte a pixel. 1e300 is held at
    // 4294967295, the largest 32-bit value. Zero, negative, NaN and infinite sides are refused
    // before any pixels are counted.
    for (const Case& c : std::initializer_list<Case>{
             {216, 279, "A picture of 64800 x 83700" + too_large},
             {1e300, 1e300, "A picture of 4294967295 x 4294967295" + too_large}, // wrapped the byte count before
             {40, 40, "A picture of 12000 x 12000" + too_large}, // sides in bounds, memory not
             // Drawn as a 1-pixel page before, or refused as a word too long to fit.
             {-5, 11, "The trim -5 × 11" + not_a_size},
             {0, 0, "The trim 0 × 0" + not_a_size},
             {8.5, std::nan(""), "The trim 8.5 × NaN" + not_a_size},
             {INFINITY, 11, "The trim inf × 11" + not_a_size},
         }) {
        SCOPED_TRACE(c.error);
        // Starts from the good book each time, so the trim is the only thing wrong with it.
        model::Project sent = p;
        sent.trim = {c.width, c.height};
        EXPECT_EQ(error_of([&] { store::save_edited_book(lib.projects(), sent); }), c.error);
        EXPECT_EQ(lib.column("SELECT document FROM books"), row);
    }

    // A stored book whose trim cannot be drawn opens as stored, so the trim can be fixed.
    {
        // Writes the row directly, because a save would refuse this trim. The block closes the
        // connection before the book is opened.
        sqlite::Database db = store::open_catalog(lib.projects());
        model::Project stored = p;
        stored.trim = {0, 0};
        store::upsert_book_row(db, "book", std::nullopt, model::project_to_value(stored));
    }
    testing::internal::CaptureStderr();
    // Opening only warns: the pictures are skipped and the book still comes back.
    EXPECT_NO_THROW(store::load_book_for_editing(lib.projects(), "book"));
    const std::string bad_trim_err = testing::internal::GetCapturedStderr();
    EXPECT_NE(bad_trim_err.find("Book book opened without its copyright and blank page pictures: The trim 0 × 0 in"),
        std::string::npos)
        << bad_trim_err;

    // A book stored with such a trim opens as stored, so the trim can be fixed.
    {
        // The same again with the other refusal, a size that is valid but too large. It replaces
        // the row under the same id.
        sqlite::Database db = store::open_catalog(lib.projects());
        model::Project stored = p;
        stored.trim = {216, 279};
        store::upsert_book_row(db, "book", std::nullopt, model::project_to_value(stored));
    }
    testing::internal::CaptureStderr();
    model::Project opened;
    EXPECT_NO_THROW(opened = store::load_book_for_editing(lib.projects(), "book"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened.trim.width, 216);
    // The page keeps the picture name it was stored with, although no new picture was drawn.
    EXPECT_EQ(opened.pages.at(0).file, p.pages.at(0).file);
    EXPECT_NE(err.find("Book book opened without its copyright and blank page pictures: A picture of 64800 x 83700"),
        std::string::npos)
        << err;
    // The opened project needs nothing but a usable trim to be saved again.
    opened.trim = {8.5, 11};
    EXPECT_EQ(store::save_edited_book(lib.projects(), opened).trim.width, 8.5);
}

TEST(Books, BookNamesHaveALimit)
{
    Library lib;
    model::Project p = saved_book(lib, "book", "Short");
    // The limit counts characters, not bytes: 500 two-byte letters pass, and a single "e" more
    // makes 501 and is refused.
    p.name.clear();
    for (int i = 0; i < 500; ++i)
        p.name += "\xc3\xa9"; // 500 characters, 1000 bytes
    EXPECT_EQ(store::save_edited_book(lib.projects(), p).name, p.name);
    p.name += "e";
    EXPECT_EQ(
        error_of([&] { store::save_edited_book(lib.projects(), p); }), "Book name must be 500 characters or fewer");

    // Control characters are invisible and some reorder the text around them,
    // as direction controls do; direction marks and other format characters
    // are left to the display.
    struct Case {
        std::string name;
        std::string subtitle;
        std::string error;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"Bell\a", "", "Book name cannot contain control characters"},
             {"Line\nbreak", "", "Book name cannot contain control characters"},
             {"Escape\x1b[31m", "", "Book name cannot contain control characters"},
             {"Delete\x7f", "", "Book name cannot contain control characters"},
             {"Next line\u0085", "", "Book name cannot contain control characters"},
             {"Fine", "tab\tinside", "Subtitle cannot contain control characters"},
             {"\u202eright to left", "", std::string(store::book_name_direction_refusal)},
             {"Fine", "\u2067isolated\u2069", std::string(store::subtitle_direction_refusal)},
             {"\u200fright to left\u200e", "\u061cmarked", "(no error)"},
             {"caf\u00e9 \u00a0\u0100", "", "(no error)"},
         }) {
        SCOPED_TRACE(c.error + " " + c.name);
        // Saved afresh each round, because the accepted cases do change the stored name.
        model::Project q = saved_book(lib, "book", "Short");
        const model::Project before = store::load_book(lib.projects(), "book");
        q.name = c.name;
        q.subtitle = c.subtitle;
        EXPECT_EQ(error_of([&] { store::save_edited_book(lib.projects(), q); }), c.error);
        if (c.error != "(no error)") {
            // A refused save leaves the whole book as it was, not just the field at fault.
            EXPECT_EQ(store::load_book(lib.projects(), "book"), before);
        }
    }
    // A book made before the rule still enters the catalog as it was stored.
    const fs::path legacy = lib.projects() / "legacy";
    fs::create_directories(legacy);
    write_file_atomic(legacy / "project.json", std::string(R"({"id":"legacy","name":"Old\u0007name"})"));
    EXPECT_EQ(store::load_book(lib.projects(), "legacy").name, "Old\x07name");
}

// Page names follow the rule of book names, whichever page holds them; a
// book stored with such a name before still loads, the name cut, and saves.
TEST(Books, PageNamesFollowTheBookNameRule)
{
    Library lib;
    saved_book(lib, "book", "Pages");
    // Far over the limit; it serves both the refused saves and the stored book whose name is cut.
    const std::string long_name(1'000'000, 'n');
    struct Case {
        const char* where;
        // Adds or picks a page in one of the three places and returns a reference into the
        // project. Nothing else is added before it is used, so the reference stays valid.
        std::function<model::Page&(model::Project&)> page;
    };
    const std::vector<Case> places{
        {"page", [](model::Project& p) -> model::Page& { return p.pages.emplace_back(); }},
        {"trashed page", [](model::Project& p) -> model::Page& { return p.trash.emplace_back().page; }},
        {"blank replacement", [](model::Project& p) -> model::Page& { return p.pdf.blank_replacement.page; }},
    };
    for (const Case& place : places) {
        // The explicit length 10 keeps the NUL and the text after it; a plain literal would end at
        // "nul".
        for (const auto& [name, error] : std::initializer_list<std::pair<std::string, std::string>>{
                 {std::string("nul\0inside", 10), "Page name cannot contain control characters"},
                 {"tab\tinside", "Page name cannot contain control characters"},
                 {"next line\u0085", "Page name cannot contain control characters"},
                 {long_name, "Page name must be 500 characters or fewer"},
             }) {
            // Only the first 20 characters, to keep the million-character name out of the trace.
            SCOPED_TRACE(std::string(place.where) + " " + name.substr(0, 20));
            const model::Project before = store::load_book(lib.projects(), "book");
            model::Project edited = before;
            model::Page& page = place.page(edited);
            // A page without an id would be refused for that reason and hide the error under test.
            page.id = "p-new";
            page.name = name;
            EXPECT_EQ(error_of([&] { store::save_edited_book(lib.projects(), edited); }), error);
            // Both ways of saving apply the rule, so neither can be used to get round it.
            EXPECT_EQ(error_of([&] { store::persist_project(lib.projects(), edited); }), error);
            EXPECT_EQ(store::load_book(lib.projects(), "book"), before);
        }
    }
    model::Project fine = store::load_book(lib.projects(), "book");
    fine.pages.emplace_back().id = "p-500";
    // Exactly 500 characters is still accepted.
    fine.pages.back().name = std::string(500, 'x');
    EXPECT_NO_THROW(store::persist_project(lib.projects(), fine));

    // Stored before the rule: it loads (listed too) with the name cut, and saves as loaded.
    const fs::path legacy = lib.projects() / "legacy";
    fs::create_directories(legacy);
    write_file_atomic(legacy / "project.json",
        R"({"id":"legacy","name":"Old","pages":[{"id":"a","name":"Bell\u0007and\u0000NUL"},{"id":"b","name":")" +
            long_name + R"("}]})");
    // The control characters each become a space. The long name becomes 499 letters and an
    // ellipsis, 500 characters in all, so it meets the limit when it is saved.
    model::Project loaded = store::load_book(lib.projects(), "legacy");
    ASSERT_EQ(loaded.pages.size(), 2u);
    EXPECT_EQ(loaded.pages[0].name, "Bell and NUL");
    EXPECT_EQ(loaded.pages[1].name, std::string(499, 'n') + "\u2026");
    EXPECT_NO_THROW(store::persist_project(lib.projects(), loaded));
    // Loading again gives the same name, so a cut name is not cut a second time.
    EXPECT_EQ(store::load_book(lib.projects(), "legacy").pages[1].name, loaded.pages[1].name);
}

// A book holds at most the store's page count, and a save never writes a
// document that the store could not read back.
TEST(Books, SavesStayWithinWhatTheStoreReadsBack)
{
    Library lib;
    model::Project p = saved_book(lib, "book", "Pages");
    const model::Project before = store::load_book(lib.projects(), "book");
    p.pages.resize(store::max_book_pages + 1);
    // Distinct ids, so that the page count is what gets refused and not a repeated id.
    for (std::size_t i = 0; i < p.pages.size(); ++i)
        p.pages[i].id = "p" + std::to_string(i);
    EXPECT_EQ(error_of([&] { store::persist_project(lib.projects(), p); }),
        "A book holds at most 2000 pages; this one has 2001");
    p.pages.resize(1'000);
    // 1,000 pages of 9,000 bytes make 9,000,000 bytes of prompts, above the 8,388,608 of 8 MiB,
    // while the page count stays well under its limit.
    for (model::Page& page : p.pages)
        page.prompt = std::string(9'000, 'x');
    EXPECT_EQ(error_of([&] { store::persist_project(lib.projects(), p); }),
        "This book is too large to save: its document would be over 8 MiB");
    // Neither refused save touched the stored book.
    EXPECT_EQ(store::load_book(lib.projects(), "book"), before);
}

// Every page has its own id: a document that repeats one, or leaves one
// empty, could no longer be archived or backed up.
TEST(Books, PageIdsMustBeOwnAndPresent)
{
    Library lib;
    model::Project p = saved_book(lib, "book", "Pages");
    p.pages.resize(2);
    p.pages[0].id = "a";
    p.pages[0].kind = model::PageKind::blank;
    // Copies the whole page, its id included, to make the duplicate.
    p.pages[1] = p.pages[0];
    EXPECT_EQ(error_of([&] { store::save_edited_book(lib.projects(), p); }), "Duplicate or empty page id");
    p.pages[1].id = "";
    EXPECT_EQ(error_of([&] { store::save_edited_book(lib.projects(), p); }), "Duplicate or empty page id");
    p.pages[1].id = "b";
    // A different id is all it takes for the same two pages to be saved.
    EXPECT_EQ(store::save_edited_book(lib.projects(), p).pages.size(), 2u);
}
