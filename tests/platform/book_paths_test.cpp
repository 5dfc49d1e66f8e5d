/*
 * Checks the helpers that turn project ids, file times, clock values and titles into paths and
 * text. The modification-time test works in a temporary folder and sets the file's times by hand,
 * so its results do not depend on when it runs. Timestamps are compared with a table in the test,
 * slugs with a JSON table on disk.
 */
#include "base/error.hpp"
#include "base/files.hpp"
#include "json/json_text.hpp"
#include "platform/book_paths.hpp"
#include "platform/slug.hpp"
#include "platform/timestamps.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace folvyn;
using namespace folvyn::platform;

TEST(BookIds, AcceptedAndRefused)
{
    const std::filesystem::path projects = "/p";
    for (std::string id : {std::string("a"), std::string("A-b_9"), std::string(64, 'x')}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(project_dir(projects, id), projects / id);
    }
    // An id is 1 to 64 ASCII letters, digits, hyphens or underscores. The last entry needs its
    // explicit length of 3: built from the bare literal, the string would stop at the NUL and be
    // "a", a valid id.
    for (std::string id : {std::string(), std::string(65, 'x'), std::string("a b"), std::string("a.b"),
             std::string("a/b"), std::string(".."), std::string("é"), std::string("a\n"), std::string("a\0b", 3)}) {
        SCOPED_TRACE(id);
        try {
            project_dir(projects, id);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "invalid project id");
        }
    }
}

TEST(BookIds, MirrorModificationTime)
{
    test::TempDir dir;
    EXPECT_EQ(project_json_modified_ms(dir.path(), "book"), 0u);
    // An invalid id gives 0 just as a missing file does, where project_dir would throw.
    EXPECT_EQ(project_json_modified_ms(dir.path(), "a b"), 0u);
    std::filesystem::create_directories(dir / "book");
    write_file_atomic(dir / "book" / "project.json", std::string("{}"));
    // The first entry is the access time and the second the modification time. Their fractions
    // differ so that reading the wrong one shows, and 987,654,321 ns is cut to 987 ms, not rounded
    // up.
    struct timespec times[2] = {{1'700'000'000, 123'456'789}, {1'700'000'000, 987'654'321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "book" / "project.json").c_str(), times, 0), 0);
    EXPECT_EQ(project_json_modified_ms(dir.path(), "book"), 1'700'000'000'987u);
    // The second entry is 4.5 seconds before 1970. The result is unsigned, so a negative time has
    // to come out as 0 and not wrap round.
    struct timespec before_1970[2] = {{-5, 0}, {-5, 500'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "book" / "project.json").c_str(), before_1970, 0), 0);
    EXPECT_EQ(project_json_modified_ms(dir.path(), "book"), 0u);

    EXPECT_EQ(path_metadata(dir / "book").kind, PathKind::directory);
    EXPECT_EQ(path_metadata(dir / "book" / "project.json").size, 2u);
    EXPECT_THROW(path_metadata(dir / "missing"), Error);
}

TEST(Timestamps, Formatting)
{
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // The rows cover a leap day in a century year, the step to a five-digit year, a second before
    // 1970, which must round down into the previous day, and zero-padded fields.
    for (const Case& c : std::initializer_list<Case>{
             {0, "1970-01-01T00:00:00Z"},
             {951782400, "2000-02-29T00:00:00Z"},
             {253402300799, "9999-12-31T23:59:59Z"},
             {253402300800, "10000-01-01T00:00:00Z"},
             {-1, "1969-12-31T23:59:59Z"},
             {1709802300, "2024-03-07T09:05:00Z"},
         }) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(format_utc_timestamp(c.seconds), c.text);
    }
    EXPECT_EQ(now_timestamp().size(), 20u);
}

// The interface names files by the same rule; its tests read the same table.
TEST(Slugs, SharedTable)
{
    const Json cases =
        Json::parse(read_file_text(std::filesystem::path(FOLVYN_SOURCE_DIR) / "tests/support/data/slug_cases.json"));
    // Without this check an empty table would let the loop below pass with nothing compared.
    ASSERT_GE(cases.size(), 10u);
    for (const Json& c : cases) {
        SCOPED_TRACE(c.at("why").get<std::string>());
        EXPECT_EQ(slugify(c.at("title").get<std::string>()), c.at("slug").get<std::string>());
    }
}
