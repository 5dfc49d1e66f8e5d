/*
 * Checks what becomes of a tool's JSON answer: a one-line outcome, a shortened text for the model,
 * and typed reports gathered from several calls. The outcome and the text depend on the JSON
 * alone, while collecting also looks at the tool's name and adds to two lists kept by the caller.
 * Fields that are absent or of the wrong type are part of the input here and must lead to a
 * fallback or a skipped value, not an exception.
 */
#include "amazon/tool_results.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::amazon;

TEST(ToolResults, Outcomes)
{
    // The keys present choose the sentence, and "blocked" wins over "hits". Numbers that are
    // negative, fractional or given as text read as 0 in a search line. For a product, a page
    // count of 0 is shown, but -2 and the textual rank "12" are left out. Ten suggestions are
    // counted including the 3, while the six listed are strings only.
    const struct {
        const char* value;
        const char* outcome;
    } cases[] = {
        {R"([1,2])", "done"},
        {R"("text")", "done"},
        {R"({"other":1})", "done"},
        {R"({"hits":[],"blocked":true})", "blocked: Amazon served a verification page"},
        {R"({"hits":[{},{}],"pagesRead":1,"summary":{"medianReviews":35,"weakRivals":2,"medianPrice":13.5}})",
            "2 listings over 1 page(s) \u2014 median 35 reviews, 2 under 50, median price $13.50"},
        {R"({"hits":[],"pagesRead":-1,"summary":{"medianReviews":2.5,"weakRivals":"3"}})",
            "0 listings over 0 page(s) \u2014 median 0 reviews, 0 under 50, median price $0.00"},
        {R"({"suggestions":["a","b",3,"c","d","e","f","g","h","i"]})", "10 completions: a, b, c, d, e, f"},
        {R"({"suggestions":[]})", "0 completions: "},
        {R"({"title":"Cats","printLength":0})", "Cats \u2014 0 pages"},
        {R"({"title":"Cats","printLength":-2,"ranks":[{"rank":12,"category":"Books"}]})", "Cats, rank #12"},
        {R"({"title":"Cats","printLength":120,"ranks":[{"rank":"12"}]})", "Cats \u2014 120 pages"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(summarize_tool_value(Json::parse(c.value)), c.outcome) << c.value;

    // The title is 61 characters long and is cut to 60, so one of the two-byte letters remains; a
    // cut at 60 bytes would split it.
    const std::string title = std::string(59, 'x') + "\u00e9\u00e9";
    EXPECT_EQ(summarize_tool_value(Json{{"title", title}}), std::string(59, 'x') + "\u00e9");
}

TEST(ToolResults, TextForTheModel)
{
    // Picture and page addresses are removed from each hit, and an entry that is not an object
    // passes through untouched.
    Json search = Json::parse(R"({"hits":[{"asin":"A","image":"i","url":"u"},5],"query":"q"})");
    EXPECT_EQ(tool_value_text(search), R"({"hits":[{"asin":"A"},5],"query":"q"})");

    Json product = {{"title", "T"}, {"images", {"a"}}, {"details", Json::array()}, {"description", std::string(600, 'd')}};
    EXPECT_EQ(tool_value_text(product), R"({"description":")" + std::string(600, 'd') + R"(","title":"T"})");
    // The 601st character takes the description over its limit, so the first 600 are kept and an
    // ellipsis is added.
    product["description"] = std::string(600, 'd') + "\u00e9";
    EXPECT_EQ(tool_value_text(product), R"({"description":")" + std::string(600, 'd') + "\u2026" + R"(","title":"T"})");
    EXPECT_EQ(tool_value_text(Json("plain")), "\"plain\"");

    // {"x":"…"} is 8 bytes of frame around the text.
    const std::string exact = tool_value_text(Json{{"x", std::string(max_tool_text_bytes - 8, 'a')}});
    EXPECT_EQ(exact.size(), max_tool_text_bytes);
    // One byte too many: the closing brace is cut off and the note follows the quote, so a cut
    // text is no longer valid JSON.
    const std::string over = tool_value_text(Json{{"x", std::string(max_tool_text_bytes - 7, 'a')}});
    EXPECT_EQ(over, R"({"x":")" + std::string(max_tool_text_bytes - 7, 'a') + "\"" + std::string(tool_text_cut_note));
    // A two-byte character across the limit is left out whole.
    const std::string split = tool_value_text(Json{{"x", std::string(max_tool_text_bytes - 7, 'a') + "\u00e9"}});
    // Six bytes of frame and max - 7 letters fill max - 1 bytes, so the two-byte character would
    // end one byte past the limit.
    EXPECT_EQ(split.substr(0, split.size() - tool_text_cut_note.size()).size(), max_tool_text_bytes - 1);
}

TEST(ToolResults, CollectsNewUnblockedReports)
{
    std::vector<research::SearchReport> searches;
    std::vector<research::ProductReport> products;
    // The lists carry over from call to call, so order matters: the first report of B1 stays and
    // the second is ignored.
    const auto collect = [&](std::string_view tool, const char* value) {
        collect_tool_value(tool, Json::parse(value), searches, products);
    };
    collect("amazon_listing", R"({"asin":"B1","title":"first"})");
    collect("amazon_product", R"({"asin":"B1","title":"second"})");
    collect("amazon_product", R"({"asin":"B2","blocked":true})");
    collect("amazon_product", R"({"asin":"B3","reviews":-1})");
    // A bare array is read field by field in order, which makes "B4" the ASIN of an otherwise
    // default product.
    collect("amazon_product", R"(["B4"])");
    collect("amazon_search", R"({"query":"q","sort":"relevance"})");
    // A search is told apart by query and sort together, so this one is kept beside the relevance
    // search. The ones after it add nothing: no sort given, blocked, an unknown sort name, and a
    // tool that yields no report.
    collect("amazon_search", R"({"query":"q","sort":"best-selling"})");
    collect("amazon_search", R"({"query":"q"})");
    collect("amazon_search", R"({"query":"r","blocked":true})");
    collect("amazon_search", R"({"query":"s","sort":"bestselling"})");
    collect("amazon_suggest", R"({"query":"t"})");
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].title, "first");
    EXPECT_EQ(products[1].asin, "B4");
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches[1].sort, research::Sort::best_selling);
}
