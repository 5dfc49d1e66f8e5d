/*
 * Builds the descriptors that tell a model which store tools exist, how to call them and how to
 * read their results. Small helpers each return a JSON fragment by value, and
 * research_tool_definitions nests them into one parameter schema per tool, so calls share nothing
 * but the constant texts. The tool names are spelled out here, in research_tool_names and in the
 * branches of run_research_tool, so a renamed tool has to change in all three places.
 */
#include "research_tools/catalogue.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

namespace folvyn::research_tools {

namespace {

// What each tool tells the model. The rules in them (default scope and sort,
// what "blocked" means, reading only a few listings) steer the research.
constexpr std::string_view search_about =
    R"~(Search Amazon and read page one: every listing's title, author, price, rating, review count, binding and ASIN, plus a summary of the competition. Use it to judge whether a book idea is worth making at all. In the summary, `medianReviews` is how much of a head start the incumbents have and `weakRivals` counts organic listings under 50 reviews — a niche with several of those is winnable. Sponsored slots are reported but left out of every summary figure: they show who is paying, not who is selling. The result also carries Amazon's own search completions for the query, the phrases shoppers actually type. If `blocked` is true the numbers are meaningless: Amazon served a verification page and a human has to clear it in the browser window.)~";
constexpr std::string_view product_about =
    R"~(Open one listing by ASIN and read what a search card does not carry: Best Sellers Rank per category, interior page count, publication date and publisher. Rank is the only real proxy for sales volume there is without paid data: a lower number is selling more, and the narrowest category is the most informative. The page count tells you what size of book this market expects. Call this on the two or three listings that matter after a search, not on all of them: each one is a page load.)~";
// The closing advice not to call both tools on one ASIN holds because run_research_tool sends
// amazon_product and amazon_listing through the same page reader. If the two branches ever part,
// this sentence has to change with them.
constexpr std::string_view listing_about =
    R"~(Read one listing in full: its own description, and the URLs of every picture on the page at full resolution. For a colouring or activity book most of those pictures are SAMPLE INTERIOR PAGES — the only public look at what this market actually prints: how dense the line work is, how much white space, whether the pages are busy or calm. Use it on two or three listings you intend to compete with, before designing your own pages. The description is the seller's own pitch, where the market's full-sentence language lives; a title only has room for fragments. Returns everything amazon_product does as well, so there is no need to call both on the same ASIN.)~";
constexpr std::string_view suggest_about =
    R"~(Amazon's search completions for a prefix — what shoppers type, ranked by how often they type it. Much cheaper than a search: one request, no listing data. Use it to widen a niche before committing to a search, and try partial prefixes ('coloring book for a') to surface phrasings you would not have guessed.)~";

// The schema built from this text has no default entry, so this sentence is where the model learns
// what leaving the scope out means.
constexpr std::string_view scope_about =
    "Which Amazon index to search. 'books' is print, which is what KDP paperbacks compete in, and is the default. "
    "'kindle' is a different market with different prices; do not mix the two in one comparison.";
// The quoted orderings have to be spelled as in the enum list of amazon_search, because the model
// copies them from there into its call. The default is stated in this text only, as for the scope.
constexpr std::string_view sort_about =
    "Ordering, and it changes what the numbers MEAN. 'relevance' (default) shows who ranks for these words, so a low "
    "review count there is a real opening. 'best-selling' shows the strongest listings in the category by "
    "definition, so low counts there are flukes, not gaps. 'newest-arrivals' shows what people are launching now "
    "and makes every niche look empty, because every listing is new. Say which ordering you used whenever you "
    "report a figure from it.";
// The range given here repeats the minimum and maximum in the amazon_search schema; change them
// together. A call without pages sweeps one page, which run_research_tool fills in.
constexpr std::string_view pages_about =
    "How many result pages to sweep, 1-10, starting at page one. One page is roughly 20 listings and is enough to "
    "judge a niche; 3-5 gives a reliable median and far better title themes. Each page is a real page load with a "
    "pause between them, so ten pages takes about half a minute.";

Json text_node(std::string_view description)
{
    return {{"type", "string"}, {"description", std::string(description)}};
}

// Takes the node by value and hands it back with the allowed values added, so that calls can be
// nested: scope_schema() gives a node with type, description and the enum books, kindle, all.
Json with_enum(Json node, std::initializer_list<std::string_view> values)
{
    Json list = Json::array();
    for (std::string_view value : values)
        list.push_back(std::string(value));
    node["enum"] = std::move(list);
    return node;
}

// Marks exactly one property as required, written as a list of one name; the others stay optional
// for the model. For amazon_search that is query, while scope, sort and pages may be left out. The
// name must be a key of the properties, which is not checked here.
Json object_schema(Json properties, std::string_view required)
{
    return {{"type", "object"}, {"properties", std::move(properties)}, {"required", Json::array({std::string(required)})}};
}

Json scope_schema() { return with_enum(text_node(scope_about), {"books", "kindle", "all"}); }

// Shared by amazon_product and amazon_listing, which take the same single argument, so a change
// here reaches both tools.
Json asin_schema()
{
    return object_schema({{"asin", text_node("The 10-character ASIN, as returned by amazon_search.")}}, "asin");
}

// Gives each research tool the same last two descriptor values, the costly effect among them. A
// tool with a different effect would need these turned into parameters.
ToolDescriptor research_tool(std::string_view name, std::string_view description, Json parameters)
{
    return ToolDescriptor{
        std::string(name), std::string(description), std::move(parameters), true, agentloop::ToolEffect::costly};
}

} // namespace

// The order of the calls below is the order in which the model sees the tools and in which
// refuse_unknown lists them. It has to stay that of research_tool_names.
std::vector<ToolDescriptor> research_tool_definitions()
{
    std::vector<ToolDescriptor> tools;
    tools.push_back(research_tool("amazon_search", search_about,
        object_schema({{"query", text_node("The search words, exactly as a shopper would type them.")},
                          {"scope", scope_schema()},
                          {"sort", with_enum(text_node(sort_about),
                                       {"relevance", "best-selling", "newest-arrivals", "price-low", "price-high", "rating"})},
                          {"pages", {{"type", "integer"}, {"description", std::string(pages_about)}, {"minimum", 1},
                                        {"maximum", 10}}}},
            "query")));
    tools.push_back(research_tool("amazon_product", product_about, asin_schema()));
    tools.push_back(research_tool("amazon_listing", listing_about, asin_schema()));
    tools.push_back(research_tool("amazon_suggest", suggest_about,
        object_schema({{"prefix", text_node("A partial or complete search phrase.")}, {"scope", scope_schema()}}, "prefix")));
    return tools;
}

// Searches the constant names rather than the definitions, so no schemas are built for a mere name
// test. A name in other letter case, or an empty one, is not found.
bool is_research_tool(std::string_view name) { return std::ranges::find(research_tool_names, name) != research_tool_names.end(); }

} // namespace folvyn::research_tools
