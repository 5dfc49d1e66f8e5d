/*
 * Checks the store's search, completion, product and page-text functions on hand-built values,
 * with no browser or network. Listings made by hit() are wrapped into a raw result page by page(),
 * then go straight to the summary and theme functions or through a SearchSweep into a report. The
 * sweep is the one stateful piece: pages are added in order until add_page answers false, and the
 * sweep is then moved into search_report. Themes are flattened by phrases(), so one comparison
 * covers wording, counts and order.
 */
#include "amazon/completions.hpp"
#include "amazon/page_values.hpp"
#include "amazon/product.hpp"
#include "amazon/search.hpp"

#include "base/error.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::amazon;
using research::Hit;
using research::Scope;
using research::Sort;

namespace {

Hit hit(std::string asin, std::string title, bool sponsored = false, std::uint32_t reviews = 0, double price = 0,
    double rating = 0)
{
    Hit h;
    h.asin = std::move(asin);
    h.title = std::move(title);
    h.sponsored = sponsored;
    h.reviews = reviews;
    h.price = price;
    h.rating = rating;
    // No test expects 99, so the position 4 read back from the sweep's fourth hit must have been
    // assigned by the sweep and not carried over from here.
    h.position = 99;
    return h;
}

// Always an unblocked page: the leading false is the blocked flag. The test of a blocked page
// spells out its own value with true in that place.
research::RawSearch page(std::vector<Hit> hits, std::string note = "")
{
    return {false, std::move(note), std::move(hits)};
}

// Turns a theme into text such as "cute=2" and keeps the order given, so a wrong rank fails a test
// just as a wrong count does.
std::vector<std::string> phrases(const std::vector<research::Theme>& themes)
{
    std::vector<std::string> out;
    for (const auto& t : themes)
        out.push_back(t.phrase + "=" + std::to_string(t.count));
    return out;
}

} // namespace

TEST(AmazonSearch, PageAddresses)
{
    const struct {
        std::string domain;
        std::string query;
        Scope scope;
        Sort sort;
        std::uint32_t page;
        std::string url;
    } cases[] = {
        {"", " cat mom ", Scope::books, Sort::relevance, 1, "https://www.amazon.com/s?k=cat%20mom&i=stripbooks"},
        {"", "cat mom", Scope::books, Sort::relevance, 2, "https://www.amazon.com/s?k=cat%20mom&i=stripbooks&page=2"},
        {"", "cat mom", Scope::books, Sort::rating, 2,
            "https://www.amazon.com/s?k=cat%20mom&i=stripbooks&s=review-rank&page=2"},
        {"amazon.co.uk", "a&b=c", Scope::all, Sort::best_selling, 25,
            "https://www.amazon.co.uk/s?k=a%26b%3Dc&i=aps&s=exact-aware-popularity-rank&page=20"},
        {"www.Amazon.de", "Bär", Scope::kindle, Sort::newest_arrivals, 1,
            "https://www.amazon.de/s?k=B%C3%A4r&i=digital-text&s=date-desc-rank"},
        {"evil.example", "x", Scope::books, Sort::price_low, 1, "https://www.amazon.com/s?k=x&i=stripbooks&s=price-asc-rank"},
        {"", "x", Scope::books, Sort::price_high, 1, "https://www.amazon.com/s?k=x&i=stripbooks&s=price-desc-rank"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(search_page_url(c.domain, c.query, c.scope, c.sort, c.page), c.url) << c.query;
}

TEST(AmazonSearch, TitleWordsAndMedian)
{
    // Words are runs of ASCII letters and digits, lower-cased, with repeats kept. The apostrophe
    // splits "Kid's" into "kid" and "s", and the accented letters act as separators, which leaves
    // just "t" of "ÉTÉ".
    EXPECT_EQ(title_words("Dot-to-Dot for Kid's ÉTÉ  Fun 4-8"),
        (std::vector<std::string>{"dot", "to", "dot", "for", "kid", "s", "t", "fun", "4", "8"}));
    EXPECT_TRUE(title_words("  — ").empty());
    EXPECT_EQ(median({}), 0);
    EXPECT_EQ(median({3, 1, 2}), 2);
    // An even count averages the two middle values, here (12.995 + 14) / 2, without rounding;
    // rounding is left to the summary.
    EXPECT_DOUBLE_EQ(median({14, 12.995}), 13.4975);
}

TEST(AmazonSearch, SummaryCountsOrganicHitsOnly)
{
    const std::vector<Hit> hits = {
        hit("A1", "t", false, 0, 12.995, 4.44),
        hit("A2", "t", false, 10, 14, 4.46),
        hit("A3", "t", false, 60, 0, 0),
        hit("A4", "t", false, 200, 0, 5),
        hit("A5", "t", true, 3, 1, 1),
    };
    // Organic reviews are 0, 10, 60 and 200, so the median is (10 + 60) / 2 = 35. A price or
    // rating of 0 means unknown and is left out: the prices 12.995 and 14 give 13.4975, rounded to
    // 13.50, while counting the two zeros would give about 6.50. The sponsored A5, with 3 reviews,
    // would be a third weak rival if it were counted.
    const research::Summary s = summarize_hits(hits);
    EXPECT_EQ(s.organic, 4u);
    EXPECT_EQ(s.sponsored, 1u);
    EXPECT_EQ(s.median_reviews, 35u);
    EXPECT_EQ(s.fewest_reviews, 0u);
    EXPECT_EQ(s.weak_rivals, 2u);
    EXPECT_DOUBLE_EQ(s.median_price, 13.5);
    EXPECT_DOUBLE_EQ(s.median_rating, 4.5); // 4.46, rounded to a tenth
    EXPECT_EQ(summarize_hits({}), research::Summary{});
    // 49 is a weak rival, 50 is not; the median of 49 and 50 rounds half away from zero.
    const research::Summary edge = summarize_hits({hit("B1", "t", false, 49), hit("B2", "t", false, 50)});
    EXPECT_EQ(edge.weak_rivals, 1u);
    EXPECT_EQ(edge.median_reviews, 50u);
    EXPECT_EQ(edge.fewest_reviews, 49u);
    EXPECT_EQ(edge.median_price, 0);
}

// A phrase needs two different ASINs to be listed, which is why "activity", "cute" and "mazes" are
// missing from the results. A word that is counted just as often as a pair holding it gives way to
// the pair: "kids" also occurs in three titles, but "for kids=3" stands for it.
TEST(AmazonSearch, Themes)
{
    // The worked example: the query's words by their singular form, stop words and short words are out.
    EXPECT_EQ(phrases(title_themes("dinosaur coloring",
                  {hit("A1", "Dinosaurs Coloring Book for Kids"), hit("A2", "Dinosaur Activity Book for Kids Ages 4-8"),
                      hit("A3", "Cute Dinosaurs Coloring Book for Kids")})),
        (std::vector<std::string>{"for kids=3"}));
    // A word twice in one title counts once; one ASIN counts once however often it is listed.
    EXPECT_EQ(phrases(title_themes("x",
                  {hit("A1", "Unicorn Unicorn Puzzles"), hit("A1", "Unicorn Puzzles", true), hit("A2", "Unicorn Mazes")})),
        (std::vector<std::string>{"unicorn=2"}));
    // The query "unicorns" leaves out "unicorn" and every pair holding it.
    EXPECT_EQ(phrases(title_themes("unicorns",
                  {hit("A1", "Unicorn Puzzles Galore"), hit("A2", "Unicorn Puzzles Galore"), hit("A3", "Mazes")})),
        (std::vector<std::string>{"puzzles galore=2"}));
    // A word counted more often than the pair that holds it stays; order is count, words, then bytes.
    EXPECT_EQ(phrases(title_themes("q",
                  {hit("A1", "zebra stripes"), hit("A2", "zebra stripes"), hit("A3", "zebra alone"), hit("A4", "apple pie"),
                      hit("A5", "apple pie")})),
        (std::vector<std::string>{"zebra=3", "apple pie=2", "zebra stripes=2"}));
}

TEST(AmazonSearch, AtMostFourteenThemes)
{
    std::vector<Hit> hits;
    for (int i = 0; i < 2; ++i) {
        std::string title;
        // The letters a to p make sixteen different words, with "the" between them so that no two
        // of them are neighbours. That gives more candidates than the fourteen that may be
        // returned.
        for (char c = 'a'; c <= 'p'; ++c)
            title += std::string(3, c) + " the ";
        // The two titles need different ASINs, since a listing repeated under one ASIN would count
        // once and leave each word below the two that a theme needs.
        hits.push_back(hit("A" + std::to_string(i), title));
    }
    EXPECT_EQ(title_themes("q", hits).size(), 14u);
}

TEST(AmazonSearch, SweepMergesPagesAndStops)
{
    {
        // A listing is known by its ASIN together with its sponsored flag, so page 1 yields three
        // hits although A2 is there twice. Page 2 adds just A3, making four. Page 3 brings nothing
        // new and ends the sweep, yet still counts as read.
        SearchSweep sweep;
        EXPECT_TRUE(sweep.add_page(1, page({hit("A1", "a"), hit("A2", "b", true), hit("A2", "b")})));
        EXPECT_TRUE(sweep.add_page(2, page({hit("A2", "b", true), hit("A3", "c")})));
        EXPECT_FALSE(sweep.add_page(3, page({hit("A1", "a"), hit("A3", "c")})));
        EXPECT_EQ(sweep.pages_read(), 3u);
        EXPECT_EQ(sweep.note(), "page 3 repeated listings already seen, so the sweep stopped there");
        const auto hits = sweep.take_hits();
        ASSERT_EQ(hits.size(), 4u);
        EXPECT_EQ(hits[3].asin, "A3");
        EXPECT_EQ(hits[3].position, 4u);
    }
    {
        // With an empty first page there is nothing to report, so the page's own note is kept and
        // no page counts as read.
        SearchSweep sweep;
        EXPECT_FALSE(sweep.add_page(1, page({}, "no result cards on the page")));
        EXPECT_EQ(sweep.note(), "no result cards on the page");
        EXPECT_EQ(sweep.pages_read(), 0u);
    }
    {
        // On a later page the sweep's own sentence replaces the page's note, because listings were
        // already found.
        SearchSweep sweep;
        EXPECT_TRUE(sweep.add_page(1, page({hit("A1", "a")})));
        EXPECT_FALSE(sweep.add_page(2, page({}, "no result cards on the page")));
        EXPECT_EQ(sweep.note(), "page 2 had no listings, so the sweep stopped there");
    }
}

TEST(AmazonSearch, BlockedReportKeepsEarlierPages)
{
    SearchSweep sweep;
    sweep.add_page(1, page({hit("A1", "Cute Cats", false, 10, 5), hit("A2", "Cute Cats", false, 70, 7)}));
    sweep.add_page(2, page({hit("A3", "Dogs", false, 20)}));
    EXPECT_FALSE(sweep.add_page(3, {true, "verification page", {}}));
    // The blocked third page ends the sweep but the three earlier hits stay, and the median of 10,
    // 70 and 20 is 20. The fixed note replaces the page's "verification page", and the suggestion
    // passed in is dropped. "cats" is the query itself, which leaves "cute" as the one theme. The
    // address is that of the first page.
    const auto report = search_report("", " cats ", Scope::books, Sort::relevance, std::move(sweep), {"cats for kids"});
    EXPECT_TRUE(report.blocked);
    EXPECT_EQ(report.note, blocked_search_note);
    EXPECT_EQ(report.pages_read, 2u);
    EXPECT_EQ(report.hits.size(), 3u);
    EXPECT_TRUE(report.suggestions.empty());
    EXPECT_EQ(phrases(report.themes), (std::vector<std::string>{"cute=2"}));
    EXPECT_EQ(report.summary.median_reviews, 20u);
    EXPECT_EQ(report.query, "cats");
    EXPECT_EQ(report.domain, "www.amazon.com");
    EXPECT_EQ(report.url, "https://www.amazon.com/s?k=cats&i=stripbooks");
    EXPECT_EQ(report.fetched_at.size(), 20u);
}

TEST(AmazonCompletions, ShorterQueriesUntilEnough)
{
    std::vector<std::string> asked;
    const auto answers = [&](const std::string& query) -> std::vector<std::string> {
        asked.push_back(query);
        if (query == "cat mom gifts for")
            return {"cat mom gifts for women", "Cat Mom Gifts For", " cat mom gifts for  ", "cat mom gifts for her",
                "cat mom gifts for kids", "cat mom gifts for men"};
        if (query == "cat mom gifts")
            return {"CAT MOM GIFTS FOR WOMEN", "cat mom gifts mug"};
        // Other queries get eleven answers. Five completions are already held when "cat mom" is
        // asked, so the limit of twelve lets in a1 to a7 and cuts the rest.
        return {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11"};
    };
    // The last word is dropped for each further query. Comparison ignores case and outer spaces:
    // two of the first six answers merely repeat the query and are left out, and "CAT MOM GIFTS
    // FOR WOMEN" is a duplicate from the query before.
    EXPECT_EQ(merge_completions("  cat mom gifts for ", answers),
        (std::vector<std::string>{"cat mom gifts for women", "cat mom gifts for her", "cat mom gifts for kids",
            "cat mom gifts for men", "cat mom gifts mug", "a1", "a2", "a3", "a4", "a5", "a6", "a7"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"cat mom gifts for", "cat mom gifts", "cat mom"}));

    asked.clear();
    // A single word leaves nothing shorter to ask, so one query is made; a blank query below makes
    // none.
    EXPECT_EQ(merge_completions("dinosaur", answers).size(), 11u);
    EXPECT_EQ(asked.size(), 1u);
    asked.clear();
    EXPECT_TRUE(merge_completions("   ", answers).empty());
    EXPECT_TRUE(asked.empty());
}

// An ASIN is trimmed and upper-cased, then must be 8 to 14 ASCII letters or digits. The rejected
// values have 7 and 15 characters, or a hyphen, an inner space or an accented letter at an
// otherwise fitting length.
TEST(AmazonProduct, AsinNormalForm)
{
    EXPECT_EQ(normal_asin("  b0xq7kz2lm "), "B0XQ7KZ2LM");
    EXPECT_EQ(normal_asin("12345678"), "12345678");
    EXPECT_EQ(normal_asin("ABCDEFGHIJ1234"), "ABCDEFGHIJ1234");
    for (const char* bad : {"1234567", "ABCDEFGHIJ12345", "B0-XQ7KZ2L", "B0XQ7 KZ2L", "bé1234567"}) {
        try {
            normal_asin(bad);
            // Reached only when the call did not throw; the try block is used so that the message
            // can be examined as well.
            ADD_FAILURE() << bad;
        } catch (const Error& error) {
            EXPECT_TRUE(std::string(error.what()).ends_with(" does not look like an ASIN")) << error.what();
        }
    }
    EXPECT_EQ(product_page_url("amazon.de", "B0XQ7KZ2LM"), "https://www.amazon.de/dp/B0XQ7KZ2LM");
}

TEST(AmazonProduct, ReportNotes)
{
    research::RawProduct blocked;
    blocked.blocked = true;
    blocked.note = "verification page";
    // The blocked page yields no ASIN, so the report takes the one that was asked for. Its note is
    // replaced by the fixed one, whereas the note of an unblocked page passes through unchanged.
    const auto report = product_report(blocked, "B0XQ7KZ2LM", "https://www.amazon.com/dp/B0XQ7KZ2LM");
    EXPECT_TRUE(report.blocked);
    EXPECT_EQ(report.note, blocked_product_note);
    EXPECT_EQ(report.asin, "B0XQ7KZ2LM");

    research::RawProduct other;
    other.note = "not a product page";
    EXPECT_EQ(product_report(other, "B0XQ7KZ2LM", "u").note, "not a product page");
}

TEST(AmazonPageValues, HostileTextsAreCutToTheirLimit)
{
    // A title of 10,000 two-byte letters: cut on a character boundary.
    const std::string long_title(20000 - 2, 'x');
    std::string title;
    for (int i = 0; i < 10000; ++i)
        title += "\u00E9";
    research::RawSearch search = page({hit("B0AAA11111", title)});
    search.hits[0].author = long_title;
    clip_page_texts(search);
    // The limit counts characters, not bytes: the two-byte letters keep twice as many bytes as the
    // plain ones in the author field.
    EXPECT_EQ(search.hits[0].title.size(), 2 * max_page_text_characters);
    EXPECT_EQ(search.hits[0].author.size(), max_page_text_characters);
    EXPECT_EQ(search.hits[0].asin, "B0AAA11111");

    research::RawProduct product;
    product.title = title;
    // Labels and values inside the details are cut one by one, so a short value beside an overlong
    // label stays whole.
    product.details = {{long_title, "short"}};
    clip_page_texts(product);
    EXPECT_EQ(product.title.size(), 2 * max_page_text_characters);
    EXPECT_EQ(product.details[0].label.size(), max_page_text_characters);
    EXPECT_EQ(product.details[0].value, "short");
}
