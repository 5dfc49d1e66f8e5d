#include "authors/authors.hpp"
#include "authors/new_book.hpp"
#include "base/sqlite.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace folvyn;
namespace fs = std::filesystem;

// A row whose folder is gone (a delete cut short, or a folder removed by
// hand) is not a book: it is not counted, not written back, and does not
// keep its author from being deleted.
TEST(Authors, RowsWithoutAFolderAreNotCountedOrBroughtBack)
{
    test::TempDir dir;
    const fs::path projects = dir.path() / "projects";
    const std::string ada = authors::create_author(projects, "Ada").id;
    const std::string one = authors::create_new_book(projects, "One", ada).id;
    const std::string two = authors::create_new_book(projects, "Two", ada).id;
    fs::rename(projects / one, projects / (".deleting-" + one));

    auto count = [&] { return authors::list_authors_with_counts(projects).at(0).book_count; };
    EXPECT_EQ(count(), 1u);
    authors::rename_author(projects, ada, "Ada L");
    EXPECT_FALSE(fs::exists(projects / one));
    EXPECT_TRUE(fs::exists(projects / two / "project.json"));

    fs::remove_all(projects / two);
    EXPECT_EQ(count(), 0u);
    EXPECT_NO_THROW(authors::delete_author(projects, ada));
    sqlite::Database db(projects / ".library.sqlite3");
    auto rows = db.prepare("SELECT COUNT(*) FROM books WHERE author_id IS NULL");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.integer(0), 2); // the rows themselves are kept
}

TEST(NewBook, NameHasALimit)
{
    test::TempDir dir;
    const fs::path projects = dir.path() / "projects";
    EXPECT_EQ(authors::create_new_book(projects, "  " + std::string(500, 'n') + "  ", std::nullopt).name,
        std::string(500, 'n'));
    try {
        authors::create_new_book(projects, std::string(501, 'n'), std::nullopt);
        FAIL() << "a 501-character name was taken";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Book name must be 500 characters or fewer");
    }
}
