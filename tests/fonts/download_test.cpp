#include "fonts/fonts.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "font_service_standin.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::fonts;
using test::FontServiceStandIn;

namespace {

// Returns the error chain as text. Some tests ignore the result and use the call only to swallow
// an expected failure while they count requests.
std::string download_failure_text(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return error_chain_text(e);
    }
    return "(no failure)";
}

struct Books {
    // Declared first because the paths below are built from it during initialisation.
    test::TempDir dir;
    fs::path projects = dir.path() / "projects";
    fs::path book = projects / "book-1";
};

std::span<const std::uint8_t> bytes_of(const std::string& text)
{
    // Only a view: the string must outlive the span. A temporary passed inside the same call lasts
    // long enough. The explicit size keeps zero bytes in the view.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

TEST(FetchFontFile, DownloadsOnceIntoTheBookCache)
{
    FontServiceStandIn service;
    service.serve_font(test::sample_font_bytes());
    Books books;
    fs::path path = fetch_font_file(books.book, "  Cherry Bomb Two ", 400);
    // The family is trimmed, its spaces become hyphens, and the weight is appended, so each weight
    // has a file of its own.
    EXPECT_EQ(path, books.book / "fonts" / "Cherry-Bomb-Two-400.ttf");
    EXPECT_EQ(read_file_text(path), test::sample_font_bytes());
    auto seen = service.seen();
    // First the style sheet, then the font file whose address it gave.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "/css2");
    EXPECT_EQ(seen[0].query, "family=Cherry+Bomb+Two:wght@400");
    EXPECT_EQ(seen[0].user_agent, "Wget/1.12 (linux-gnu)");
    EXPECT_EQ(seen[1].path, "/s/font/v1/file.ttf");
    EXPECT_EQ(seen[1].user_agent, "Wget/1.12 (linux-gnu)");
    // Cached now: no further request.
    EXPECT_EQ(fetch_font_file(books.book, "Cherry Bomb Two", 400), path);
    EXPECT_EQ(service.seen().size(), 2u);
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        EXPECT_EQ(entry.path().extension(), ".ttf") << "a temporary file was left behind";
}

TEST(FetchFontFile, FamilyIsPercentEncodedInTheQuery)
{
    FontServiceStandIn service;
    service.serve_font(test::sample_font_bytes());
    Books books;
    fetch_font_file(books.book, "A&B/C#1 é", 700);
    // Left as it is, the & would start another query parameter and the # would end the query.
    // Spaces become +, and é is written as its two UTF-8 bytes, C3 and A9.
    EXPECT_EQ(service.seen().at(0).query, "family=A%26B%2FC%231+%C3%A9:wght@700");
}

TEST(FetchFontFile, BuiltInAndLibraryWithoutRequests)
{
    FontServiceStandIn service;
    Books books;
    fs::path sigmar = fetch_font_file(books.book, "Sigmar", 400);
    auto builtin = *builtin_font_data("Sigmar", 400);
    EXPECT_EQ(read_file_bytes(sigmar), std::vector<std::uint8_t>(builtin.begin(), builtin.end()));

    // A library font is copied, so the book keeps it when the library loses it.
    fs::path library = font_library_dir(books.book, "Kept Font", 500);
    write_font_cache(library, bytes_of(test::sample_font_bytes()));
    fs::path cached = fetch_font_file(books.book, "Kept Font", 500);
    // With the library file gone, the next call can only succeed from the book's own copy.
    fs::remove(library);
    EXPECT_EQ(fetch_font_file(books.book, "Kept Font", 500), cached);
    EXPECT_EQ(read_file_text(cached), test::sample_font_bytes());
    EXPECT_TRUE(service.seen().empty());
    // A blank name is refused before a path or a request is made from it.
    EXPECT_EQ(download_failure_text([&] { fetch_font_file(books.book, "  ", 400); }), "no font family given");
    EXPECT_FALSE(fs::exists(books.book / "fonts" / "untitled-400.ttf"));
}

TEST(FetchFontFile, BrokenCachedOrLibraryFileIsFetchedAgain)
{
    FontServiceStandIn service;
    service.serve_font(test::sample_font_bytes());
    Books books;
    // The cached file is too short to be a font. The library file is long enough, but its zeros
    // carry no font signature, so both sources are passed over.
    write_font_cache(font_cache_path(books.book, "Web One", 400), bytes_of("not a font"));
    write_font_cache(font_library_dir(books.book, "Web One", 400), bytes_of(std::string(5000, '\0')));
    fs::path path = fetch_font_file(books.book, "Web One", 400);
    EXPECT_EQ(read_file_text(path), test::sample_font_bytes());
    EXPECT_EQ(service.count("/css2"), 1u);
}

TEST(FetchFontFile, ServiceFailures)
{
    FontServiceStandIn service;
    Books books;
    const std::string font_url = service.url() + "/s/font/v1/file.ttf";
    // Makes a style sheet reply that names the given font address. The inner function keeps its
    // own copy of the address, since it outlives this call.
    auto css_naming = [&](std::string url) {
        return [url](const httplib::Request&, httplib::Response& r) {
            r.set_content("/* latin */ @font-face { src: url(" + url + "); }", "text/css");
        };
    };
    auto file_of = [](std::string bytes, int status = 200) {
        return [bytes, status](const httplib::Request&, httplib::Response& r) {
            r.status = status;
            r.set_content(bytes, "font/ttf");
        };
    };
    // The length 4 is required: the bytes start with a zero, at which a plain C string would end.
    // With 996 more the total is exactly 1000.
    std::string signature_1000 = std::string("\x00\x01\x00\x00", 4) + std::string(996, 'x');
    struct Case {
        const char* what;
        FontServiceStandIn::Reply css;
        // Null in the rows that fail at the style sheet, where no font file is asked for.
        FontServiceStandIn::Reply file;
        std::string message;
    };
    // The rows fail at successive stages: the style sheet's status, finding an address in it, the
    // file's status, and last the checks on length and signature.
    for (const Case& c : std::initializer_list<Case>{
             {"style sheet refused", [](const httplib::Request&, httplib::Response& r) { r.status = 400; }, nullptr,
                 "Google Fonts has no \"Web Two\" at weight 400: HTTP status client error (400) for url (" +
                     service.url() + "/css2?family=Web+Two:wght@400)"},
             {"only an http address", css_naming("http://127.0.0.1/x.ttf"), nullptr,
                 "no font file URL in the CSS for \"Web Two\" (400)"},
             {"font file refused", css_naming(font_url), file_of("", 503),
                 "HTTP status server error (503) for url (" + font_url + ")"},
             {"1000 bytes are too few", css_naming(font_url), file_of(signature_1000),
                 "the download for \"Web Two\" (400) is not a usable font file"},
             {"no font signature", css_naming(font_url), file_of(std::string(5000, 'x')),
                 "the download for \"Web Two\" (400) is not a usable font file"},
         }) {
        SCOPED_TRACE(c.what);
        service.on_css(c.css);
        service.on_file(c.file);
        // All rows can share one family and weight because a direct fetch does not consult the
        // memory of failures.
        EXPECT_EQ(download_failure_text([&] { fetch_font_file(books.book, "Web Two", 400); }), c.message);
        // A rejected download must leave nothing behind, or the next row would find a cached file.
        EXPECT_FALSE(fs::exists(font_cache_path(books.book, "Web Two", 400)));
    }
    // 1001 bytes with a signature pass the download check.
    service.on_file(file_of(signature_1000 + "x"));
    // The style sheet from the last row is still installed, so only the extra byte differs: the
    // length has to exceed 1000.
    EXPECT_NO_THROW(fetch_font_file(books.book, "Web Two", 400));

    // Points the calls at a local port where no server is expected, so the connection itself fails
    // instead of returning a status. The family is a new one because "Web Two" is cached by now.
    set_font_service({"https://127.0.0.1:1/css2", "https://127.0.0.1:1/metadata/fonts", std::nullopt});
    EXPECT_TRUE(download_failure_text([&] {
        fetch_font_file(books.book, "Web Three", 400);
    }).starts_with("cannot reach Google Fonts for \"Web Three\": "));
}

TEST(LoadFontData, RemembersFailuresFor120Seconds)
{
    FontServiceStandIn service;
    service.on_css([](const httplib::Request&, httplib::Response& r) { r.status = 404; });
    Books books;
    const std::string first = download_failure_text([&] { load_font_data(books.book, "Gone Font", 400); });
    EXPECT_TRUE(first.starts_with("Google Fonts has no \"Gone Font\" at weight 400: ")) << first;
    // The name is trimmed before it becomes a key, so this finds the remembered failure and
    // repeats its text without a request.
    EXPECT_EQ(download_failure_text([&] { load_font_data(books.book, " Gone Font ", 400); }), first);
    EXPECT_EQ(service.count("/css2"), 1u);
    // Another weight is another key; a direct fetch never asks the memory.
    download_failure_text([&] { load_font_data(books.book, "Gone Font", 700); });
    download_failure_text([&] { fetch_font_file(books.book, "Gone Font", 400); });
    // One for the first load, one for weight 700 and one for the direct fetch.
    EXPECT_EQ(service.count("/css2"), 3u);

    // Makes the entries older without waiting. At 119 seconds the failure still holds.
    age_font_failure_memory(std::chrono::seconds(119));
    download_failure_text([&] { load_font_data(books.book, "Gone Font", 400); });
    EXPECT_EQ(service.count("/css2"), 3u);
    // 119 + 1 makes exactly 120 seconds, at which the entry has expired and the service is asked
    // again.
    age_font_failure_memory(std::chrono::seconds(1));
    download_failure_text([&] { load_font_data(books.book, "Gone Font", 400); });
    EXPECT_EQ(service.count("/css2"), 4u);

    // A file placed in the library meanwhile is used at once and clears the entry.
    write_font_cache(font_library_dir(books.book, "Gone Font", 400), bytes_of(test::sample_font_bytes()));
    // The failure at weight 400 was remembered again just above, so this shows that local files
    // are tried before the memory is obeyed.
    EXPECT_NO_THROW(load_font_data(books.book, "Gone Font", 400));
    fs::remove(font_library_dir(books.book, "Gone Font", 400));
    EXPECT_EQ(service.count("/css2"), 4u);

    clear_font_failure_memory();
    download_failure_text([&] { load_font_data(books.book, "Gone Font", 700); });
    EXPECT_EQ(service.count("/css2"), 5u);
}

TEST(LoadFont, ParsedFaceOrTheFetchError)
{
    FontServiceStandIn service;
    Books books;
    LoadedFont font = load_font(books.book, "Gloock", 400, RememberFailures::yes);
    ASSERT_TRUE(font.face);
    EXPECT_EQ(font.path, font_cache_path(books.book, "Gloock", 400));
    EXPECT_GT(font.bytes->size(), 1000u);
    EXPECT_EQ(
        download_failure_text([&] { load_font(books.book, "", 400, RememberFailures::no); }), "no font family given");
}

TEST(TextStyleFontFiles, OneRecordPerNamedStyle)
{
    FontServiceStandIn service;
    service.on_css([](const httplib::Request&, httplib::Response& r) { r.status = 404; });
    Books books;
    // Covers four cases: weight 0 comes back as 700, a blank family gives no record, 1000 is
    // brought down to 900, and the untouched default gives 700.
    std::vector<model::TextStyle> styles(4);
    styles[0].family = "Lexend";
    styles[0].weight = 0;
    styles[1].family = "  ";
    styles[2].family = "Lexend";
    styles[2].weight = 1000;
    styles[3].family = "Lexend";
    std::vector<FontFile> records = text_style_font_files(styles, books.book);
    // Four styles less the blank one. The first and last yield equal records and are not merged.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (FontFile{"Lexend", 700, font_cache_path(books.book, "Lexend", 700).string(), std::nullopt}));
    EXPECT_EQ(records[1].weight, 900u);
    // Lexend is not built in at 900 and the service answers 404, so the record carries an empty
    // path and the error text; the failure does not stop the styles after it.
    EXPECT_EQ(records[1].file, "");
    EXPECT_TRUE(records[1].error->starts_with("Google Fonts has no \"Lexend\" at weight 900")) << *records[1].error;
    EXPECT_EQ(records[2], records[0]);
}
