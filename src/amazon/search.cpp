/*
 * Runs a search over several result pages in one browser tab and condenses the listings into a
 * report. search_amazon opens and reads the pages in order and hands each to SearchSweep, which
 * drops repeats and says whether to go on. Unless the sweep was blocked, the same tab then fetches
 * search suggestions. search_report takes the collected hits and derives themes and figures from
 * them. The text helpers work on lower-case ASCII words, so a phrase is one word or two joined by
 * a single space.
 */
#include "amazon/search.hpp"

#include "amazon/completions.hpp"
#include "amazon/page_values.hpp"
#include "amazon/store_host.hpp"
#include "amazon/store_tab.hpp"
#include "base/error.hpp"
#include "base/unicode.hpp"
#include "base/url.hpp"
#include "platform/timestamps.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <thread>
#include <utility>

namespace folvyn::amazon {

namespace {

// Pause between result pages, as a shopper paging through would.
constexpr std::chrono::milliseconds page_interval{1100};
// Higher page numbers in an address are written as this.
constexpr std::uint32_t max_page_number = 20;
constexpr std::size_t max_themes = 14;
constexpr std::uint32_t weak_rival_reviews = 50;

// Compared with the word as written in the title, before any plural ending is cut, so singular and
// plural forms each need an entry.
constexpr std::string_view theme_stop_words[] = {"a", "an", "the", "and", "or", "of", "with", "to", "in", "on", "at",
    "by", "from", "your", "you", "it", "its", "this", "that", "these", "those", "&", "-", "vol", "volume", "edition",
    "includes", "including", "featuring", "perfect", "great", "best", "new", "book", "books", "page", "pages", "age",
    "ages", "more"};

std::string_view sort_key(research::Sort sort)
{
    switch (sort) {
    case research::Sort::best_selling:
        return "exact-aware-popularity-rank";
    case research::Sort::newest_arrivals:
        return "date-desc-rank";
    case research::Sort::price_low:
        return "price-asc-rank";
    case research::Sort::price_high:
        return "price-desc-rank";
    case research::Sort::rating:
        return "review-rank";
    case research::Sort::relevance:
        break;
    }
    // An empty key tells search_page_url to leave the sort parameter out.
    return {};
}

std::string singular(std::string_view word)
{
    // A rough cut that only has to treat both sides of a comparison alike: "cats" becomes "cat",
    // while "glass" and the three-letter "gas" stay.
    if (word.size() > 3 && word.ends_with('s') && !word.ends_with("ss"))
        word.remove_suffix(1);
    return std::string(word);
}

bool countable(std::string_view word)
{
    return word.size() >= 3 && std::ranges::find(theme_stop_words, word) == std::end(theme_stop_words);
}

std::size_t word_count(std::string_view phrase)
{
    // Relies on single spaces between words: "large print" has one space and so counts as 2.
    return std::size_t(std::ranges::count(phrase, ' ')) + 1;
}

// Compares whole words, so "word search" holds "word" but not "sear". After the last word, end is
// the phrase's size and start moves past it, which ends the loop.
bool has_word(std::string_view phrase, std::string_view word)
{
    std::size_t start = 0;
    while (start <= phrase.size()) {
        const std::size_t end = std::min(phrase.find(' ', start), phrase.size());
        if (phrase.substr(start, end - start) == word)
            return true;
        start = end + 1;
    }
    return false;
}

double round_to(double value, double scale)
{
    // The scale is the number of steps in one unit: 100 turns 12.347 into 12.35, and 10 turns 4.46
    // into 4.5.
    return std::round(value * scale) / scale;
}

} // namespace

std::string_view scope_index(research::Scope scope)
{
    switch (scope) {
    case research::Scope::all:
        return "aps";
    case research::Scope::kindle:
        return "digital-text";
    case research::Scope::books:
        break;
    }
    return "stripbooks";
}

std::string search_page_url(
    std::string_view domain, std::string_view query, research::Scope scope, research::Sort sort, std::uint32_t page)
{
    // The query is percent-encoded so that a "&" or "=" in it cannot start another parameter. For
    // "puzzles" in books, best selling, page 3, the path is
    // "/s?k=puzzles&i=stripbooks&s=exact-aware-popularity-rank&page=3".
    std::string url = "https://" + amazon_store_host(domain) + "/s?k=" + percent_encode(trim_white_space(query)) + "&i=";
    url += scope_index(scope);
    if (const std::string_view key = sort_key(sort); !key.empty())
        url += "&s=" + std::string(key);
    // Pages 0 and 1 both give the address without a page number.
    if (page > 1)
        url += "&page=" + std::to_string(std::min(page, max_page_number));
    return url;
}

std::vector<std::string> title_words(std::string_view text)
{
    std::string lowered = to_lower_full(text);
    std::vector<std::string> words;
    std::string word;
    for (char c : lowered) {
        // Any other byte ends a word, including those of a non-ASCII letter: "Large-Print Vol. 2"
        // gives "large", "print", "vol" and "2", and "café" gives "caf".
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    // A text that ends in a letter or digit leaves its last word here.
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// Takes its own copy because it sorts. {4, 1, 3} gives 3, {1, 2, 3, 10} gives (2 + 3) / 2 = 2.5,
// and an empty list gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Returns whether the caller should read another page. Each false leaves the blocked flag or a
// note behind, and hits from earlier pages are kept in every case.
bool SearchSweep::add_page(std::uint32_t number, research::RawSearch page)
{
    if (page.blocked) {
        m_blocked = true;
        return false;
    }
    if (page.hits.empty()) {
        // An empty first page means the search itself found nothing, so the page's own note
        // explains it; on a later page the results have simply run out.
        m_note = number == 1 ? std::move(page.note)
                             : "page " + std::to_string(number) + " had no listings, so the sweep stopped there";
        return false;
    }
    // The same ASIN may stand twice, once sponsored and once organic.
    bool appended = false;
    for (research::Hit& hit : page.hits) {
        // m_hits grows inside the loop, so repeats within this page are caught as well as those
        // from earlier pages.
        const bool seen = std::ranges::any_of(
            m_hits, [&](const research::Hit& h) { return h.asin == hit.asin && h.sponsored == hit.sponsored; });
        if (seen)
            continue;
        m_hits.push_back(std::move(hit));
        appended = true;
    }
    // A page made up only of repeats still counts as read; a blocked or empty one returned before
    // this.
    ++m_pages_read;
    if (!appended) {
        m_note = "page " + std::to_string(number) + " repeated listings already seen, so the sweep stopped there";
        return false;
    }
    return true;
}

std::vector<research::Hit> SearchSweep::take_hits()
{
    // This empties the sweep, so it is meant to be called once, after the last page. Positions
    // then run from 1 across all pages and replace those the hits came with.
    std::vector<research::Hit> hits = std::move(m_hits);
    for (std::size_t i = 0; i < hits.size(); ++i)
        hits[i].position = std::uint32_t(i + 1);
    return hits;
}

research::Summary summarize_hits(const std::vector<research::Hit>& hits)
{
    research::Summary summary;
    std::vector<double> prices;
    std::vector<double> reviews;
    std::vector<double> ratings;
    bool any_organic = false;
    summary.fewest_reviews = 0;
    for (const research::Hit& hit : hits) {
        if (hit.sponsored) {
            ++summary.sponsored;
            // Sponsored hits are only counted; the medians, fewest reviews and weak rivals
            // describe organic hits alone.
            continue;
        }
        ++summary.organic;
        // A price or rating of 0 is left out so that it cannot pull the median down, whereas 0
        // reviews is a real figure and is kept below.
        if (hit.price > 0)
            prices.push_back(hit.price);
        if (hit.rating > 0)
            ratings.push_back(hit.rating);
        reviews.push_back(hit.reviews);
        // The flag marks the first organic hit, since a starting 0 could not be told from a
        // listing with no reviews. Reviews of 10, 40 and 300 give fewest 10, median 40 and two
        // weak rivals.
        summary.fewest_reviews = any_organic ? std::min(summary.fewest_reviews, hit.reviews) : hit.reviews;
        any_organic = true;
        if (hit.reviews < weak_rival_reviews)
            ++summary.weak_rivals;
    }
    summary.median_price = round_to(median(std::move(prices)), 100);
    // An even count can give a half, which is rounded up: 10 and 41 give 25.5, stored as 26.
    summary.median_reviews = std::uint32_t(std::round(median(std::move(reviews))));
    summary.median_rating = round_to(median(std::move(ratings)), 10);
    return summary;
}

std::vector<research::Theme> title_themes(std::string_view query, const std::vector<research::Hit>& hits)
{
    std::set<std::string> query_words;
    for (const std::string& word : title_words(trim_white_space(query)))
        query_words.insert(singular(word));
    // The searched words would top any list, so they are left out in singular and plural form: a
    // query with "cats" also excludes "cat".
    const auto counted = [&](const std::string& word) { return countable(word) && !query_words.contains(singular(word)); };

    std::map<std::string, std::uint32_t> counts;
    // The views point into hits, which outlives this set.
    std::set<std::string_view> asins;
    for (const research::Hit& hit : hits) {
        // A listing shown both as sponsored and as organic must count once, or its title alone
        // would reach the threshold of two.
        if (!asins.insert(hit.asin).second)
            continue;
        const std::vector<std::string> words = title_words(hit.title);
        // A set, so a word that a title repeats still adds one. Each count is therefore a number
        // of listings.
        std::set<std::string> phrases;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (!counted(words[i]))
                continue;
            phrases.insert(words[i]);
            // Only direct neighbours form a pair, and both must count: "cats and dogs" gives
            // "cats" and "dogs" but not "cats dogs".
            if (i + 1 < words.size() && counted(words[i + 1]))
                phrases.insert(words[i] + " " + words[i + 1]);
        }
        for (const std::string& phrase : phrases)
            ++counts[phrase];
    }

    std::vector<research::Theme> candidates;
    for (auto& [phrase, count] : counts) {
        if (count >= 2)
            candidates.push_back({phrase, count});
    }
    // The selection below depends on this order: at equal counts the longer phrase comes first, so
    // it is already selected when its single words are tried. The alphabetical tie-break makes the
    // result repeatable.
    std::ranges::sort(candidates, [](const research::Theme& a, const research::Theme& b) {
        if (a.count != b.count)
            return a.count > b.count;
        if (word_count(a.phrase) != word_count(b.phrase))
            return word_count(a.phrase) > word_count(b.phrase);
        return a.phrase < b.phrase;
    });

    // A word is not shown again beside a longer phrase that holds it at least as often.
    std::vector<research::Theme> selected;
    for (research::Theme& candidate : candidates) {
        if (selected.size() == max_themes)
            break;
        // With "print" 7, "large print" 5 and "large" 5, "print" stays because it is more frequent
        // than the pair, and "large" is dropped as covered.
        const bool covered = std::ranges::any_of(selected, [&](const research::Theme& s) {
            return s.count >= candidate.count && word_count(s.phrase) > word_count(candidate.phrase)
                && has_word(s.phrase, candidate.phrase);
        });
        if (!covered)
            selected.push_back(std::move(candidate));
    }
    return selected;
}

research::SearchReport search_report(std::string_view domain, std::string_view query, research::Scope scope,
    research::Sort sort, SearchSweep sweep, std::vector<std::string> suggestions)
{
    research::SearchReport report;
    report.query = std::string(trim_white_space(query));
    report.scope = scope;
    report.sort = sort;
    report.domain = amazon_store_host(domain);
    report.url = search_page_url(domain, query, scope, sort, 1);
    report.pages_read = sweep.pages_read();
    report.blocked = sweep.blocked();
    report.note = report.blocked ? std::string(blocked_search_note) : sweep.note();
    report.hits = sweep.take_hits();
    // Suggestions are not reported for a blocked search, even if the caller passed some.
    if (!report.blocked)
        report.suggestions = std::move(suggestions);
    // Themes and summary read report.hits, so they must follow take_hits.
    report.themes = title_themes(report.query, report.hits);
    report.summary = summarize_hits(report.hits);
    report.fetched_at = platform::now_timestamp();
    return report;
}

research::SearchReport search_amazon(const settings::BrowserLaunch& launch, std::string_view domain,
    std::string_view query, research::Scope scope, research::Sort sort, std::uint32_t pages)
{
    const std::string_view trimmed = trim_white_space(query);
    if (trimmed.empty())
        throw Error("nothing to search for");
    // A request for 0 pages still reads one.
    const std::uint32_t bounded = std::clamp<std::uint32_t>(pages, 1, max_search_pages);

    // Opens the first result page, so the loop navigates only from page 2 on. The store must
    // outlive tab, which refers to its session.
    StoreTab store(launch, search_page_url(domain, trimmed, scope, sort, 1));
    chrome::CdpSession& tab = store.session();
    SearchSweep sweep;
    auto last_read = std::chrono::steady_clock::now();
    for (std::uint32_t number = 1; number <= bounded; ++number) {
        if (number > 1) {
            // The pause runs from the end of the last read, so time already spent since then is
            // not added to it.
            std::this_thread::sleep_until(last_read + page_interval);
            store.open(search_page_url(domain, trimmed, scope, sort, number));
        }
        research::RawSearch page = read_page_value<research::RawSearch>(tab, search_page_script);
        last_read = std::chrono::steady_clock::now();
        if (!sweep.add_page(number, std::move(page)))
            break;
    }
    std::vector<std::string> suggestions;
    // The completion request is sent from the store page still open in the tab, so it comes after
    // the sweep and before store goes away.
    if (!sweep.blocked())
        suggestions = fetch_search_completions(tab, trimmed, scope);
    return search_report(domain, trimmed, scope, sort, std::move(sweep), std::move(suggestions));
}

} // namespace folvyn::amazon
