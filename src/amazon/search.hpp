#pragma once

// One Amazon search read in the user's browser: result pages swept one after
// another in a single tab, their listings merged, the recurring title
// phrases counted and the figures of the organic listings worked out.

#include "research/records.hpp"
#include "settings/browser_launch.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::amazon {

// Pages read of one search: 0 counts as 1, more than 10 as 10.
inline constexpr std::uint32_t max_search_pages = 10;

inline constexpr std::string_view blocked_search_note =
    "Amazon asked the browser to verify itself. Switch to the browser window, clear the check, then search again.";

// "https://<store host>/s?k=<query>&i=<index>[&s=<sort key>][&page=<n>]":
// the query trimmed and percent-encoded; page 1 has no "&page=", higher
// numbers are written at most 20.
// The store's index of a scope, for searches and completions alike: "aps",
// "stripbooks" or "digital-text".
std::string_view scope_index(research::Scope scope);

std::string search_page_url(
    std::string_view domain, std::string_view query, research::Scope scope, research::Sort sort, std::uint32_t page);

// The lower-cased text split at every character that is not an ASCII letter
// or digit, repeats kept.
std::vector<std::string> title_words(std::string_view text);

// 0 for none; the middle value, or the mean of the two middle values.
double median(std::vector<double> values);

// The merging of result pages, apart from the browser. Feed the pages in
// order; add_page answers whether the sweep goes on to the next page.
class SearchSweep {
public:
    bool add_page(std::uint32_t number, research::RawSearch page);

    bool blocked() const { return m_blocked; }
    std::uint32_t pages_read() const { return m_pages_read; }
    const std::string& note() const { return m_note; }
    // The merged hits, numbered from 1 in list order.
    std::vector<research::Hit> take_hits();

private:
    std::vector<research::Hit> m_hits;
    std::string m_note;
    std::uint32_t m_pages_read = 0;
    bool m_blocked = false;
};

// The figures over the organic (not sponsored) hits.
research::Summary summarize_hits(const std::vector<research::Hit>& hits);

// At most 14 phrases of one or two title words found in two or more titles
// (one title per ASIN), leaving out the query's words and the stop words.
std::vector<research::Theme> title_themes(std::string_view query, const std::vector<research::Hit>& hits);

// The report of a finished sweep; fetchedAt is taken now.
research::SearchReport search_report(std::string_view domain, std::string_view query, research::Scope scope,
    research::Sort sort, SearchSweep sweep, std::vector<std::string> suggestions);

// Sweeps up to `pages` result pages of the query (1.1 s apart) in one tab of
// the profile's browser and adds the store's completions. Throws "nothing to
// search for" for a blank query before the browser is touched; the errors of
// the browser, the navigation and the page script pass through unchanged.
// A verification page or a page that no longer reads as result cards gives a
// report with its note, not an error.
research::SearchReport search_amazon(const settings::BrowserLaunch& launch, std::string_view domain,
    std::string_view query, research::Scope scope, research::Sort sort, std::uint32_t pages);

} // namespace folvyn::amazon
