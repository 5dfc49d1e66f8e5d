// The store research commands against Debian's real chromium, which reaches a
// loopback HTTPS stand-in of the store and of its completion service through
// its host-resolver map (every other host resolves to nothing). One browser
// for the whole file's browser test: each step below depends on the last.

#include "amazon/page_scripts.hpp"
#include "amazon/search.hpp"
#include "app/state.hpp"
#include "base/files.hpp"
#include "support/headless_chromium.hpp"
#include "chrome/tab.hpp"
#include "commands/harness.hpp"
#include "json/json_parse.hpp"
#include "support/temp_dir.hpp"
#include "support/amazon_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>

using namespace folvyn;
using folvyn::commands::Harness;

namespace {

// Runs the commands by name through the harness, with JSON in and out. The constructor sets up the
// state and the settings file before a test makes its first call, so both tests start from the
// same configuration and a fresh state.
class AmazonCommands : public testing::Test {
protected:
    AmazonCommands()
    {
        // The state's folder is the one the browser helper provides, so the settings, the projects
        // and whatever the commands write stay inside it.
        m_state->app_data = m_chromium.app_data();
        m_state->projects = m_state->app_data / "projects";
        m_harness.app().manage(m_state);
        // The configured browser is a wrapper, as a user's may be, that sends
        // the store's hosts to the stand-in and every other host nowhere.
        m_launch = test::store_browser(m_chromium, m_store.port());
        std::filesystem::create_directories(m_state->app_data);
        // The commands get the browser from these settings while the tests use m_launch directly;
        // both must name the same program and port to reach the same browser.
        write_file_atomic(m_state->app_data / "settings.json",
            json_compact(Json{{"browserPath", m_launch.browser_path}, {"browserPort", m_launch.port}}));
    }

    Json ok(const std::string& command, const Json& args)
    {
        // A failed call is recorded and gives a null Json, so the test goes on and the comparison
        // that follows fails too. ASSERT_ is not possible in a function that returns a value.
        const Harness::Answer answer = m_harness.call(command, json_compact(args));
        EXPECT_TRUE(answer.ok) << command << ": " << answer.json;
        return answer.ok ? parse_json_value(answer.json) : Json();
    }

    std::string error(const std::string& command, const Json& args)
    {
        // The reverse of ok(): an unexpected success is recorded and gives an empty message.
        const Harness::Answer answer = m_harness.call(command, json_compact(args));
        EXPECT_FALSE(answer.ok) << command << ": " << answer.json;
        return answer.ok ? "" : answer.error();
    }

    // Members are destroyed from the last to the first, so the store outlives the browser helper,
    // and the harness goes before everything it uses.
    test::StoreStandIn m_store;
    test::HeadlessChromium m_chromium;
    settings::BrowserLaunch m_launch;
    std::shared_ptr<app::Store> m_state = std::make_shared<app::Store>();
    Harness m_harness;
};

TEST_F(AmazonCommands, RefusalsNeedNoBrowser)
{
    // rfind with position 0 matches only at the start, so this checks the beginning of the message
    // and leaves the rest open. aps is refused as a scope although it is the alias that scope all
    // sends to the service.
    EXPECT_EQ(error("amazon_search", {{"query", "cats"}, {"scope", "aps"}}).rfind("invalid args `scope` for command `amazon_search`", 0), 0u);
    EXPECT_EQ(error("amazon_search", {{"query", "cats"}, {"scope", "books"}, {"pages", -1}}).rfind("invalid args `pages`", 0), 0u);
    EXPECT_EQ(error("amazon_search", {{"query", "  "}, {"scope", "books"}}), "nothing to search for");
    // The ASIN is trimmed and put in capitals before it is checked, so the message shows B0-AA and
    // not the text as typed.
    EXPECT_EQ(error("amazon_product", {{"asin", " b0-aa "}}), "B0-AA does not look like an ASIN");
    // A blank prefix is no error, unlike a blank search: there is simply nothing to suggest.
    EXPECT_EQ(ok("amazon_suggest", {{"prefix", "  "}, {"scope", "books"}}), Json::array());
    EXPECT_EQ(error("fetch_references", {{"asin", "B0AAA11111-2"}, {"urls", Json::array()}}), "invalid ASIN");
    // The ASIN is refused before any folder is made for it.
    EXPECT_FALSE(std::filesystem::exists(m_state->app_data / "inspiration"));
    // This ASIN is well formed, so the call gets past that check and fails on its images instead.
    EXPECT_EQ(error("fetch_references", {{"asin", "B0AAA11111"}, {"urls", {"https://example.com/images/I/a.jpg"}}}),
        "none of those images could be downloaded");
    EXPECT_EQ(ok("idea_references", {{"report", Json::object()}}), Json::array());
    // An empty report is fine, but one whose asin is a number and not text is refused as a whole.
    EXPECT_EQ(error("idea_references", {{"report", Json::parse(R"({"products":[{"asin":5}]})")}}).rfind("invalid args `report`", 0), 0u);
    EXPECT_FALSE(test::browser_process(m_launch.folder).has_value()) << "a refused call started the browser";
}

TEST_F(AmazonCommands, ReadsTheStoreInTheBrowser)
{
    if (!test::chromium_installed())
        GTEST_SKIP() << "Debian's chromium is not installed";

    // Completions from a blank tab: it is moved to the store's home page first,
    // whose marketplace id goes with the request.
    EXPECT_EQ(ok("amazon_suggest", {{"prefix", " cat mom "}, {"scope", "kindle"}}), Json({"cat mom gifts", "cat mom shirt"}));
    std::string asked;
    // There is no break, so the last request to a completion host is the one kept.
    for (const auto& seen : m_store.seen()) {
        if (seen.host.starts_with("completion."))
            asked = seen.target;
    }
    // The prefix arrives trimmed, with its inner space as %20, and scope kindle becomes the alias
    // digital-text.
    EXPECT_EQ(asked,
        "/api/2017/suggestions?limit=12&prefix=cat%20mom&alias=digital-text&site-variant=desktop"
        "&client-info=amazon-search-ui&mid=A1PA6795UKMFR9&fresh=0&suggestion-type=KEYWORD");

    // A prefix that looks like script reaches the service as text.
    EXPECT_EQ(ok("amazon_suggest", {{"prefix", R"(x"); throw 1; (")"}, {"scope", "all"}}),
        Json({"cat mom gifts", "Cat Mom", "cat mom shirt"}));
    // The quotes, semicolons and spaces are percent-encoded while the brackets stay, as
    // encodeURIComponent does. Had the prefix been pasted into the script unescaped, its quote
    // would have ended the string and the throw would have run.
    const auto seen = m_store.seen();
    EXPECT_TRUE(std::ranges::any_of(seen, [](const auto& s) {
        return s.target.find("prefix=x%22)%3B%20throw%201%3B%20(%22&alias=aps&") != std::string::npos;
    }));

    // The page functions of the prelude, in the store's page.
    {
        // A session of the test's own on the same browser; the block ends it before the commands
        // are used again.
        chrome::CdpSession tab = chrome::connect_browser_tab(m_launch, std::nullopt);
        // Among the cases: money reads a comma as the decimal sign in 12,99 and as a thousands
        // sign in $1,234.00, cuts 1234.567 to 1234.56 and gives 0 for no text. count expands 1.2k
        // to 1200. bindingIn wants whole words, so Kindles gives nothing, and it returns its own
        // spelling, Board book, whatever the case on the page.
        EXPECT_EQ(tab.evaluate_value(amazon::wrap_amazon_page_script(R"JS(return [
            money("$1,234.00"), money("Kindle Price: $4.99"), money(""), money("1234.567"), money("12,99 €"), money("1.234,56 €"),
            count("(1,234)"), count("12K ratings"), count("1.2k"), count("1.5M"), count("none"),
            bindingIn("Paperback – Large Print"), bindingIn("Kindle Edition"), bindingIn("Kindles"), bindingIn("board BOOK"),
            blockedNow()];)JS")),
            Json::parse(R"([1234, 4.99, 0, 1234.56, 12.99, 1234.56, 1234, 12000, 1200, 1500000, 0,
                "Paperback", "Kindle Edition", "", "Board book", false])"));
    }

    // Three pages asked: the third repeats the second's listings.
    const Json search = ok("amazon_search", {{"query", " cat mom "}, {"scope", "books"}, {"pages", 3}});
    // The address shows the query trimmed and scope books turned into stripbooks.
    EXPECT_EQ(search["url"], "https://www.amazon.com/s?k=cat%20mom&i=stripbooks");
    // The repeated page counts as read although it added no hits.
    EXPECT_EQ(search["pagesRead"], 3);
    EXPECT_EQ(search["note"], "page 3 repeated listings already seen, so the sweep stopped there");
    EXPECT_EQ(search["blocked"], false);
    // ASSERT, because the lines below index up to the fourth hit.
    ASSERT_EQ(search["hits"].size(), 4u);
    const Json& first = search["hits"][0];
    EXPECT_EQ(first, Json::parse(R"({"asin":"B0AAA11111","position":1,"title":"Cat Mom Journal: Lined Notebook",
        "author":"Jane Doe","binding":"Paperback","published":"Mar 5, 2024","priceText":"$6.99","price":6.99,
        "rating":4.6,"reviews":1234,"image":"https://m.media-amazon.com/images/I/81a._AC_UY218_.jpg","sponsored":false,
        "badge":"Best Seller","url":"https://www.amazon.com/Cat/dp/B0AAA11111"})"));
    const Json& sponsored = search["hits"][1];
    EXPECT_EQ(sponsored["sponsored"], true);
    EXPECT_EQ(sponsored["author"], "Sam Lee");
    EXPECT_EQ(sponsored["published"], "2023");
    EXPECT_EQ(sponsored["binding"], "Hardcover");
    EXPECT_EQ(sponsored["reviews"], 87);
    EXPECT_EQ(search["hits"][2]["binding"], "Kindle Edition");
    EXPECT_EQ(search["hits"][2]["reviews"], 12000);
    EXPECT_EQ(search["hits"][3]["asin"], "B0DDD44444");
    // Positions count sponsored hits too, so the third organic result is at 4.
    EXPECT_EQ(search["hits"][3]["position"], 4);
    // Organic: 6.99 / 1234 / 4.6, none / 12000 / 4.8, 9.99 / 5 / none.
    EXPECT_EQ(search["summary"], Json::parse(R"({"organic":3,"sponsored":1,"medianPrice":8.49,"medianReviews":1234,
        "fewestReviews":5,"weakRivals":1,"medianRating":4.7})"));
    // The searched words cat and mom are not reported as themes, though the first title contains
    // both.
    EXPECT_EQ(search["themes"], Json::parse(R"([{"phrase":"journal","count":3}])"));
    EXPECT_EQ(search["suggestions"], Json({"cat mom gifts", "cat mom shirt"}));

    // Lower case and spaces are accepted here as well, and the answer carries the cleaned ASIN.
    const Json product = ok("amazon_product", {{"asin", " b0aaa11111 "}});
    EXPECT_EQ(product["asin"], "B0AAA11111");
    EXPECT_EQ(product["url"], "https://www.amazon.com/dp/B0AAA11111");
    EXPECT_EQ(product["title"], "Cat Mom Journal: Lined Notebook");
    EXPECT_EQ(product["author"], "Jane Doe");
    EXPECT_EQ(product["binding"], "Paperback");
    EXPECT_EQ(product["priceText"], "$6.99");
    EXPECT_EQ(product["rating"], 4.6);
    EXPECT_EQ(product["reviews"], 1234);
    EXPECT_EQ(product["printLength"], 1110);
    // Dates stay as the page words them: the search gave Mar 5, 2024 for this same book.
    EXPECT_EQ(product["publicationDate"], "March 5, 2024");
    EXPECT_EQ(product["publisher"], "Quiet Press");
    // One product can have several ranks, each with its own category.
    EXPECT_EQ(product["ranks"], Json::parse(R"([{"rank":1234,"category":"Books"},{"rank":5,"category":"Cat Care"}])"));
    EXPECT_EQ(product["details"].size(), 6u);
    EXPECT_EQ(product["details"][0], Json::parse(R"({"label":"Publisher","value":"Quiet Press"})"));
    EXPECT_EQ(product["description"], "A journal for cat moms.");
    EXPECT_EQ(product["coverImage"], "https://m.media-amazon.com/images/I/81cover.jpg");
    EXPECT_EQ(product["images"], Json({"https://m.media-amazon.com/images/I/61page1.jpg",
                                     "https://m.media-amazon.com/images/I/61page2.jpg"}));
    // The cover is under coverImage here, while a search hit has it under image.
    EXPECT_FALSE(product.contains("image"));
    EXPECT_EQ(product["note"], "");

    // A store page that no longer matches the scripts gives a report with its note.
    m_store.set_mode(test::StoreMode::changed);
    // The command still succeeds; the note says what was wrong. A page without result cards does
    // not count as read, unlike the repeated page above.
    const Json changed = ok("amazon_search", {{"query", "cat mom"}, {"scope", "books"}});
    EXPECT_EQ(changed["note"], "no result cards on the page");
    EXPECT_EQ(changed["pagesRead"], 0);
    EXPECT_TRUE(changed["hits"].empty());
    // Also a success: the fields stay empty and the note explains why.
    const Json not_product = ok("amazon_product", {{"asin", "B0AAA11111"}});
    EXPECT_EQ(not_product["note"], "not a product page");
    EXPECT_EQ(not_product["title"], "");

    m_store.set_mode(test::StoreMode::blocked);
    const Json blocked = ok("amazon_search", {{"query", "cat mom"}, {"scope", "books"}, {"sort", "rating"}});
    EXPECT_EQ(blocked["blocked"], true);
    EXPECT_EQ(blocked["note"], amazon::blocked_search_note);
    // Present as an empty list, so a reader of the report need not handle a missing key.
    EXPECT_EQ(blocked["suggestions"], Json::array());
    EXPECT_EQ(ok("amazon_product", {{"asin", "B0AAA11111"}})["note"],
        "Amazon asked the browser to verify itself. Clear the check in the browser window, then try again.");
}

} // namespace
