/*
 * Tests how paths are classified, how URLs are split and how SQLite failures are reported. The
 * path and database tests build real entries in a temporary directory, while the URL test works on
 * strings alone. The database test goes from a damaged file to a good one, then uses the good one
 * to check that an unfinished transaction leaves nothing behind.
 */
#include "base/path_type.hpp"
#include "base/sqlite.hpp"
#include "base/url.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace folvyn;

TEST(PathType, OneCheckForEveryKindOfEntry)
{
    folvyn::test::TempDir dir;
    namespace fs = std::filesystem;
    std::ofstream(dir.path() / "file") << "x";
    fs::create_directory(dir.path() / "folder");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir.path() / "file", dir.path() / "link");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    // The first answer is for the entry a link leads to, which is the default. The second is for
    // the name itself, asked for with Links::own.
    struct Case {
        const char* name;
        PathType followed;
        PathType own;
    };
    // A link seen as itself is neither file nor folder, so it counts as other. The dangling one is
    // missing when followed but still present as an entry.
    for (const Case& c : std::initializer_list<Case>{
             {"file", PathType::file, PathType::file}, {"folder", PathType::folder, PathType::folder},
             {"fifo", PathType::other, PathType::other}, {"link", PathType::file, PathType::other},
             {"dangling", PathType::missing, PathType::other}, {"missing", PathType::missing, PathType::missing},
             {"file/below", PathType::missing, PathType::missing}, // not a folder: no error escapes
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(path_type(dir.path() / c.name), c.followed);
        EXPECT_EQ(path_type(dir.path() / c.name, Links::own), c.own);
    }
    EXPECT_TRUE(regular_file_exists(dir.path() / "link"));
    EXPECT_FALSE(regular_file_exists(dir.path() / "fifo"));
    // The name is taken by the link even though its target does not exist, so a new entry could
    // not be created there.
    EXPECT_FALSE(name_free(dir.path() / "dangling"));
    EXPECT_TRUE(path_exists(dir.path() / "folder"));
}

TEST(UrlParse, Parts)
{
    auto parts = parse_url("HTTPS://User@Example.COM:8080/a/b?x=1#frag");
    ASSERT_TRUE(parts);
    // Scheme and host come out in lower case, the query loses its question mark, and neither the
    // user name nor the fragment is kept as text.
    EXPECT_EQ(*parts, (UrlParts{"https", "example.com", 8080u, true, "/a/b", "x=1"}));
    auto ipv6 = parse_url("http://[::1]:7777/api");
    ASSERT_TRUE(ipv6);
    EXPECT_EQ(ipv6->host, "[::1]");
    EXPECT_EQ(ipv6->port, 7777u);
    auto mail = parse_url("mailto:someone@example.com");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->scheme, "mailto");
    // A port must fit in 16 bits, so 99999 is too large. It must also be all digits, and a scheme
    // cannot start with a digit.
    EXPECT_FALSE(parse_url("https://host:99999/"));
    EXPECT_FALSE(parse_url("https://host:12ab/"));
    EXPECT_FALSE(parse_url("1http://host/"));
}

TEST(Sqlite, DamageIsToldApartFromOtherFailures)
{
    folvyn::test::TempDir dir;
    std::ofstream(dir.path() / "junk.sqlite3") << std::string(4096, 'j');
    try {
        // SQLite may not read the file's header until the first statement, so opening and exec
        // share one try block and either may throw.
        sqlite::Database db(dir.path() / "junk.sqlite3");
        db.exec("CREATE TABLE t(x)");
        FAIL() << "a file of junk opened as a database";
    } catch (const sqlite::DatabaseError& error) {
        EXPECT_TRUE(error.damaged()) << error.what();
    }
    sqlite::Database db(dir.path() / "good.sqlite3");
    try {
        // A wrong statement on a sound file must not be reported as damage.
        db.exec("SELECT * FROM no_such_table");
        FAIL();
    } catch (const sqlite::DatabaseError& error) {
        EXPECT_FALSE(error.damaged()) << error.what();
    }
    // A deferred transaction rolls back like an immediate one.
    db.exec("CREATE TABLE t(x)");
    {
        // The scope ends without a commit, so the destructor has to undo the insert and the count
        // below is 0.
        sqlite::Transaction transaction(db, sqlite::Begin::deferred);
        db.exec("INSERT INTO t VALUES(1)");
    }
    auto count = db.prepare("SELECT COUNT(*) FROM t");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 0);
}
