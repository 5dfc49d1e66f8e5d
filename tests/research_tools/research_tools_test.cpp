// The research tools: the catalogue a model is offered, and the executor's
// argument reading (decided before any browser work) and results against a
// real chromium reaching the store stand-in.
#include "research_tools/catalogue.hpp"
#include "research_tools/executor.hpp"

#include "support/amazon_store.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

namespace folvyn::research_tools {
namespace {

// Checks the tool definitions a model is given and what run_research_tool does with a call by name
// and JSON arguments. The first test pins the schemas, the second shows that bad names and
// arguments are turned down with the browser unused, and the third runs the four tools through a
// real headless browser. The names and the order of the definitions tie them together: tests index
// the list by position, and the error for an unknown name lists the tools in a fixed order.
TEST(ResearchCatalogue, FourCostlyBrowserToolsWithTheirSchemas)
{
    const std::vector<ToolDescriptor> tools = research_tool_definitions();
    ASSERT_EQ(tools.size(), 4u);
    for (std::size_t i = 0; i < tools.size(); ++i) {
        EXPECT_EQ(tools[i].name, research_tool_names[i]);
        EXPECT_TRUE(tools[i].uses_browser);
        EXPECT_EQ(tools[i].effect, agentloop::ToolEffect::costly);
        EXPECT_EQ(tools[i].description.find('\n'), std::string::npos) << tools[i].name;
        EXPECT_EQ(tools[i].parameters["type"], "object");
        // The dumped schema is searched as text, so a default key is caught at any depth, also
        // inside a single property.
        EXPECT_EQ(tools[i].parameters.dump().find("\"default\":"), std::string::npos) << tools[i].name;
    }
    EXPECT_EQ(tools, research_tool_definitions());

    const Json& search = tools[0].parameters;
    EXPECT_EQ(search["required"], Json({"query"}));
    EXPECT_EQ(search["properties"]["scope"]["enum"], Json({"books", "kindle", "all"}));
    EXPECT_EQ(search["properties"]["sort"]["enum"],
        Json({"relevance", "best-selling", "newest-arrivals", "price-low", "price-high", "rating"}));
    // The minimum has to be stored as an integer, since a JSON number such as 1.0 would compare
    // equal to 1 and slip past a plain equality check.
    EXPECT_TRUE(search["properties"]["pages"]["minimum"].is_number_integer());
    EXPECT_EQ(search["properties"]["pages"]["maximum"], 10);
    // The product and listing tools take the same arguments, so a change to one schema has to be
    // made to the other as well.
    EXPECT_EQ(tools[1].parameters, tools[2].parameters);
    EXPECT_EQ(tools[3].parameters["required"], Json({"prefix"}));
    EXPECT_EQ(tools[3].parameters["properties"]["scope"], search["properties"]["scope"]);
    EXPECT_TRUE(tools[0].description.ends_with(
        "If `blocked` is true the numbers are meaningless: Amazon served a verification page and a human has to clear "
        "it in the browser window."));
    EXPECT_TRUE(tools[2].description.ends_with(
        "Returns everything amazon_product does as well, so there is no need to call both on the same ASIN."));
}

// None of these reaches the browser: the launch names a browser that does
// not exist, so any browser work would fail with another message.
TEST(ResearchExecutor, RefusesNamesAndArgumentsBeforeTheBrowser)
{
    test::TempDir dir;
    settings::BrowserLaunch launch;
    launch.browser_path = (dir / "no-browser").string();
    launch.folder = dir / "profile";
    launch.port = test::free_port();
    // This order must match the executor's own list, because the unknown-name cases compare the
    // whole message.
    const std::string available = ". Available: amazon_search, amazon_product, amazon_listing, amazon_suggest";
    struct Case {
        std::string name;
        Json args;
        std::string starts;
    };
    // Names are matched exactly, with regard to case and spaces; the double space in the second
    // message is the separator plus the space that belongs to the name. In the array form a fifth
    // element is refused, as the search takes four. A null query is refused too, although a null
    // scope or sort is accepted in the test below.
    for (const Case& c : std::initializer_list<Case>{
             {"Amazon_search", Json::object(), "no tool named Amazon_search" + available},
             {" amazon_search", Json::object(), "no tool named  amazon_search" + available},
             {"amazon_search", Json::object(), "amazon_search arguments: missing field `query`"},
             {"amazon_search", {{"query", nullptr}}, "amazon_search arguments: "},
             {"amazon_search", {{"query", "cats"}, {"pages", -1}}, "amazon_search arguments: "},
             {"amazon_search", {{"query", "cats"}, {"pages", 2.5}}, "amazon_search arguments: "},
             {"amazon_search", {{"query", "cats"}, {"pages", "3"}}, "amazon_search arguments: "},
             {"amazon_search", Json::array(), "amazon_search arguments: "},
             {"amazon_search", {"cats", nullptr, nullptr, 3, 4}, "amazon_search arguments: "},
             {"amazon_search", nullptr, "amazon_search arguments: "},
             {"amazon_search", "cats", "amazon_search arguments: "},
             {"amazon_product", {{"asin", 5}}, "amazon_product arguments: "},
             {"amazon_listing", {{"asin", 5}}, "amazon_listing arguments: "},
             {"amazon_suggest", {{"scope", "books"}}, "amazon_suggest arguments: missing field `prefix`"},
         }) {
        SCOPED_TRACE(c.name + " " + c.args.dump());
        const std::string text = test::error_of([&] { run_research_tool(launch, "", c.name, c.args); });
        EXPECT_TRUE(text.starts_with(c.starts)) << text;
        // Other refusals are compared by their beginning only, which leaves the wording of the
        // type errors free to change.
        if (c.starts.ends_with(available))
            EXPECT_EQ(text, c.starts);
    }
    // A blank prefix answers itself with no completions, without a browser.
    EXPECT_EQ(run_research_tool(launch, "", "amazon_suggest", {{"prefix", "   "}}),
        Json({{"prefix", "   "}, {"suggestions", Json::array()}}));
    // Not even the profile folder was made, so the refusals and the blank prefix left nothing on
    // disk.
    EXPECT_FALSE(std::filesystem::exists(launch.folder));
}

TEST(ResearchExecutor, ReadsTheStoreThroughEveryTool)
{
    if (!test::chromium_installed())
        GTEST_SKIP() << "Debian's chromium is not installed";
    test::StoreStandIn store;
    test::HeadlessChromium chromium;
    const settings::BrowserLaunch launch = test::store_browser(chromium, store.port());

    // The array form: query, scope, sort, pages.
    const Json swept = run_research_tool(launch, "", "amazon_search", {"cat mom", nullptr, nullptr, 3});
    // The nulls in second and third place stand for an omitted scope and sort, which come back as
    // books and relevance, while the 3 in fourth place sets the page count.
    EXPECT_EQ(swept["pagesRead"], 3);
    EXPECT_EQ(swept["scope"], "books");
    EXPECT_EQ(swept["sort"], "relevance");
    EXPECT_EQ(swept["hits"].size(), 4u);
    // Words outside the schema fall back; the short forms are read; extra keys are ignored.
    const Json lenient = run_research_tool(
        launch, "", "amazon_search", {{"query", "cat mom"}, {"scope", "Kindle"}, {"sort", "newest"}, {"limit", 5}});
    // Kindle with a capital is not the schema's kindle, so the scope becomes books instead of
    // raising an error. In contrast, newest is a known short form of newest-arrivals. With no
    // pages given, one page is read.
    EXPECT_EQ(lenient["scope"], "books");
    EXPECT_EQ(lenient["sort"], "newest-arrivals");
    EXPECT_EQ(lenient["pagesRead"], 1);
    EXPECT_EQ(lenient["url"], "https://www.amazon.com/s?k=cat%20mom&i=stripbooks&s=date-desc-rank");

    Json product = run_research_tool(launch, "", "amazon_product", {{"asin", "B0AAA11111"}});
    Json listing = run_research_tool(launch, "", "amazon_listing", {"B0AAA11111"});
    EXPECT_EQ(product["printLength"], 1110);
    EXPECT_EQ(product["images"].size(), 2u);
    // The two calls run one after the other and may carry different times, so the stamp is removed
    // before the results are compared as a whole.
    product.erase("fetchedAt");
    listing.erase("fetchedAt");
    EXPECT_EQ(product, listing);

    // The prefix is echoed with its trailing space, so a caller can match the answer to the exact
    // text it sent.
    EXPECT_EQ(run_research_tool(launch, "", "amazon_suggest", {{"prefix", "cat mom "}, {"scope", "digital-text"}}),
        Json({{"prefix", "cat mom "}, {"suggestions", {"cat mom gifts", "cat mom shirt"}}}));
}

} // namespace
} // namespace folvyn::research_tools
