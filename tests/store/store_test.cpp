/*
 * Checks the ordinary behaviour of the book store: making the catalog from existing folders,
 * author name rules, page order, summaries, kept folder listings, loading and saving, and reading
 * JSON. Tests lay out folders in a temporary Library or save projects, call the store, then query
 * the catalog file or read the disk to see what was really stored. A folder can enter the catalog
 * by two routes, the import when the catalog is first made or a later load by id, and several
 * tests try both because their errors differ. Blocks that open a catalog and do nothing else are
 * there to finish that first import before more folders are added.
 */
#include "artwork/artwork.hpp"
#include "base/error.hpp"
#include "json/record_text_writer.hpp"
#include "base/unicode.hpp"
#include "model/fields.hpp"
#include "model/project_value_reader.hpp"
#include "model/value_writer.hpp"
#include "platform/book_paths.hpp"
#include "store/art_names.hpp"
#include "store/author_rules.hpp"
#include "store/book_document.hpp"
#include "store/books.hpp"
#include "store/catalog.hpp"
#include "store/folder_files.hpp"
#include "store/json_value.hpp"
#include "store/page_order.hpp"
#include "store/summaries.hpp"
#include "store_fixture.hpp"
#include "support/errors.hpp"
#include "support/no_new_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

using namespace folvyn;
using folvyn::test::Library;

namespace {

using folvyn::test::error_of;

// Repeats a whole string, so a character of several bytes can be repeated too; times counts units,
// not bytes.
std::string repeat(std::string_view unit, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Makes a page with only what page order depends on: its id and, for a back page, the id of the
// front it belongs to.
model::Page page(std::string id, std::optional<std::string> back_of = std::nullopt)
{
    model::Page p;
    p.id = std::move(id);
    p.back_of = std::move(back_of);
    return p;
}

// Writes the order and links as text for comparison: "B<A* " is page B, the back of A, with
// skip_blank_after set. A space follows each page, the last one included.
std::string page_ids(const model::Project& project)
{
    std::string out;
    for (const auto& p : project.pages)
        out += p.id + (p.back_of ? "<" + *p.back_of : "") + (p.skip_blank_after ? "*" : "") + " ";
    return out;
}

} // namespace

TEST(Catalog, NewCatalogHasSchemaAndImportMark)
{
    Library lib;
    {
        // Opening is enough to create the tables; the block closes the connection before the file
        // is looked at.
        sqlite::Database db = store::open_catalog(lib.projects());
    }
    // Pins the full set of tables, indexes and triggers by name. SQLite's own objects are left
    // out, as it makes indexes for keys by itself.
    EXPECT_EQ(lib.column("SELECT type||' '||name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"),
        (std::vector<std::string>{"table authors", "table book_art_names", "index book_art_names_named",
            "trigger book_art_names_removed", "table book_art_records", "trigger book_art_records_removed",
            "table book_cover_names", "trigger book_cover_names_removed", "table book_id_changes", "table books",
            "trigger books_added", "index books_author", "index books_newest", "trigger books_removed",
            "trigger books_renamed", "trigger books_rewritten", "table catalog_meta"}));
    // The fixture returns columns as text, hence the quoted numbers.
    EXPECT_EQ(lib.column("SELECT version FROM catalog_meta ORDER BY version"), (std::vector<std::string>{"1", "2"}));
}

// Lays out folders in mixed order, with neighbours that must be passed over: a hidden folder, a
// name with a space, a folder without project.json, a plain file and a link to a book folder.
TEST(Catalog, FirstRunImportsInByteOrderAndSkipsWhatIsNotABook)
{
    Library lib;
    // Authors are created in import order, so their creation order shows it.
    lib.add_folder("b2", R"({"id":"other","author":"Third","createdAt":"x"})");
    // Spaces around the name are trimmed, and the next folder's "JANE DOE" has the same key, "jane
    // doe". Both books share one author, who keeps the spelling imported first.
    lib.add_folder("B1", R"({"author":"  Jane Doe "})");
    lib.add_folder("a3", R"({"author":"JANE DOE","name":"A"})");
    // An author that is not text counts as none: the book is imported with a null author_id.
    lib.add_folder("numeric", R"({"author":5})");
    lib.add_folder(".font-cache", R"({"author":"Hidden"})");
    lib.add_folder("My Books", R"({"author":"Spaced"})"); // not a book id: passed over
    std::filesystem::create_directories(lib.projects() / "empty");
    write_file_atomic(lib.projects() / "notes.txt", std::string("{}"));
    std::filesystem::create_directory_symlink(lib.projects() / "b2", lib.projects() / "link");

    {
        sqlite::Database db = store::open_catalog(lib.projects());
    }
    // Row ids show the order of insertion. Byte order puts capitals first, so B1 comes before a3
    // although it was added after b2.
    EXPECT_EQ(
        lib.column("SELECT id FROM books ORDER BY rowid"), (std::vector<std::string>{"B1", "a3", "b2", "numeric"}));
    EXPECT_EQ(lib.column("SELECT name||'|'||name_key FROM authors ORDER BY rowid"),
        (std::vector<std::string>{"Jane Doe|jane doe", "Third|third"}));
    EXPECT_EQ(lib.column("SELECT author_id IS NULL FROM books WHERE id='numeric'"), std::vector<std::string>{"1"});
    // Stored as read, without author keys, with the folder name as id.
    EXPECT_EQ(lib.column("SELECT document FROM books WHERE id='b2'"),
        std::vector<std::string>{R"({"createdAt":"x","id":"b2"})"});
}

// The first import takes in everything or nothing, and fails the same way at each opening until
// the broken folder is put right.
TEST(Catalog, BrokenFolderFailsEveryOpeningAndLeavesNothingHalfImported)
{
    Library lib;
    lib.add_folder("a", R"({"author":"Ann"})");
    lib.add_folder("b", R"({"author": )");
    // The first 43 characters end just after "project.json"; the parser's own detail follows and
    // is not compared.
    EXPECT_EQ(error_of([&] { store::open_catalog(lib.projects()); }).substr(0, 43),
        "Cannot migrate book b: invalid project.json");
    // Folder "a" is readable and comes before "b", yet nothing of it remains. The queries
    // themselves succeed, so the tables exist and are empty, and without a version row the next
    // opening tries the import again.
    EXPECT_TRUE(lib.column("SELECT id FROM books").empty());
    EXPECT_TRUE(lib.column("SELECT id FROM authors").empty());
    EXPECT_TRUE(lib.column("SELECT version FROM catalog_meta").empty());

    lib.add_folder("b", R"([1,2])");
    // Valid JSON of the wrong shape is refused as well, here without the name of the book in the
    // message.
    EXPECT_EQ(error_of([&] { store::open_catalog(lib.projects()); }), "Book metadata must be an object");

    lib.add_folder("b", R"({})");
    {
        sqlite::Database db = store::open_catalog(lib.projects());
    }
    EXPECT_EQ(lib.column("SELECT id FROM books ORDER BY id"), (std::vector<std::string>{"a", "b"}));
    // Imported once: later folders are picked up only when loaded.
    lib.add_folder("c", R"({})");
    {
        // Opening a catalog whose import is finished does not look for new folders, so the count
        // stays at 2.
        sqlite::Database db = store::open_catalog(lib.projects());
    }
    EXPECT_EQ(lib.column("SELECT COUNT(*) FROM books"), std::vector<std::string>{"2"});
}

// An opening that finds the write lock taken must wait for it instead of failing as busy.
TEST(Catalog, OpeningWaitsForAnotherWriter)
{
    Library lib;
    {
        sqlite::Database db = store::open_catalog(lib.projects());
    }
    sqlite::Database holder = lib.raw();
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write.
    holder.exec("BEGIN IMMEDIATE");
    // Only this thread uses the holder's connection from here until the join.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        holder.exec("COMMIT");
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_NO_THROW({ sqlite::Database db = store::open_catalog(lib.projects()); });
    // The lock is held for about 1500 ms. Asking for 1000 leaves room for the time between
    // starting the thread and reading the clock.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    // The thread must end before the holder it refers to is destroyed, and a thread object that is
    // still joinable would end the program.
    release.join();
}

TEST(AuthorNames, StrictRules)
{
    // One table for both outcomes: an empty key marks a name that must be refused, and the second
    // field is then the error text.
    struct Case {
        std::string in;
        std::string display_or_error;
        std::string key;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"  Ada Lovelace  ", "Ada Lovelace", "ada lovelace"},
             {"\u00a0\tÉMILE\u3000", "ÉMILE", "émile"},
             {"Straße", "Straße", "straße"},
             {"STRASSE", "STRASSE", "strasse"},
             {"İ", "İ", "i\u0307"},
             {repeat("a", 100), repeat("a", 100), repeat("a", 100)},
             {repeat("\u0639", 100), repeat("\u0639", 100), repeat("\u0639", 100)},
             {repeat("a", 101), "Author name must be 100 characters or fewer", ""},
             {repeat("\u0639", 101), "Author name must be 100 characters or fewer", ""},
             {"   ", "Author name cannot be empty", ""},
             {"Ada\x1b[2J", "Author name cannot contain control characters", ""},
             {"Ada\u009b", "Author name cannot contain control characters", ""},
             {"", "Author name cannot be empty", ""},
         }) {
        SCOPED_TRACE(c.in);
        if (c.key.empty()) {
            EXPECT_EQ(error_of([&] { store::check_author_name(c.in); }), c.display_or_error);
        } else {
            EXPECT_EQ(store::check_author_name(c.in), (store::AuthorName{c.display_or_error, c.key}));
        }
    }
}

TEST(AuthorNames, FindOrCreateKeepsFirstNameAndLenientSkipsLimits)
{
    Library lib;
    sqlite::Database db = store::open_catalog(lib.projects());
    sqlite::Transaction tx(db);
    auto ada = store::find_or_create_author(db, "Ada Lovelace", store::NameRule::strict);
    // Found by its key, which ignores case and outer spaces, so no second author is made.
    EXPECT_EQ(store::find_or_create_author(db, " ada lovelace", store::NameRule::strict), ada);
    // The later spelling does not replace the first.
    EXPECT_EQ(store::author_display_name(db, *ada), "Ada Lovelace");
    // 36 characters is the length of a UUID written with hyphens.
    EXPECT_EQ(ada->size(), 36u);
    // Under the lenient rule a blank name means no author, where the strict rule reports an error.
    EXPECT_EQ(store::find_or_create_author(db, " \t", store::NameRule::lenient), std::nullopt);
    EXPECT_NE(store::find_or_create_author(db, repeat("x", 150), store::NameRule::lenient), std::nullopt);
    // The lenient call just above has already stored this very name. The strict call still refuses
    // it, so the rule applies to existing authors as well.
    EXPECT_EQ(error_of([&] { store::find_or_create_author(db, repeat("x", 150), store::NameRule::strict); }),
        "Author name must be 100 characters or fewer");
    EXPECT_NE(store::find_or_create_author(db, "Straße", store::NameRule::strict),
        store::find_or_create_author(db, "STRASSE", store::NameRule::strict));
    tx.commit();
}

// Checks that a back page is moved to directly follow its front, that the front is then marked to
// have no blank after it, and that a link which cannot be kept is dropped.
TEST(PageOrder, BackPagesFollowTheirFronts)
{
    struct Case {
        std::vector<model::Page> pages;
        std::string expected;
    };
    // In the first case B takes the place behind A, so D's claim on the same front is dropped, and
    // so is E's because there is no X. A page cannot be its own back. In the fourth case C is
    // already the back of A and cannot be a front for B. With two pages called A, the back goes
    // with the first.
    for (const Case& c : std::vector<Case>{
             {{page("A"), page("B", "A"), page("C"), page("D", "A"), page("E", "X")}, "A* B<A* C D E "},
             {{page("B", "A"), page("A")}, "A* B<A* "},
             {{page("S", "S")}, "S "},
             {{page("A"), page("B", "C"), page("C", "A")}, "A* C<A* B "},
             {{page("A"), page("A"), page("B", "A")}, "A* B<A* A "},
         }) {
        model::Project project;
        project.pages = c.pages;
        // Marks each page that has a link, so a page whose link is dropped shows whether its mark
        // went too.
        for (auto& p : project.pages)
            p.skip_blank_after = p.back_of.has_value(); // dropped links must clear it
        store::normalize_document_pages(project);
        EXPECT_EQ(page_ids(project), c.expected);
    }
    model::Project plain;
    plain.pages = {page("x"), page("y")};
    // A mark on a page that never had a link is the user's own setting and must survive; a list
    // without back pages comes out unchanged.
    plain.pages[1].skip_blank_after = true;
    model::Project before = plain;
    store::normalize_document_pages(plain);
    EXPECT_EQ(plain, before);
}

// Follows one project through changes of its files and pages, summarising it again after each.
// Later steps use what earlier ones left on the disk and in p.
TEST(Summaries, CountsCoverAndOrder)
{
    Library lib;
    model::Project p;
    p.id = "book";
    auto art = [](std::string file, model::PageStatus status) {
        model::Page pg;
        pg.file = std::move(file);
        pg.status = status;
        return pg;
    };
    // Five pages, four of them designs. The one whose file name is only spaces counts as not
    // drawn, which leaves three generated; it needs refinement but is not counted as needing work,
    // so b.png is the only one that is.
    p.pages = {art("a.png", model::PageStatus::done), art("  ", model::PageStatus::needs_refinement),
        art("b.png", model::PageStatus::needs_refinement), art("c.png", model::PageStatus::unreviewed)};
    model::Page blank;
    blank.kind = model::PageKind::blank;
    p.pages.push_back(blank);
    // The cover is named here but its file is written much later, so at first has_cover is true
    // while front_path is empty.
    p.cover.front = "front.png";
    std::filesystem::create_directories(lib.projects() / "book" / "art");
    // A picture counts as drawn only while its file is there, so the names alone would not do.
    for (const char* name : {"a.png", "b.png", "c.png"})
        write_file_atomic(lib.projects() / "book" / "art" / name, std::string("x"));
    auto s = store::summarize_book(lib.projects(), p);
    EXPECT_EQ(s.page_count, 5u);
    EXPECT_EQ(s.design_count, 4u);
    EXPECT_EQ(s.generated_page_count, 3u);
    EXPECT_EQ(s.needs_work_count, 1u);
    EXPECT_EQ(s.unreviewed_count, 1u);
    EXPECT_FALSE(s.all_done);
    EXPECT_TRUE(s.has_cover);
    EXPECT_EQ(s.front_path, std::nullopt);
    // A picture that is away is not counted as drawn, nor its page as needing work; a page that
    // prints its trace needs only the trace.
    std::filesystem::remove(lib.projects() / "book" / "art" / "b.png");
    // Without b.png the drawn pages fall from 3 to 2 and those needing work from 1 to 0; c.png is
    // still the one unreviewed.
    s = store::summarize_book(lib.projects(), p);
    EXPECT_EQ(std::tuple(s.generated_page_count, s.needs_work_count, s.unreviewed_count), std::tuple(2u, 0u, 1u));
    p.art_mode = model::ArtMode::monochrome;
    p.pages[2].id = "traced";
    p.pages[2].mono_processed = true;
    // The path comes from the artwork code, so the test follows wherever traces are kept.
    const std::filesystem::path trace = artwork::mono_art_path(lib.projects() / "book", "traced");
    std::filesystem::create_directories(trace.parent_path());
    write_file_atomic(trace, std::string("x"));
    // b.png is still missing, but in monochrome mode the processed page prints its trace, so it
    // counts as drawn again.
    EXPECT_EQ(store::summarize_book(lib.projects(), p).generated_page_count, 3u);
    // Puts the page and its picture back as they were for the checks below.
    p.art_mode = model::ArtMode::line_art;
    p.pages[2].mono_processed = false;
    write_file_atomic(lib.projects() / "book" / "art" / "b.png", std::string("x"));

    std::filesystem::create_directories(lib.projects() / "book" / "cover");
    write_file_atomic(lib.projects() / "book" / "cover" / "front.png", std::string("x"));
    EXPECT_EQ(store::summarize_book(lib.projects(), p).front_path,
        (lib.projects() / "book" / "cover" / "front.png").string());
    // A front name from a document never leaves the cover folder.
    write_file_atomic(lib.projects() / "book" / "escape.png", std::string("x"));
    // The file exists, so the empty path is due to the name and not to a missing picture.
    p.cover.front = "../escape.png";
    EXPECT_EQ(store::summarize_book(lib.projects(), p).front_path, std::nullopt);

    // A finished book counts its designs, not its copyright and blank pages,
    // as all drawn; one without a design has none to draw.
    model::Page copyright = blank;
    // This page has a file and is marked done, so it would raise the counts if it were taken for a
    // design.
    copyright.kind = model::PageKind::copyright;
    copyright.file = "native-1.png";
    copyright.status = model::PageStatus::done;
    p.pages = {copyright, art("a.png", model::PageStatus::done), art("b.png", model::PageStatus::done), blank};
    s = store::summarize_book(lib.projects(), p);
    // Four pages, of which two are designs and both are drawn and done, so the book is finished
    // although its blank page has no picture.
    EXPECT_EQ(
        std::tuple(s.page_count, s.design_count, s.generated_page_count, s.all_done), std::tuple(4u, 2u, 2u, true));
    p.pages = {copyright, blank};
    s = store::summarize_book(lib.projects(), p);
    // No designs does not count as all of them done.
    EXPECT_EQ(
        std::tuple(s.page_count, s.design_count, s.generated_page_count, s.all_done), std::tuple(2u, 0u, 0u, false));

    std::vector<store::ProjectSummary> list(3);
    list[0].id = "b", list[0].created_at = "2024-01-02T00:00:00Z";
    list[1].id = "old", list[1].created_at = "2023-12-31T23:59:59Z";
    list[2].id = "a", list[2].created_at = "2024-01-02T00:00:00Z";
    // Newest first, and ids in order when the times are equal: a, b, then old, which joined
    // together read "abold".
    store::sort_book_summaries(list);
    EXPECT_EQ(list[0].id + list[1].id + list[2].id, "abold");

    const std::string json = to_json_compact(s);
    // Pins the order of the keys as well as their values. The 60 characters end at the quote that
    // opens the next key.
    EXPECT_EQ(json.substr(0, 60), R"({"id":"book","name":"Untitled","author":"","authorId":null,")");
    EXPECT_NE(json.find(R"("allDone":false,"trim":{"width":8.5,"height":11.0},"artMode":"line-art","hasCover":true,)"
                        R"("grayscaleInterior":false,"frontPath":null})"),
        std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("pageCount":2,"designCount":0,"generatedPageCount":0,)"), std::string::npos) << json;
}

// A folder at rest is listed once and its listing kept; each file that
// comes or goes moves its stamp, so the next look lists it again. The clock
// runs an hour ahead, so every stamp counts as settled, and each change is
// followed by a stamp of its own, as time passing would give it.
TEST(FolderFiles, AKeptListingFollowsEveryFileThatComesOrGoes)
{
    Library lib;
    const auto hour_ahead = [] { return std::chrono::system_clock::now() + std::chrono::hours(1); };
    const std::filesystem::path art = lib.projects() / "art";
    // A folder with a picture's name must not be listed as a file.
    std::filesystem::create_directories(art / "folder.png");
    for (const char* name : {"a.png", "b.png"})
        write_file_atomic(art / name, std::string("png"));
    int hours_back = 0;
    // Gives the folder a new stamp and then looks twice. Going one hour further back at each call
    // makes every stamp differ from the one before.
    const auto listed = [&] {
        std::filesystem::last_write_time(
            art, std::filesystem::file_time_type::clock::now() - std::chrono::hours(++hours_back));
        const store::FolderFiles files = store::files_in_folder(art, hour_ahead);
        EXPECT_EQ(files, store::files_in_folder(art, hour_ahead)) << "a folder at rest is listed once";
        return std::set<std::string>(files->begin(), files->end());
    };
    EXPECT_EQ(listed(), (std::set<std::string>{"a.png", "b.png"}));
    // Moving the file in and out changes only the folder; the file keeps its bytes and its own
    // time.
    std::filesystem::rename(art / "a.png", lib.projects() / "a.png");
    EXPECT_EQ(listed(), std::set<std::string>{"b.png"});
    std::filesystem::rename(lib.projects() / "a.png", art / "a.png");
    EXPECT_EQ(listed(), (std::set<std::string>{"a.png", "b.png"}));

    // A link's target may go without the folder changing: a folder with a
    // link in it is listed at each look.
    write_file_atomic(lib.projects() / "target.png", std::string("png"));
    std::filesystem::create_symlink(lib.projects() / "target.png", art / "c.png");
    // Nine hours back is a stamp that none of the listings above has used.
    std::filesystem::last_write_time(art, std::filesystem::file_time_type::clock::now() - std::chrono::hours(9));
    // The link counts as a file while it leads to one.
    EXPECT_EQ(store::files_in_folder(art, hour_ahead)->size(), 3u);
    std::filesystem::remove(lib.projects() / "target.png");
    // Nothing in the folder itself has changed, so a kept listing would still say 3.
    EXPECT_EQ(store::files_in_folder(art, hour_ahead)->size(), 2u);

    std::filesystem::remove_all(art);
    // A folder that is gone gives an empty listing and no error.
    EXPECT_TRUE(store::files_in_folder(art, hour_ahead)->empty());
}

// Covers the second way into the catalog: a folder added after the import is taken in when it is
// loaded by id, and older fields are brought up to date on the way.
TEST(Books, LoadImportsUnknownFolderUnderItsFolderNameAndRepairs)
{
    Library lib;
    {
        sqlite::Database db = store::open_catalog(lib.projects());
    }
    lib.add_folder("abc", R"({"id":"xyz","author":"Ann","pages":[
        {"id":"p1","verified":true,"status":"unreviewed"},
        {"id":"p2","verified":true,"status":"needs-refinement"}],
        "cover":{"includeTitle":true,"lettering":{"mode":"typeset"}}})");
    model::Project p = store::load_book(lib.projects(), "abc");
    // The id in the document was "xyz"; the folder name wins.
    EXPECT_EQ(p.id, "abc");
    EXPECT_EQ(p.author, "Ann");
    // The old verified flag turns an unreviewed page into a done one. It does not override
    // needs-refinement, and it is cleared on both pages.
    EXPECT_EQ(p.pages[0].status, model::PageStatus::done);
    EXPECT_EQ(p.pages[1].status, model::PageStatus::needs_refinement);
    EXPECT_FALSE(p.pages[0].verified || p.pages[1].verified);
    // Typeset lettering with a title is turned into text items, the title first; drawn lettering,
    // tried further down, gives none.
    ASSERT_EQ(p.cover.texts.size(), 3u);
    EXPECT_EQ(p.cover.texts[0].id, "title");
    auto stored = lib.column("SELECT document FROM books WHERE id='abc'");
    ASSERT_EQ(stored.size(), 1u);
    // The row stores the repaired id. No author key is left in the document, because the author is
    // kept in the row's own column and the authors table.
    EXPECT_NE(stored[0].find(R"("id":"abc")"), std::string::npos);
    EXPECT_EQ(stored[0].find("author"), std::string::npos);

    lib.add_folder("drawn", R"({"cover":{"includeTitle":true,"lettering":{"mode":"drawn"}}})");
    EXPECT_TRUE(store::load_book(lib.projects(), "drawn").cover.texts.empty());

    // Not one of these ids is used to form a path.
    for (auto [id, error] : std::initializer_list<std::pair<const char*, const char*>>{
             {"a.b", "invalid project id"}, {"", "invalid project id"}, {"..", "invalid project id"}}) {
        EXPECT_EQ(error_of([&] { store::load_book(lib.projects(), id); }), error);
    }
    // Only the fixed start is compared; the 22 characters end inside the word "found".
    EXPECT_EQ(error_of([&] { store::load_book(lib.projects(), "nobody"); }).substr(0, 22), "project nobody not fou");
    lib.add_folder("list", "[1]");
    EXPECT_EQ(error_of([&] { store::load_book(lib.projects(), "list"); }), "Book metadata must be an object");
}

// Takes one project through each way of choosing its author. save_book changes the project it is
// given, so p shows what was stored.
TEST(Books, SaveSettlesAuthorFixesBlankPageAndStamps)
{
    Library lib;
    std::string ada;
    {
        sqlite::Database db = store::open_catalog(lib.projects());
        sqlite::Transaction tx(db);
        // Committed beforehand, because choosing an existing author requires a row that is already
        // there.
        ada = *store::find_or_create_author(db, "Ada", store::NameRule::strict);
        tx.commit();
    }
    model::Project p;
    p.id = "book";
    p.created_at = "2020-01-01T00:00:00Z";
    // These fields of the blank replacement page are fixed by the store. They are set wrong here
    // to show that a save puts them right.
    p.pdf.blank_replacement.page.id = "changed";
    p.pdf.blank_replacement.page.kind = model::PageKind::copyright;
    p.pdf.blank_replacement.page.mono_skip = false;
    p.pdf.blank_replacement.page.border_enabled = true;
    store::save_book(lib.projects(), p, store::ExistingAuthor{ada});
    EXPECT_EQ(p.author, "Ada");
    EXPECT_EQ(p.author_id, ada);
    EXPECT_EQ(p.created_at, "2020-01-01T00:00:00Z");
    // 20 characters is the length of a time such as 2024-01-01T00:00:00Z.
    EXPECT_EQ(p.updated_at.size(), 20u);
    const model::Page& blank = p.pdf.blank_replacement.page;
    EXPECT_EQ(blank.id, "blank-replacement");
    EXPECT_EQ(blank.kind, model::PageKind::artwork);
    EXPECT_TRUE(blank.ink_darkness_skip && blank.mono_skip);
    EXPECT_EQ(blank.border_enabled, false);
    // The mirror holds the whole document, author included.
    Json mirror = store::parse_json_value(read_file_text(lib.projects() / "book" / "project.json"));
    EXPECT_EQ(mirror, model::project_to_value(p));
    EXPECT_EQ(mirror["author"], "Ada");

    // An unknown author fails and leaves the row as it was.
    auto row_before = lib.column("SELECT document FROM books");
    p.name = "Changed";
    EXPECT_EQ(error_of([&] { store::save_book(lib.projects(), p, store::ExistingAuthor{"nope"}); }),
        "Unknown author ID 'nope'. Select an existing author or provide a new author name.");
    EXPECT_EQ(lib.column("SELECT document FROM books"), row_before);
    // A typed name goes through the strict rule, so a blank one is an error and does not mean "no
    // author".
    EXPECT_EQ(error_of([&] { store::save_book(lib.projects(), p, store::NamedAuthor{"  "}); }),
        "Author name cannot be empty");

    // No choice: the book loses its author.
    store::save_book(lib.projects(), p, std::nullopt);
    EXPECT_EQ(p.author, "");
    EXPECT_EQ(p.author_id, std::nullopt);
    model::Project loaded = store::load_book(lib.projects(), "book");
    EXPECT_EQ(loaded.author, "");
    // The refused saves did not store this name; the save without an author did.
    EXPECT_EQ(loaded.name, "Changed");

    store::save_book(lib.projects(), p, store::LegacyAuthor{" ada "});
    // The older form of the choice is matched by key, so " ada " finds the existing Ada and makes
    // no new author.
    EXPECT_EQ(p.author_id, ada);
}

// A book's first save makes its "art" folder and starts its record there, so
// a picture a job writes for a page before any save names it (the program
// stopped in between) is given back to the page.
TEST(Books, ANewBookGetsItsArtFolderAtItsFirstSave)
{
    Library lib;
    model::Project book;
    book.id = "book";
    model::Page cat = page("cat");
    cat.name = "Cat";
    book.pages = {cat};
    // The page is saved without a picture, and the folder is still empty when its record starts.
    store::save_book(lib.projects(), book, std::nullopt);
    const std::filesystem::path art = lib.projects() / "book" / "art";
    EXPECT_TRUE(std::filesystem::is_directory(art));
    std::filesystem::create_directories(art); // as the job's write would
    write_file_atomic(art / "cat.png", std::string("png"));
    // cat.png was written after the record began and is not in it, so opening the book may give it
    // to its page.
    EXPECT_EQ(store::load_book_for_editing(lib.projects(), "book").pages.at(0).file, "cat.png");
}

// Tracks the record of art names through saves, removed pages, a lost record and a missing folder.
// A name on record counts as used, so no later picture should be given it.
TEST(Books, EveryArtNameASaveGaveOutIsRememberedForGood)
{
    Library lib;
    // Looks through a new connection each time. A book without a record and one with an empty
    // record both give an empty set, so the checks for a record count its rows instead.
    const auto given_out = [&] {
        sqlite::Database db = store::open_catalog(lib.projects());
        const auto names = store::art_names_given_out(db, "book").value_or(std::unordered_set<std::string>{});
        return std::set<std::string>(names.begin(), names.end());
    };
    const std::filesystem::path art = lib.projects() / "book" / "art";
    std::filesystem::create_directories(art);
    for (const char* name : {"a.png", "a-old.png", "b.png", "c.png"})
        write_file_atomic(art / name, std::string("png"));
    model::Project book;
    book.id = "book";
    model::Page a = page("a");
    a.file = "a.png";
    // Past pictures and candidates count as given out, just like a page's current file.
    a.history.push_back({"a-old.png", "", "", 0, 0});
    model::Page b = page("b");
    b.file = "b.png";
    model::Page c = page("c");
    c.candidates = {"c.png"};
    book.pages = {a, b, c};
    store::persist_project(lib.projects(), book);
    EXPECT_EQ(given_out(), (std::set<std::string>{"a-old.png", "a.png", "b.png", "c.png"}));

    // Pages taken out leave their names behind, whether their files stay or
    // not: a file that is gone from the folder may be only away, and a later
    // picture under its name would be overwritten when it comes back.
    book.pages = {a};
    // The two files disappear at different moments: c.png before the save that drops its page,
    // b.png after it. Both names must stay.
    std::filesystem::remove(art / "c.png");
    store::persist_project(lib.projects(), book);
    std::filesystem::remove(art / "b.png");
    store::persist_project(lib.projects(), book);
    EXPECT_EQ(given_out(), (std::set<std::string>{"a-old.png", "a.png", "b.png", "c.png"}));

    // A book whose record never started (saved by an older version, or a
    // catalog made again from the folders) starts it from its folder when it
    // is opened or saved: every picture there counts as given out, and only
    // pictures written after that do not.
    lib.raw().exec("DELETE FROM book_art_names; DELETE FROM book_art_records;");
    // This picture is in the folder but no page names it; a record started from the folder takes
    // it in.
    write_file_atomic(art / "kept.png", std::string("png"));
    store::load_book_for_editing(lib.projects(), "book");
    // b.png and c.png are gone from the disk, so a record begun anew from the folder cannot know
    // them.
    EXPECT_EQ(given_out(), (std::set<std::string>{"a-old.png", "a.png", "kept.png"}));
    lib.raw().exec("DELETE FROM book_art_names; DELETE FROM book_art_records;");
    // Here the save starts the record, not the opening, and finds the same three pictures.
    store::persist_project(lib.projects(), book);
    write_file_atomic(art / "new.png", std::string("png"));
    store::load_book_for_editing(lib.projects(), "book");
    store::persist_project(lib.projects(), book);
    // new.png came after the start, and neither opening nor saving adds a picture that no page
    // uses.
    EXPECT_EQ(given_out(), (std::set<std::string>{"a-old.png", "a.png", "kept.png"}));

    // While the art folder is away, no record starts from it; it starts once
    // the folder is back.
    const std::filesystem::path away = lib.projects() / "art-away";
    std::filesystem::rename(art, away);
    lib.raw().exec("DELETE FROM book_art_names; DELETE FROM book_art_records;");
    store::load_book_for_editing(lib.projects(), "book");
    store::persist_project(lib.projects(), book);
    // Starting from a missing folder would record that no names were used, and the pictures would
    // look new once the folder returned.
    EXPECT_EQ(lib.column("SELECT count(*) FROM book_art_records"), std::vector<std::string>{"0"});
    std::filesystem::rename(away, art);
    store::load_book_for_editing(lib.projects(), "book");
    // The record starts only now, so new.png is among the pictures it finds.
    EXPECT_EQ(given_out(), (std::set<std::string>{"a-old.png", "a.png", "kept.png", "new.png"}));

    // The record goes with the book.
    store::delete_book(lib.projects(), "book");
    EXPECT_EQ(given_out(), std::set<std::string>{});
    EXPECT_EQ(lib.column("SELECT count(*) FROM book_art_records"), std::vector<std::string>{"0"});
}

// The row is what counts as saved. When the mirror cannot be written, the save still succeeds and
// leaves a one-line message.
TEST(Books, MirrorFailureIsReportedOnlyOnStandardError)
{
    Library lib;
    model::Project p;
    p.id = "book";
    store::save_book(lib.projects(), p, std::nullopt);
    std::string old_mirror = read_file_text(lib.projects() / "book" / "project.json");
    // A book folder that takes no new file makes the mirror fail.
    p.name = "New name";
    std::string err;
    {
        // The folder refuses new files only while this object lives, so the checks after the block
        // read it normally.
        test::NoNewFiles blocked(lib.projects() / "book");
        if (!blocked.ok())
            GTEST_SKIP() << "this file system cannot refuse new files here";
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(store::save_book(lib.projects(), p, std::nullopt));
        err = testing::internal::GetCapturedStderr();
    }
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(err.rfind("Book saved; portable JSON mirror pending: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(store::load_book(lib.projects(), "book").name, "New name");
    // The row has the new name while the mirror still has its old text, whole and unchanged.
    EXPECT_EQ(read_file_text(lib.projects() / "book" / "project.json"), old_mirror);
}

// Saves replace the whole document, so a caller must hold one lock from load to save. Otherwise
// two threads could load the same version and the later save would drop the other's page.
TEST(Books, ConcurrentEditsUnderTheEditLockLoseNothing)
{
    Library lib;
    model::Project p;
    p.id = "shared";
    store::save_book(lib.projects(), p, std::nullopt);
    std::mutex edit_lock;
    constexpr int threads = 6;
    constexpr int edits = 8;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < edits; ++i) {
                // Taken before the load and held until the save has returned.
                std::lock_guard lock(edit_lock);
                model::Project book = store::load_book(lib.projects(), "shared");
                // Thread and round make the id, from t0-0 to t5-7, so no two pages clash.
                book.pages.push_back(page("t" + std::to_string(t) + "-" + std::to_string(i)));
                store::persist_project(lib.projects(), book);
            }
        });
    }
    // Readers without the lock run alongside and always see a whole document.
    std::thread reader([&] {
        for (int i = 0; i < 20; ++i)
            EXPECT_NO_THROW(store::load_book(lib.projects(), "shared"));
    });
    for (auto& w : workers)
        w.join();
    reader.join();
    // 6 threads with 8 edits each must leave 48 pages; a smaller number means a lost edit.
    EXPECT_EQ(store::load_book(lib.projects(), "shared").pages.size(), std::size_t(threads * edits));
}

TEST(JsonValues, NestingIsLimitedLikeEveryOtherReader)
{
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW(store::parse_json_value(nested(127)));
    // The error points at the bracket that opens level 128, which is column 128 when nothing comes
    // before it.
    EXPECT_EQ(error_of([&] { store::parse_json_value(nested(128)); }), "recursion limit exceeded at line 1 column 128");
    // Brackets inside strings do not count; the point is on its own line.
    EXPECT_EQ(error_of([&] { store::parse_json_value("{\"a\":\"[[[\",\n\"b\":" + nested(128) + "}"); }),
        "recursion limit exceeded at line 2 column 131");
    // A syntax error before the deep point is the one reported.
    EXPECT_EQ(
        error_of([&] { store::parse_json_value("[x," + nested(200) + "]"); }).find("recursion"), std::string::npos);
}

TEST(Catalog, DeeplyNestedProjectJsonFailsTheImportInsteadOfCrashing)
{
    Library lib;
    // Deep enough to exhaust the stack of a reader that recursed without a limit. The five
    // characters before the brackets include the brace, which is level 1, so the limit falls on
    // bracket 127 at column 132.
    lib.add_folder("deep", "{\"x\":" + std::string(200000, '[') + std::string(200000, ']') + "}");
    EXPECT_EQ(error_of([&] { store::open_catalog(lib.projects()); }),
        "Cannot migrate book deep: invalid project.json: recursion limit exceeded at line 1 column 132");
    // The folder has to go, or the catalog could not be made and the route by load could not be
    // tried.
    std::filesystem::remove_all(lib.projects() / "deep");
    {
        sqlite::Database db = store::open_catalog(lib.projects());
    }
    lib.add_folder("later", "{\"x\":" + std::string(200000, '[') + std::string(200000, ']') + "}");
    // Loaded by id, the folder gives the parser's message alone, without the text that the import
    // puts before it.
    EXPECT_EQ(
        error_of([&] { store::load_book(lib.projects(), "later"); }), "recursion limit exceeded at line 1 column 132");
}

TEST(Books, ProjectJsonThatIsNotUtf8IsAReadError)
{
    // The byte E9 is é in Latin-1. In UTF-8 it would begin a sequence of three bytes, and the
    // quote after it cannot continue one.
    const std::string latin1 = "{\"name\":\"Caf\xe9\"}";
    Library lib;
    lib.add_folder("latin", latin1);
    std::string opening = error_of([&] { store::open_catalog(lib.projects()); });
    // The path stands in the middle of the message and changes with each run, so only the start
    // and the end are checked.
    EXPECT_EQ(opening.rfind("cannot read ", 0), 0u) << opening;
    EXPECT_TRUE(opening.ends_with(": stream did not contain valid UTF-8")) << opening;

    std::filesystem::remove_all(lib.projects() / "latin");
    {
        sqlite::Database db = store::open_catalog(lib.projects());
    }
    lib.add_folder("latin", latin1);
    std::string load = error_of([&] { store::load_book(lib.projects(), "latin"); });
    // A load reports the same bad bytes as a book not found, with the reading error after it.
    EXPECT_EQ(load.rfind("project latin not found: ", 0), 0u) << load;
    EXPECT_TRUE(load.ends_with(": stream did not contain valid UTF-8")) << load;
}

// The six loads may each find the folder missing from the catalog at the same moment. One import
// has to win and the others must use its row, without an error and without a second author.
TEST(Books, ThreadsLoadingAnUnknownFolderImportItOnce)
{
    Library lib;
    {
        sqlite::Database db = store::open_catalog(lib.projects());
    }
    lib.add_folder("fresh", R"({"name":"Fresh","author":"New Author"})");
    std::vector<std::thread> loaders;
    for (int i = 0; i < 6; ++i)
        loaders.emplace_back([&] { EXPECT_EQ(store::load_book(lib.projects(), "fresh").author, "New Author"); });
    // The counts are read only after the last loader has finished.
    for (auto& loader : loaders)
        loader.join();
    EXPECT_EQ(lib.column("SELECT COUNT(*) FROM books"), std::vector<std::string>{"1"});
    EXPECT_EQ(lib.column("SELECT COUNT(*) FROM authors"), std::vector<std::string>{"1"});
}
