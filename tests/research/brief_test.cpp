/*
 * Checks the plain-text market briefs made from research reports. Whole briefs of the sample
 * records are compared with stored golden files, while the empty report is compared with text
 * written out in the test. The other tests build small reports in place and look for single lines,
 * so that each limit, omission and wording is pinned by itself. The last one checks how the idea
 * brief chooses one of a run's searches by its query.
 */
#include "base/files.hpp"
#include "research/brief.hpp"
#include "samples.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace folvyn;
using namespace folvyn::research;
namespace fs = std::filesystem;

namespace {

// With `FOLVYN_UPDATE_GOLDENS` set, to any value, the golden is rewritten first and the comparison
// then passes, so a changed golden must be read through before it is kept.
void expect_golden(const std::string& text, const std::string& name)
{
    const fs::path golden = fs::path(FOLVYN_TEST_DATA) / name;
    if (std::getenv("FOLVYN_UPDATE_GOLDENS"))
        write_file_atomic(golden, text);
    EXPECT_EQ(text, read_file_text(golden)) << name;
}

// Counts matches that do not overlap, moving on by the length of `part` each time. `part` must not
// be empty, or the search would stay in one place.
std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace

TEST(ResearchBrief, SearchAndIdeaBriefsMatchTheirGoldens)
{
    expect_golden(research_brief_text(samples::sample_search(), {samples::sample_product()}), "search_brief.txt");
    // The run's search that its idea names, in other letter case and spacing.
    expect_golden(idea_brief_text(samples::sample_run().report, "  DINOSAUR coloring BOOK "), "idea_brief.txt");
}

TEST(ResearchBrief, EmptyReportKeepsTheFixedParts)
{
    // Empty fields leave gaps in the fixed sentences, as in "check on , searching". The listing,
    // page length and description sections have no heading when there is nothing to put in them.
    EXPECT_EQ(research_brief_text(SearchReport{}, {}),
        "Live Amazon check on , searching print books for \"\" in Amazon's default relevance order. 0 pages read, "
        "0 listings, on .\n\n"
        "What this market expects: median price 0.00, median rating 0, median 0 reviews (quietest listing 0). 0 of 0 "
        "organic listings have under 50 reviews.\n\n"
        "Use this as the shape of the market, not as material. Match what it expects \u2014 the page count, the price "
        "bracket, the reading level, the promises the titles make \u2014 and then pick a subject none of the titles "
        "above already owns. Do not reuse their titles, their wording, or their specific subjects: a book that "
        "averages page one has no reason to be bought over the listings already there.\n");
}

TEST(ResearchBrief, SectionsFollowTheirLimitsAndWording)
{
    SearchReport search;
    search.pages_read = 1;
    search.fetched_at = "2026-";
    // The sponsored listing comes first. It counts among the 21 listings of the opening line but
    // must not appear in the list of titles.
    search.hits.push_back(samples::hit(1, "Ad", "$1.00", 1, 5, 3, true));
    // Reviews equal the position, which makes each line easy to recognise. Book 2 alone lacks a
    // price and a rating: the first is written as "no price", the second is left out.
    for (std::uint32_t i = 2; i <= 21; ++i)
        search.hits.push_back(samples::hit(i, "Book " + std::to_string(i), i == 2 ? "" : "$5.00", 5, i == 2 ? 0 : 4, i));
    search.summary.median_price = 7;
    search.summary.median_rating = 4.25;

    std::vector<ProductReport> products(5);
    for (std::size_t i = 0; i < products.size(); ++i) {
        products[i].title = "P" + std::to_string(i);
        // Each product repeats its own letter 1000 times, so a found run of letters tells which
        // description was used and where it was cut.
        products[i].description = std::string(1000, 'a' + static_cast<char>(i));
    }
    products[0].print_length = 0;
    products[1].print_length = 120;
    products[2].print_length = 120;
    products[1].description = "  \n ";

    const std::string text = research_brief_text(search, products);
    EXPECT_NE(text.find(" 1 page read, 21 listings, on 2026-.\n"), std::string::npos) << text;
    // Books 2 to 15 make 14 lines; Book 16 and later ones are past the limit.
    EXPECT_EQ(count_of(text, "\n  - Book "), 14u);
    EXPECT_EQ(text.find("Ad"), std::string::npos);
    EXPECT_NE(text.find("  - Book 2 \u2014 no price, 2 reviews\n"), std::string::npos);
    EXPECT_NE(text.find("  - Book 15 \u2014 $5.00, 15 reviews, rated 4\n"), std::string::npos);
    EXPECT_EQ(text.find("Book 16"), std::string::npos);
    EXPECT_NE(text.find("median price 7.00, median rating 4.25,"), std::string::npos);
    // The length of 0 is passed over as unknown, and equal lengths are listed twice, not merged.
    EXPECT_NE(text.find("Interior length of the listings inspected: 120, 120 pages.\n"), std::string::npos);
    // Three described products (the blank description is passed over), each cut at 700 characters.
    EXPECT_NE(text.find("  - \"P0\" \u2014 " + std::string(700, 'a') + "\n"), std::string::npos);
    EXPECT_NE(text.find("  - \"P3\" \u2014 " + std::string(700, 'd') + "\n"), std::string::npos);
    EXPECT_EQ(text.find("\"P1\""), std::string::npos);
    // P0, P2 and P3 fill the three places. P1 is blank and takes none, so P4 is the first one left
    // out.
    EXPECT_EQ(text.find("\"P4\""), std::string::npos);

    search.pages_read = 3;
    search.fetched_at = "2026-12-14T09:30:00Z";
    EXPECT_NE(research_brief_text(search, {}).find(" 3 pages read, 21 listings, on 2026-12-14.\n"), std::string::npos);
    search.pages_read = 0;
    // Ten characters but eleven bytes in UTF-8: a cut after ten bytes would split the last letter,
    // so the date must come through whole. The full timestamp above is cut to its day.
    search.fetched_at = "2026-12-1\u00E9";
    EXPECT_NE(research_brief_text(search, {}).find(" 0 pages read, 21 listings, on 2026-12-1\u00E9.\n"), std::string::npos);
}

TEST(ResearchBrief, IdeaBriefPicksTheSearchOfTheQuery)
{
    IdeaReport report;
    // All three queries contain "owl", so their order matters: the exact match comes last and the
    // fallback is the first.
    for (const char* query : {"owl coloring", "cute owl coloring book", "owl"}) {
        SearchReport search;
        search.query = query;
        report.searches.push_back(search);
    }
    // Reads the chosen query back out of the brief, as the text between the quotes after the first
    // ` for "`, which is six characters long.
    const auto picked = [&](std::string_view query) {
        const std::string text = idea_brief_text(report, query);
        const std::size_t start = text.find(" for \"") + 6;
        return text.substr(start, text.find('"', start) - start);
    };
    EXPECT_EQ(picked(" OWL "), "owl"); // equal beats an earlier one that contains it
    EXPECT_EQ(picked("cute owl"), "cute owl coloring book"); // contained in the search's query
    EXPECT_EQ(picked("owl coloring book for adults"), "owl coloring"); // contains the search's query
    // With no match the first search is used, and an empty query ends there too. Only a report
    // without searches gives an empty brief.
    EXPECT_EQ(picked("cats"), "owl coloring");
    EXPECT_EQ(picked(""), "owl coloring");
    EXPECT_EQ(idea_brief_text(IdeaReport{}, "owl"), "");
}
