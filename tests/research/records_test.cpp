/*
 * Checks how research records are written, read back and listed. A record is either a search or an
 * agent run, and saved text gets two readings: one that goes by the "kind" tag, then a plain one
 * that takes the text as a search and supplies the final error. Command arguments take another
 * route, from parsed JSON values, with messages of their own that carry no position. The tests
 * cover round trips, older and damaged text, exact error wording and nesting limits, then the
 * rows, order and option words built on the records. Expected messages are compared to the letter,
 * so any change of wording shows here.
 */
#include "base/files.hpp"
#include "json/json_parse.hpp"
#include "json/record_text_writer.hpp"
#include "json/record_value_reader.hpp"
#include "research/fields.hpp"
#include "research/records.hpp"
#include "samples.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>

using namespace folvyn;
using namespace folvyn::research;
namespace fs = std::filesystem;

namespace {

// Returns the message of what `read` throws. If nothing is thrown it returns a fixed text that
// matches no expected message, so a missing error fails the comparison and is named in it.
std::string error_of(const std::function<void()>& read)
{
    try {
        read();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

// With `FOLVYN_UPDATE_GOLDENS` set the golden is replaced before it is compared, so such a run
// accepts the new text whatever it is.
void expect_record_golden(const std::string& text, const std::string& name)
{
    const fs::path golden = fs::path(FOLVYN_TEST_DATA) / name;
    if (std::getenv("FOLVYN_UPDATE_GOLDENS"))
        write_file_atomic(golden, text);
    EXPECT_EQ(text, read_file_text(golden)) << name;
}

} // namespace

TEST(ResearchRecords, SavedRecordsMatchTheirGoldensAndReadBackEqual)
{
    const Research search = samples::sample_search();
    const Research run = samples::sample_run();
    expect_record_golden(research_file_text(search), "search_record.json");
    expect_record_golden(research_file_text(run), "idea_record.json");
    // The run is pinned in both forms, the one for files and the compact one. Both have to read
    // back equal, as the loop below checks.
    expect_record_golden(research_text(run), "idea_record_compact.json");

    for (const Research& record : {search, run}) {
        EXPECT_EQ(research_from_text(research_file_text(record)), record);
        EXPECT_EQ(research_from_text(research_text(record)), record);
    }
    // The same records as command arguments (values with sorted keys).
    const IdeaReport report = samples::sample_run().report;
    EXPECT_EQ(from_json_value<IdeaReport>(parse_json_value(to_json_compact(report))), report);
    EXPECT_EQ(from_json_value<SearchReport>(parse_json_value(to_json_compact(samples::sample_search()))),
        samples::sample_search());

    // A search with nothing found is written whole and reads back the same.
    const Research empty = SearchReport{};
    // Pins the field order with the tag in front, and the number forms: a floating point zero is
    // written as 0.0, a count as 0. Empty fields are written out, not dropped.
    EXPECT_EQ(research_text(empty),
        R"({"kind":"search","query":"","scope":"books","sort":"relevance","domain":"","url":"","pagesRead":0,)"
        R"("hits":[],"suggestions":[],"themes":[],"summary":{"organic":0,"sponsored":0,"medianPrice":0.0,)"
        R"("medianReviews":0,"fewestReviews":0,"weakRivals":0,"medianRating":0.0},"blocked":false,"note":"",)"
        R"("fetchedAt":""})");
    EXPECT_EQ(research_from_text(research_file_text(empty)), empty);

    // A figure that is not finite is written as 0, so the record still reads.
    SearchReport odd;
    // JSON has no way to write infinity or NaN. One figure sits in a list and one in the summary,
    // so nested values are covered at both places.
    odd.hits.resize(1);
    odd.hits[0].price = std::numeric_limits<double>::infinity();
    odd.summary.median_rating = std::numeric_limits<double>::quiet_NaN();
    // `std::get` throws if the text came back as the other kind, so this line also checks that the
    // tag survived.
    const auto back = std::get<SearchReport>(research_from_text(research_file_text(odd)));
    EXPECT_EQ(back.hits[0].price, 0.0);
    EXPECT_EQ(back.summary.median_rating, 0.0);
}

TEST(ResearchRecords, SavedTextReadsTaggedOlderAndDamagedForms)
{
    SearchReport older;
    older.query = "cats";
    older.pages_read = 3;
    SearchReport stamped;
    stamped.domain = "www.amazon.de";
    stamped.fetched_at = "2026-01-02T03:04:05Z";
    IdeaRun only_niche;
    only_niche.niche = "owls";
    IdeaRun run = samples::sample_run();

    const std::string run_text = research_text(run);
    // Moves the tag to the end of the object. The text from "niche" onwards gets a new opening
    // brace, which drops the leading tag; the next line takes off the closing brace and adds the
    // tag there. A reader that expects the tag first would fail on it.
    const std::string kind_last = "{" + run_text.substr(run_text.find(",\"niche\"") + 1, std::string::npos);
    const std::string kind_last_text = kind_last.substr(0, kind_last.size() - 1) + R"(,"kind":"ideas"})";

    struct Case {
        std::string text;
        Research expected;
    };
    // Records may also be arrays, with values taken by position: in the tagged form the kind comes
    // first, in the plain form the query does, so the 3 in sixth place is `pages_read`. Missing
    // fields keep their defaults and unknown ones are skipped, however deep they are here.
    const std::vector<Case> cases = {
        {kind_last_text, run},
        {R"({"kind":"ideas"})", IdeaRun{}},
        {R"(["ideas","owls"])", only_niche},
        {R"({})", SearchReport{}},
        {R"({"kind":"search"})", SearchReport{}},
        {R"({"query":"cats","pagesRead":3,"extra":[{"deep":[1,2,{}]}]})", older},
        {R"(["cats","books","relevance","","",3])", older},
        // Not one of the two kinds, or an agent run that does not read: a
        // search keeping what it can of the object.
        {R"({"kind":"Ideas","niche":"owls","domain":"www.amazon.de","fetchedAt":"2026-01-02T03:04:05Z"})", stamped},
        {R"({"kind":"ideas","report":"none","domain":"www.amazon.de","fetchedAt":"2026-01-02T03:04:05Z"})", stamped},
        {R"({"kind":"ideas","niche":null,"domain":"www.amazon.de","fetchedAt":"2026-01-02T03:04:05Z"})", stamped},
        {R"({"kind":"ideas","kind":"ideas","domain":"www.amazon.de","fetchedAt":"2026-01-02T03:04:05Z"})", stamped},
        {" \t\r\n{\"query\":\"cats\",\"pagesRead\":3}\n\n", older},
    };
    for (const Case& c : cases) {
        // A throw is caught for each case by itself, so one text that fails to read is reported by
        // name and the remaining cases still run.
        try {
            EXPECT_EQ(research_from_text(c.text), c.expected) << c.text;
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.text << ": " << error.what();
        }
    }
}

TEST(ResearchRecords, SavedTextErrorsComeFromThePlainReadingWithTheirPlace)
{
    // Columns count from 1 and point at the last character read. In the "aps" case the prefix with
    // the tag is 17 characters, the key and colon bring it to 25 and the quoted word to 30. A
    // repeated field is reported at the end of its second key. Empty text gives column 0, and a
    // byte order mark is refused, not skipped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"null", "invalid type: null, expected struct SearchReport at line 1 column 4"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"{} {}", "trailing characters at line 1 column 4"},
        {R"({"kind":"search","scope":"aps"})",
            "unknown variant `aps`, expected one of `all`, `books`, `kindle` at line 1 column 30"},
        {R"({"kind":"search","query":"a","query":"a"})", "duplicate field `query` at line 1 column 36"},
        {R"({"sort":"bestselling"})",
            "unknown variant `bestselling`, expected one of `relevance`, `best-selling`, `newest-arrivals`, "
            "`price-low`, `price-high`, `rating` at line 1 column 21"},
        {R"({"note":null})", "invalid type: null, expected a string at line 1 column 12"},
        {R"({"hits":[{"reviews":12.0}]})", "invalid type: floating point `12.0`, expected u32 at line 1 column 24"},
        {R"({"pagesRead":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 15"},
        {R"({"sort":1})", "expected value at line 1 column 9"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(error_of([&] { research_from_text(text); }), message) << text;
}

TEST(ResearchRecords, TaggedReadingCountsLengthsTakesVariantObjectsAndLimitsNesting)
{
    // Both prefixes leave the object open, so each case below has to supply the rest of its value
    // and the closing brace.
    const std::string ideas = R"({"kind":"ideas","report":)";
    const std::string search = R"({"kind":"search",)";
    // A tagged array that is too long is refused with the exact size it should have. The search
    // array allows 14 because the kind takes the first place. A variant may be an object with one
    // key, whose value must be empty. The last case nests 127 arrays inside the object, which
    // makes 128 levels, one too many.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {ideas + "[[],\"\",[],0,{},0,[],[],1]}", "invalid length 9, expected 8 elements in sequence"},
        {ideas + R"({"usage":[5,7,9]}})", "invalid length 3, expected 2 elements in sequence"},
        {ideas + R"({"ideas":[["a","b","c","d",1,"e","f","g","h","i"]]}})",
            "invalid length 10, expected 9 elements in sequence"},
        {ideas + R"({"products":[["a","b","c","d","e","f",1,2,3,4,"g","h",[],[],"i","j",[],false,"k","l",0]]}})",
            "invalid length 21, expected 20 elements in sequence"},
        {search + R"("themes":[["cats",2,3]]})", "invalid length 3, expected 2 elements in sequence"},
        {R"(["search","q","books","rating","","",0,[],[],[],{},false,"","",1])",
            "invalid length 15, expected 14 elements in sequence"},
        {search + R"("sort":{"rating":0}})", "invalid type: integer `0`, expected unit"},
        {search + R"("sort":{"rating":{"a":1}}})", "invalid type: map, expected unit"},
        {search + R"("sort":{}})", "invalid value: map, expected map with a single key"},
        {search + R"("scope":{"kindle":null,"all":null}})", "invalid value: map, expected map with a single key"},
        {search + R"("x":)" + std::string(127, '[') + std::string(127, ']') + "}", "recursion limit exceeded"},
    };
    for (const auto& [text, message] : refused) {
        // The trace is cut at 80 characters because the nesting case is over 250 long.
        SCOPED_TRACE(text.substr(0, 80));
        // Only the start is compared, up to the word "column", so the exact column is left open
        // for the tagged reading.
        EXPECT_TRUE(error_of([&] { read_tagged_research(text); }).starts_with(message + " at line 1 column "))
            << error_of([&] { read_tagged_research(text); });
    }

    // Only the tagged reading takes a variant holding an empty object; the
    // plain one would refuse it.
    SearchReport ordered;
    ordered.sort = Sort::rating;
    ordered.scope = Scope::kindle;
    EXPECT_EQ(research_from_text(search + R"("sort":{"rating":{}},"scope":{"kindle":null}})"), Research(ordered));

    // 127 levels in all are read; one more fails the tagged reading, and the
    // plain one keeps what a search has of the record.
    IdeaRun owls;
    owls.niche = "owls";
    owls.domain = "www.amazon.de";
    // The arrays sit inside one object, so the depth in all is `levels` + 1: 126 gives 127 and is
    // read, 127 gives 128 and is not.
    const auto with_depth = [](std::size_t levels) {
        return R"({"kind":"ideas","niche":"owls","domain":"www.amazon.de","x":)" + std::string(levels, '[') +
            std::string(levels, ']') + "}";
    };
    EXPECT_EQ(research_from_text(with_depth(126)), Research(owls));
    // Only the domain remains, since a search has no niche. The value of "x" is an unknown field
    // to the plain reading and is skipped there without an error.
    SearchReport kept;
    kept.domain = "www.amazon.de";
    EXPECT_EQ(research_from_text(with_depth(127)), Research(kept));
}

TEST(ResearchRecords, ValueReadersRefuseWrongMembersWithTheirMessages)
{
    using Read = std::function<void(const Json&)>;
    // Each reader throws its result away, as only the error counts. They are named variables
    // because `Case` holds a reference to one of them, which must stay alive until the loop is
    // done.
    const Read search = [](const Json& v) { from_json_value<SearchReport>(v); };
    const Read ideas = [](const Json& v) { from_json_value<IdeaReport>(v); };
    const Read products = [](const Json& v) { from_json_value<std::vector<ProductReport>>(v); };
    struct Case {
        const Read& read;
        std::string json;
        std::string message;
    };
    // Whole numbers must be written as such: 2.0 is refused for a count, and 4294967296 is one
    // more than 32 bits can hold. Too long an array is told to have "fewer elements", unlike in
    // the tagged reading. Where several members are wrong, the first one reached is reported:
    // values have sorted keys, so "hits" fails before "query", and an array's first element fails
    // before its length is looked at.
    const std::vector<Case> cases = {
        {search, R"({"pagesRead":2.0})", "invalid type: floating point `2.0`, expected u32"},
        {search, R"({"pagesRead":-1})", "invalid value: integer `-1`, expected u32"},
        {search, R"({"hits":[{"reviews":4294967296}]})", "invalid value: integer `4294967296`, expected u32"},
        {search, R"({"summary":null})", "invalid type: null, expected struct Summary"},
        {search, R"({"hits":null})", "invalid type: null, expected a sequence"},
        {search, R"({"sort":"bestselling"})",
            "unknown variant `bestselling`, expected one of `relevance`, `best-selling`, `newest-arrivals`, "
            "`price-low`, `price-high`, `rating`"},
        {search, R"({"scope":"aps"})", "unknown variant `aps`, expected one of `all`, `books`, `kindle`"},
        {search, R"({"scope":{"kindle":{}}})", "invalid type: map, expected unit"},
        {search, R"({"scope":{}})", "invalid value: map, expected map with a single key"},
        {search, R"({"scope":1})", "invalid type: integer `1`, expected string or map"},
        {search, R"(["q","books","rating","","",0,[],[],[],{},false,"","",1])",
            "invalid length 14, expected fewer elements in array"},
        {search, R"({"query":5,"hits":"x"})", "invalid type: string \"x\", expected a sequence"},
        {search, "3", "invalid type: integer `3`, expected struct SearchReport"},
        {ideas, R"({"notes":null})", "invalid type: null, expected a string"},
        {ideas, R"({"ideas":null})", "invalid type: null, expected a sequence"},
        {ideas, R"({"rounds":"2"})", "invalid type: string \"2\", expected u32"},
        {ideas, R"({"rounds":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {ideas, R"({"ms":-1})", "invalid value: integer `-1`, expected u64"},
        {ideas, R"({"ms":1.0})", "invalid type: floating point `1.0`, expected u64"},
        {ideas, R"({"ideas":[{"designCount":30.5}]})", "invalid type: floating point `30.5`, expected u32"},
        {ideas, R"({"ideas":[{"designCount":"40"}]})", "invalid type: string \"40\", expected u32"},
        {ideas, R"({"ideas":[[1,2,3,4,5,6,7,8,9,10]]})", "invalid type: integer `1`, expected a string"},
        {ideas, R"({"steps":[{"round":-2}]})", "invalid value: integer `-2`, expected u32"},
        {ideas, R"({"steps":[{"ok":1}]})", "invalid type: integer `1`, expected a boolean"},
        {ideas, R"({"steps":[{"args":{}}]})", "invalid type: map, expected a string"},
        {ideas, R"({"usage":[5,7,9]})", "invalid length 3, expected fewer elements in array"},
        {ideas, R"({"usage":null})", "invalid type: null, expected struct Usage"},
        {ideas, R"({"searches":[{"hits":[3]}]})", "invalid type: integer `3`, expected struct Hit"},
        {ideas, "[[],\"\",[],0,{},0,[],[],1]", "invalid length 9, expected fewer elements in array"},
        {products, R"([{"price":null}])", "invalid type: null, expected f64"},
        {products, R"([{"price":"12.99"}])", "invalid type: string \"12.99\", expected f64"},
        {products, R"([{"reviews":4.5}])", "invalid type: floating point `4.5`, expected u32"},
        {products, R"([{"ranks":null}])", "invalid type: null, expected a sequence"},
        {products, R"([{"images":[5]}])", "invalid type: integer `5`, expected a string"},
        {products, R"([["a","b","c","d","e","f",1,2,3,4,"g","h",[],[],"i","j",[],false,"k","l",0]])",
            "invalid length 21, expected fewer elements in array"},
        {products, R"({})", "invalid type: map, expected a sequence"},
    };
    // Parsing happens inside the call as well, so a mistake in a case's own JSON would show up as
    // an unexpected message.
    for (const Case& c : cases)
        EXPECT_EQ(error_of([&] { c.read(parse_json_value(c.json)); }), c.message) << c.json;
}

TEST(ResearchRecords, ValueReadersTakeShortArraysDefaultsAndUnknownKeys)
{
    // One value mixes the lenient forms. Keys are matched by exact case, so "Ideas" is skipped as
    // unknown. Arrays may stop early, as "usage" does with one number of two. Objects and arrays
    // may stand side by side in a list, and an unknown member such as "extra" is ignored.
    const IdeaReport report = from_json_value<IdeaReport>(parse_json_value(
        R"({"Ideas":[{"title":"skipped"}],"ideas":[["Dinosaurs","Dino Fun"],{}],"notes":"done","usage":[12],)"
        R"("products":[["B0X","u","t","a","b","$1",12],{"rating":4,"ranks":[[1234,"Colouring"],{"category":"Books"}],)"
        R"("details":[{"label":"Paperback","value":"100 pages","extra":true}]}],"steps":[{"args":"not json {"}]})"));
    // This has to be an `ASSERT`, because the lines below index into the list and would run past
    // its end if it were shorter.
    ASSERT_EQ(report.ideas.size(), 2u);
    EXPECT_EQ(report.ideas[0].topic, "Dinosaurs");
    EXPECT_EQ(report.ideas[0].title, "Dino Fun");
    EXPECT_EQ(report.ideas[1], BookIdea{});
    EXPECT_EQ(report.notes, "done");
    EXPECT_EQ(report.usage, (Usage{12, 0}));
    ASSERT_EQ(report.products.size(), 2u);
    EXPECT_EQ(report.products[0].price_text, "$1");
    // The seventh value of the product array was the integer 12. A floating point field takes it,
    // though a count does not take 12.0.
    EXPECT_EQ(report.products[0].price, 12.0);
    EXPECT_EQ(report.products[1].rating, 4.0);
    // The first rank came from an array and the second from an object with no number, which
    // therefore stays 0.
    EXPECT_EQ(report.products[1].ranks, (std::vector<Rank>{{1234, "Colouring"}, {0, "Books"}}));
    EXPECT_EQ(report.products[1].details, (std::vector<Detail>{{"Paperback", "100 pages"}}));
    // The arguments of a step are kept as plain text. They are not parsed, so text that is not
    // JSON is no error.
    EXPECT_EQ(report.steps.at(0).args, "not json {");
    EXPECT_FALSE(report.steps.at(0).ok);

    // "Query" holds a number where a string would be needed, yet nothing is thrown: an unknown key
    // is skipped before its type matters. The scope shows that a variant given as an object with
    // null is accepted.
    const SearchReport search =
        from_json_value<SearchReport>(parse_json_value(R"({"scope":{"kindle":null},"Query":1})"));
    EXPECT_EQ(search.scope, Scope::kindle);
    EXPECT_EQ(search.query, "");
    // An empty array and an empty object both mean a record with nothing but defaults.
    EXPECT_EQ(from_json_value<SearchReport>(parse_json_value("[]")), SearchReport{});
    EXPECT_EQ(from_json_value<IdeaReport>(parse_json_value("{}")), IdeaReport{});
}

TEST(ResearchRecords, ListRowsDescribeSearchesAndRuns)
{
    SearchReport search = samples::sample_search();
    // These two figures go straight into the detail text, so they are set here and do not depend
    // on the sample.
    search.summary.median_reviews = 212;
    search.summary.weak_rivals = 5;
    const ResearchItem row = research_item("s-dino-books-top", search);
    EXPECT_EQ(row,
        (ResearchItem{"s-dino-books-top", "search", "dinosaur coloring book", "www.amazon.com",
            "Print \u00B7 Best selling", "3 listings over 2 pages \u00B7 median 212 reviews \u00B7 5 under 50",
            "2026-12-14T09:30:00Z"}));
    // One page turns "pages" into "page". Scope and sort change with it, to show that the
    // qualifier is built from both.
    search.pages_read = 1;
    search.scope = Scope::kindle;
    search.sort = Sort::price_high;
    EXPECT_EQ(research_item("x", search).detail, "3 listings over 1 page \u00B7 median 212 reviews \u00B7 5 under 50");
    EXPECT_EQ(research_item("x", search).qualifier, "Kindle \u00B7 Priciest");

    IdeaRun run = samples::sample_run();
    // The idea count decides between "idea" and "ideas", while the words for tool calls and rounds
    // stay the same at 1.
    run.report.rounds = 1;
    const ResearchItem run_row = research_item("r-1", run);
    EXPECT_EQ(run_row,
        (ResearchItem{"r-1", "ideas", "dinosaurs", "amazon.com", "Agent run",
            "1 idea \u00B7 1 tool calls over 1 rounds", "2026-12-14T09:40:00Z"}));
    run.niche = "";
    run.report.ideas.push_back({});
    EXPECT_EQ(research_item("r-1", run).label, "Agent's own choice");
    EXPECT_EQ(research_item("r-1", run).detail, "2 ideas \u00B7 1 tool calls over 1 rounds");
    run.niche = "  ";
    EXPECT_EQ(research_item("r-1", run).label, "  ");
}

TEST(ResearchRecords, ListOrderIsNewestFirstAndStable)
{
    // The times are compared as text, newest first. Rows a and d are equal and must keep their
    // order. Row e lacks the final "Z", which makes it a shorter prefix of theirs and so the
    // smaller text, and the empty time of b is the smallest. That gives c, a, d, e, b.
    std::vector<ResearchItem> rows = {
        {"a", "", "", "", "", "", "2026-01-01T00:00:00Z"},
        {"b", "", "", "", "", "", ""},
        {"c", "", "", "", "", "", "2026-03-01T00:00:00Z"},
        {"d", "", "", "", "", "", "2026-01-01T00:00:00Z"},
        {"e", "", "", "", "", "", "2026-01-01T00:00:00"},
    };
    sort_research_items(rows);
    std::string order;
    for (const ResearchItem& row : rows)
        order += row.id;
    EXPECT_EQ(order, "cadeb");
}

TEST(ResearchRecords, ToolWordsForScopeAndSortAreLenient)
{
    // A missing scope means books, and a word that is not known gives the same, never an error.
    // Words must match exactly: "Kindle" with a capital and " all" with a space both end up as
    // books.
    EXPECT_EQ(parse_scope(std::nullopt), Scope::books);
    for (const auto& [text, scope] : std::vector<std::pair<std::string, Scope>>{{"all", Scope::all},
             {"aps", Scope::all}, {"kindle", Scope::kindle}, {"digital-text", Scope::kindle},
             {"stripbooks", Scope::books}, {"Kindle", Scope::books}, {" all", Scope::books}})
        EXPECT_EQ(parse_scope(text), scope) << text;
    // The same rule with relevance as the fallback. Several orders have a short and a long word,
    // such as "newest" and "newest-arrivals". This differs from saved records, where "bestselling"
    // is refused as an unknown variant.
    EXPECT_EQ(parse_sort(std::nullopt), Sort::relevance);
    for (const auto& [text, sort] : std::vector<std::pair<std::string, Sort>>{{"bestselling", Sort::best_selling},
             {"best-selling", Sort::best_selling}, {"newest", Sort::newest_arrivals},
             {"newest-arrivals", Sort::newest_arrivals}, {"price-low", Sort::price_low},
             {"price-high", Sort::price_high}, {"rating", Sort::rating}, {"Rating", Sort::relevance}})
        EXPECT_EQ(parse_sort(text), sort) << text;
}
