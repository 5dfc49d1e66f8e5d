#include "fonts/fonts.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "font_service_standin.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace folvyn;
using namespace folvyn::fonts;
using test::FontServiceStandIn;

namespace {

std::vector<std::string> families_of(const std::vector<WebFontEntry>& entries)
{
    std::vector<std::string> out;
    for (const WebFontEntry& entry : entries)
        out.push_back(entry.family);
    return out;
}

// 30 families "F" + n letters long, longest first, plus a few special rows.
std::string catalogue_text()
{
    Json list = Json::array();
    // Longest first is the reverse of the order a search returns, so the expected order cannot
    // come about by merely keeping the catalogue's.
    for (int length = 30; length >= 1; --length)
        list.push_back({{"family", "F" + std::string(std::size_t(length), 'x')}, {"category", "Display"},
            {"fonts", {{"400", Json::object()}}}});
    // The weights are out of order and include an italic, "400i"; the search must return 100, 400,
    // 700.
    list.push_back({{"family", "Open Sans"}, {"category", "Sans Serif"},
        {"fonts", {{"700", 1}, {"400", 1}, {"400i", 1}, {"100", 1}}}});
    list.push_back({{"family", "Noto Sans"}});
    // This row and the next have no usable family name and must be skipped. Were either kept under
    // a shorter name, "Fx" would not be the first result of the empty search.
    list.push_back({{"family", 5}, {"category", "Serif"}});
    list.push_back({{"category", "Serif"}});
    // A "fonts" value of the wrong type costs the row its weights, not its place in the results.
    list.push_back({{"family", "PT Sans Narrow"}, {"category", "Sans Serif"}, {"fonts", "not an object"}});
    // The first line is not JSON and has to be removed before parsing. The cached file still holds
    // it, as the cache stores the reply unchanged.
    return ")]}'\n" + Json{{"familyMetadataList", list}, {"promotedScript", nullptr}}.dump();
}

struct Book {
    // Has to stay the first member: the two paths below are built from it, and members are
    // initialised in the order of declaration.
    test::TempDir dir;
    fs::path book = dir.path() / "projects" / "book-1";
    fs::path cached = book / "fonts" / "catalog.json";
};

void serve(FontServiceStandIn& service, std::string text, int status = 200)
{
    // Text and status are captured by value because the handler runs on later requests, after
    // serve has returned.
    service.on_catalogue([text, status](const httplib::Request&, httplib::Response& r) {
        r.status = status;
        r.set_content(text, "application/json");
    });
}

// Turns the whole error chain into one string. The fixed text for a call that did not throw makes
// the comparison fail with a readable message.
std::string failure_text(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return error_chain_text(e);
    }
    return "(no failure)";
}

} // namespace

TEST(WebFontCatalogue, SearchRowsAndOrder)
{
    FontServiceStandIn service;
    serve(service, catalogue_text());
    Book book;
    std::vector<WebFontEntry> sans = load_web_font_catalogue(book.book, "  SANS ");
    // The query is trimmed and matched without regard to case. Shorter names come first: the first
    // two have 9 characters, the last has 14.
    ASSERT_EQ(families_of(sans), (std::vector<std::string>{"Open Sans", "Noto Sans", "PT Sans Narrow"}));
    EXPECT_EQ(sans[0], (WebFontEntry{"Open Sans", "Sans Serif", {"100", "400", "700"}}));
    EXPECT_EQ(sans[1], (WebFontEntry{"Noto Sans", "", {}}));
    EXPECT_TRUE(sans[2].weights.empty());
    EXPECT_EQ(web_font_entries_json(std::vector<WebFontEntry>{sans[0]}),
        R"([{"family":"Open Sans","category":"Sans Serif","weights":["100","400","700"]}])");

    std::vector<WebFontEntry> all = load_web_font_catalogue(book.book, "");
    // An empty query matches everything, and the result stops at 20 of the 33 usable rows.
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all[0].family, "Fx");
    // Without the special rows, F with n letters would sit at index n - 1. Open Sans, Noto Sans
    // and PT Sans Narrow all sort before this one and shift it by three, so index 19 holds n = 17.
    EXPECT_EQ(all[19].family, "F" + std::string(17, 'x'));
    // Names of equal length keep catalogue order.
    EXPECT_EQ(all[7].family, "Fxxxxxxxx");
    EXPECT_EQ(all[8].family, "Open Sans");
    EXPECT_EQ(all[9].family, "Noto Sans");
    EXPECT_EQ(all[15].family, "PT Sans Narrow");
    // Two searches, one request: the second was answered from what the first had stored.
    EXPECT_EQ(service.count("/metadata/fonts"), 1u);
    EXPECT_EQ(service.seen()[0].user_agent, "Wget/1.12 (linux-gnu)");
}

TEST(WebFontCatalogue, CachedCopyAgesAfterOneDay)
{
    FontServiceStandIn service;
    serve(service, catalogue_text());
    Book book;
    load_web_font_catalogue(book.book, "sans");
    EXPECT_EQ(read_file_text(book.cached), catalogue_text());
    const auto now = fs::file_time_type::clock::now();
    struct Case {
        const char* what;
        fs::file_time_type modified;
        // A running total, so the order of the rows matters. The load before the loop makes 1, the
        // two younger copies add nothing, and the last two rows add one each. A date in the future
        // counts as stale rather than fresh.
        std::size_t requests_after;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"fresh", now, 1},
             {"86,399 s old", now - std::chrono::seconds(86'399), 1},
             {"86,400 s old", now - std::chrono::seconds(86'400), 2},
             {"dated in the future", now + std::chrono::hours(1), 3},
         }) {
        SCOPED_TRACE(c.what);
        // The age is taken from the file's modification time, so setting it stands in for waiting.
        // It must be set again for each row, since a fetch rewrites the file.
        fs::last_write_time(book.cached, c.modified);
        EXPECT_EQ(load_web_font_catalogue(book.book, "sans").size(), 3u);
        EXPECT_EQ(service.count("/metadata/fonts"), c.requests_after);
    }
}

TEST(WebFontCatalogue, Failures)
{
    FontServiceStandIn service;
    Book book;
    serve(service, "<html>busy</html>");
    EXPECT_TRUE(
        failure_text([&] { load_web_font_catalogue(book.book, ""); }).starts_with("the font catalogue is not JSON: "));
    // Not kept: the next search asks again.
    EXPECT_FALSE(fs::exists(book.cached));
    serve(service, R"([1, 2])");
    EXPECT_EQ(failure_text([&] { load_web_font_catalogue(book.book, ""); }), "the font catalogue has no family list");
    // A reply that is JSON is kept, and read from the book the next time.
    EXPECT_EQ(failure_text([&] { load_web_font_catalogue(book.book, ""); }), "the font catalogue has no family list");
    // Without this the next search would be answered from the stored reply and never see the new
    // one.
    fs::remove(book.cached);
    serve(service, R"({"familyMetadataList":{}})");
    EXPECT_EQ(failure_text([&] { load_web_font_catalogue(book.book, ""); }), "the font catalogue has no family list");
    fs::remove(book.cached);
    serve(service, "", 503);
    EXPECT_TRUE(failure_text([&] {
        load_web_font_catalogue(book.book, "");
    }).starts_with("the Google Fonts catalogue refused the request: "));
    // One request each for the HTML, the array, the object and the 503; the repeated search of the
    // array came from the cache.
    EXPECT_EQ(service.count("/metadata/fonts"), 4u);

    // A damaged cached copy is reported in the program's own words, without
    // the JSON library's tag.
    write_file_atomic(book.cached, std::string_view(R"({"familyMetadataList": [)"));
    // Column 24 is the opening bracket, the last character of the text. The unchanged count below
    // shows that a damaged copy is reported, not replaced by a new fetch.
    EXPECT_EQ(failure_text([&] { load_web_font_catalogue(book.book, ""); }),
        "the font catalogue is not JSON: EOF while parsing a list at line 1 column 24");
    EXPECT_EQ(service.count("/metadata/fonts"), 4u);
}

// A catalogue is parsed once per change of its file and shared: a search
// that finds the file as it was parsed answers from the parse, searches at
// the same time share one, and a changed file is read again.
TEST(WebFontCatalogue, ParsedOncePerChangeAndShared)
{
    FontServiceStandIn service;
    serve(service, catalogue_text());
    Book book;
    EXPECT_EQ(load_web_font_catalogue(book.book, "sans").size(), 3u);
    const auto modified = fs::last_write_time(book.cached);
    std::string same_size = catalogue_text();
    // Both names have 9 characters, so the size of the file stays the same.
    same_size.replace(same_size.find("Open Sans"), 9, "Open Mono");
    write_file_atomic(book.cached, same_size);
    // With size and time both restored, the change cannot be seen from outside. A second parse
    // would find only two "sans" families, so the 3 expected below proves that the earlier parse
    // was used.
    fs::last_write_time(book.cached, modified);
    std::vector<std::thread> searches;
    // Sized before the threads start and never resized while they run; each thread writes only its
    // own element, so no lock is needed.
    std::vector<std::size_t> found(8);
    for (std::size_t i = 0; i < found.size(); ++i)
        searches.emplace_back([&, i] { found[i] = load_web_font_catalogue(book.book, "sans").size(); });
    for (std::thread& search : searches)
        search.join();
    EXPECT_EQ(found, std::vector<std::size_t>(8, 3u));

    // One second is enough to count as a change, yet leaves the copy well under a day old, so it
    // is parsed again without a request.
    fs::last_write_time(book.cached, modified - std::chrono::seconds(1));
    EXPECT_EQ(families_of(load_web_font_catalogue(book.book, "mono")), std::vector<std::string>{"Open Mono"});
    EXPECT_EQ(service.count("/metadata/fonts"), 1u);
}

// A catalogue over the size cap is refused, cached or fetched, before it is
// read whole.
TEST(WebFontCatalogue, TooLargeIsRefused)
{
    FontServiceStandIn service;
    Book book;
    fs::create_directories(book.cached.parent_path());
    write_file_atomic(book.cached, catalogue_text());
    // One byte over the limit is already refused.
    fs::resize_file(book.cached, max_catalogue_bytes + 1); // sparse
    EXPECT_EQ(failure_text([&] { load_web_font_catalogue(book.book, ""); }),
        "cannot read the cached font catalogue: larger than 32 MiB");
    fs::remove(book.cached);
    std::string large = catalogue_text();
    // Trailing spaces are valid JSON, so the size is the only reason left to refuse this reply.
    large.append(max_catalogue_bytes + 1 - large.size(), ' ');
    serve(service, large);
    const std::string fetched = failure_text([&] { load_web_font_catalogue(book.book, ""); });
    EXPECT_TRUE(fetched.starts_with("cannot reach the Google Fonts catalogue: ")) << fetched;
    EXPECT_FALSE(fs::exists(book.cached));
}
