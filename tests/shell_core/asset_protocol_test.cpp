/*
 * Checks how requests for files on disk are answered: which paths may be read, which status and
 * headers come back, and which bytes a range selects. The fixture builds a small data folder for
 * each test and derives the path rules from it. Its requests go through encode_path,
 * answer_asset_request and with_body, which reads the span an answer describes so that the
 * assertions can look at a body. The large-file test leaves out with_body and inspects the
 * descriptor and span directly.
 */
#include "shell_core/asset_protocol.hpp"

#include "base/files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace folvyn;
using namespace folvyn::shell_core;
namespace fs = std::filesystem;

namespace {

// The result is one plain "/" and then the whole path with its own separators encoded, so "/a b"
// becomes "/%2Fa%20b".
std::string encode_path(const fs::path& path)
{
    std::string out = "/";
    // The bytes must be unsigned: std::isalnum is undefined for negative values other than EOF,
    // and a negative number would print as more than two hex digits.
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_')
            out += char(c);
        else {
            // Room for "%", two hex digits and the closing zero.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

class AssetProtocol : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_data = dir.path() / "com.tarnel.quelb";
        fs::create_directories(app_data / "projects" / "book-1" / "art");
        fs::create_directories(app_data / "inspiration");
        // 8 signature bytes and 10 digits make 18, so digit n sits at offset 8 + n. The expected
        // bodies in ByteRanges depend on this layout.
        write_file_atomic(app_data / "projects" / "book-1" / "art" / "page one.png",
            std::string_view("\x89PNG\r\n\x1a\n0123456789", 18));
        write_file_atomic(app_data / "inspiration" / "ref.txt", std::string_view("reference"));
        write_file_atomic(app_data / "settings.json", std::string_view("{\"openaiKey\":\"secret\"}"));
        write_file_atomic(dir.path() / "outside.txt", std::string_view("outside"));
        // Both links lie below "projects", but only the second one's target does too. They show
        // that the target decides, not the text of the path.
        fs::create_symlink(dir.path() / "outside.txt", app_data / "projects" / "book-1" / "escape.txt");
        fs::create_symlink(app_data / "projects" / "book-1", app_data / "projects" / "alias");
        rules = asset_path_rules(app_data);
    }

    // The answer with its body: the refusal's text or the file's span, read
    // from the descriptor the answer holds.
    static HttpAnswer with_body(AssetAnswer answer)
    {
        // A refusal holds no descriptor and keeps its text in head.body. For a file, the body is
        // sized to count first, since pread fills existing storage, starting at offset first.
        if (answer.file) {
            answer.head.body.resize(answer.count);
            EXPECT_EQ(pread(answer.file.get(), answer.head.body.data(), answer.count, off_t(answer.first)),
                ssize_t(answer.count));
        }
        return std::move(answer.head);
    }

    // An empty range asks for the whole file.
    HttpAnswer get(const fs::path& path, std::string_view range = "")
    {
        return with_body(answer_asset_request(encode_path(path), range, rules, "app://localhost"));
    }

    test::TempDir dir;
    fs::path app_data;
    std::vector<PathRule> rules;
};

TEST_F(AssetProtocol, ScopeAndExistence)
{
    fs::path art = app_data / "projects" / "book-1" / "art" / "page one.png";
    struct Case {
        fs::path path;
        int status;
    };
    for (const Case& c : std::initializer_list<Case>{
             {art, 200}, {app_data / "inspiration" / "ref.txt", 200},
             {app_data / "projects" / "alias" / "art" / "page one.png", 200}, // a link that stays inside
             {app_data / "projects" / "book-1" / "missing.png", 404},
             {app_data / "projects" / "book-1", 404}, // a folder is not a file
             {app_data / "projects", 403}, // "/**" covers what lies below only
             {app_data / "settings.json", 403}, {app_data / "projects" / ".." / "settings.json", 403},
             {app_data / "projects" / "book-1" / ".." / ".." / "settings.json", 403},
             {app_data / "projects" / "book-1" / "escape.txt", 403}, // a link that leads outside
             {dir.path() / "outside.txt", 403}, {"/etc/passwd", 403},
             {"projects/book-1/art/page one.png", 403}, // relative
         }) {
        SCOPED_TRACE(c.path.string());
        HttpAnswer answer = get(c.path);
        EXPECT_EQ(answer.status, c.status);
        // The headers are checked for each row, so refusals and missing files must carry them just
        // as served files do. The allowed origin is the one passed in by get.
        EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), "app://localhost");
        EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(answer.header("Content-Security-Policy"), "default-src 'none'; style-src 'unsafe-inline'; sandbox");
    }
    HttpAnswer picture = get(art);
    EXPECT_EQ(picture.content_type, "image/png");
    EXPECT_EQ(picture.body.size(), 18u);

    // The interface's form: the whole path encoded after one "/"; also a path
    // whose separators were left unencoded.
    EXPECT_EQ(answer_asset_request("/" + art.string(), "", rules, "").head.status, 200);
    // "%00" decodes to a zero byte. A path cut off there would name the readable picture, so the
    // whole request has to be refused.
    std::string with_nul = encode_path(app_data / "projects" / "book-1" / "art" / "page one.png") + "%00.txt";
    EXPECT_EQ(answer_asset_request(with_nul, "", rules, "").head.status, 403);
}

TEST_F(AssetProtocol, ByteRanges)
{
    fs::path art = app_data / "projects" / "book-1" / "art" / "page one.png";
    struct Case {
        std::string_view range;
        int status;
        std::string_view content_range;
        std::string_view body;
    };
    // With 18 bytes the last index is 17. "bytes=-3" starts at 18 - 3 = 15, "bytes=10-999" is cut
    // to 17, and "bytes=-100" begins at 0. "bytes=18-" starts past the end and gives 416, while
    // forms that are not a usable single range are ignored.
    for (const Case& c : std::initializer_list<Case>{
             {"bytes=8-11", 206, "bytes 8-11/18", "0123"},
             {"bytes=16-", 206, "bytes 16-17/18", "89"},
             {"bytes=-3", 206, "bytes 15-17/18", "789"},
             {"bytes=10-999", 206, "bytes 10-17/18", "23456789"},
             {"bytes=-100", 206, "bytes 0-17/18", ""},
             {"bytes=18-", 416, "bytes */18", ""},
             {"bytes=0-1,4-5", 200, "", ""}, // several ranges: the whole file
             {"items=0-1", 200, "", ""},
             {"bytes=5-2", 200, "", ""},
         }) {
        SCOPED_TRACE(c.range);
        HttpAnswer answer = get(art, c.range);
        EXPECT_EQ(answer.status, c.status);
        if (!c.content_range.empty()) {
            EXPECT_EQ(answer.header("Content-Range"), c.content_range);
        } else {
            EXPECT_FALSE(answer.header("Content-Range"));
        }
        // An empty body in a row means that it is not compared, not that the answer should be
        // empty.
        if (!c.body.empty()) {
            EXPECT_EQ(std::string(answer.body.begin(), answer.body.end()), c.body);
        }
        if (c.status == 200) {
            EXPECT_EQ(answer.body.size(), 18u);
        }
    }
}

// A file larger than memory allows is answered with its descriptor and span,
// not its bytes (a sparse file: nothing is written to disk).
TEST_F(AssetProtocol, LargeFileIsNotReadIntoTheAnswer)
{
    fs::path big = app_data / "projects" / "book-1" / "big.bin";
    write_file_atomic(big, std::string_view("x"));
    // 3 GiB is 3221225472 bytes, more than a signed 32-bit number holds. The range below starts at
    // 3221225470 and so leaves exactly 2 bytes.
    constexpr std::uint64_t size = 3ull << 30;
    fs::resize_file(big, size);
    for (std::string_view range : {"", "bytes=3221225470-"}) {
        SCOPED_TRACE(range);
        AssetAnswer answer = answer_asset_request(encode_path(big), range, rules, "");
        ASSERT_TRUE(answer.file);
        EXPECT_TRUE(answer.head.body.empty());
        EXPECT_EQ(answer.first, range.empty() ? 0 : size - 2);
        EXPECT_EQ(answer.count, range.empty() ? size : 2);
    }
}

} // namespace
