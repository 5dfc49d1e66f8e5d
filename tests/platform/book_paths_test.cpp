#include "base/error.hpp"
#include "base/files.hpp"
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
    EXPECT_EQ(project_json_modified_ms(dir.path(), "a b"), 0u);
    std::filesystem::create_directories(dir / "book");
    write_file_atomic(dir / "book" / "project.json", std::string("{}"));
    struct timespec times[2] = {{1'700'000'000, 123'456'789}, {1'700'000'000, 987'654'321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "book" / "project.json").c_str(), times, 0), 0);
    EXPECT_EQ(project_json_modified_ms(dir.path(), "book"), 1'700'000'000'987u);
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

TEST(Slugs, Table)
{
    struct Case {
        std::string in;
        std::string out;
    };
    std::string digits;
    for (int i = 0; i < 70; ++i)
        digits += char('0' + i % 10);
    std::string hyphen_at_60 = std::string(59, 'a') + " b"; // 60th kept character is the hyphen
    for (const Case& c : std::initializer_list<Case>{
             {"My Book: Vol. 2", "my-book-vol-2"},
             {"  Héllo  ", "h-llo"},
             {"!!!", "untitled"},
             {"", "untitled"},
             {"ÉCOLE", "cole"},
             {"Hello---World", "hello-world"},
             {"a" + digits, "a" + digits.substr(0, 59)},
             {"x" + std::string(58, ' ') + "y", "x-y"},
             {hyphen_at_60, std::string(59, 'a') + "-"},
             {"\u212a\u0645", "k"}, // Kelvin sign lower-cases to ASCII k; Arabic letters separate
             {"Sea Turtle!", "sea-turtle"},
         }) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(slugify(c.in), c.out);
    }
}
