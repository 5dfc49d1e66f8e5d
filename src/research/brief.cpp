/*
 * Turns market research results into a plain-text brief. idea_brief_text chooses the search that
 * best fits a query and passes it, with the report's products, to research_brief_text, which
 * appends its sections in a fixed order. The headline, the market figures and the closing advice
 * are always present; the sections between them appear only when there is something to list.
 * Nothing is sorted or recalculated here, so the order and the numbers are those of the report.
 */
#include "research/brief.hpp"

#include "base/unicode.hpp"

#include <array>
#include <charconv>
#include <cstdio>

namespace folvyn::research {

namespace {

// Entries beyond these caps are dropped in the report's order, so the first ones win.
constexpr std::size_t max_titles = 14;
constexpr std::size_t max_descriptions = 3;
constexpr std::size_t description_characters = 700;

// Indexed by the numeric value of the search's scope, without a range check: the order and number
// of entries must follow the enumerators. The same holds for sort_words and the sort.
constexpr std::array<std::string_view, 3> scope_words{"all departments", "print books", "Kindle"};
constexpr std::array<std::string_view, 6> sort_words{"Amazon's default relevance order", "best-selling order",
    "newest-arrivals order", "cheapest-first order", "most-expensive-first order", "highest-rated order"};

constexpr std::string_view closing
    = "Use this as the shape of the market, not as material. Match what it expects \u2014 the page count, the price "
      "bracket, the reading level, the promises the titles make \u2014 and then pick a subject none of the titles "
      "above already owns. Do not reuse their titles, their wording, or their specific subjects: a book that "
      "averages page one has no reason to be bought over the listings already there.\n";

// The shortest decimal form that reads back the same: 4.5, 4.
std::string shortest(double value)
{
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room. to_chars writes no terminating null, so the end comes from result.ptr.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Keeps trailing zeros, as a price needs: 12.5 gives "12.50", where shortest would give "12.5".
std::string two_decimals(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// The date part of a time stamp: its first ten bytes, or all of it when it
// is shorter or the cut would split a character.
std::string_view date_part(std::string_view stamp)
{
    // "2031-04-05T10:20:30Z" gives "2031-04-05". The mask test spots a UTF-8 continuation byte
    // right after the cut.
    if (stamp.size() < 10 || (stamp.size() > 10 && (static_cast<unsigned char>(stamp[10]) & 0xC0) == 0x80))
        return stamp;
    return stamp.substr(0, 10);
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string normalised(std::string_view text) { return to_lower_full(trim_white_space(text)); }

// Tries the loosest match last: an equal query, then one that contains the other, then the first
// search. The answer points into the report and is valid only as long as that is; it is null only
// when there are no searches.
const SearchReport* pick_search(const IdeaReport& report, std::string_view query)
{
    if (report.searches.empty())
        return nullptr;
    const std::string wanted = normalised(query);
    if (wanted.empty())
        return &report.searches.front();
    // A full pass for equality comes first, so "large print sudoku" finds its own search even when
    // a search for "sudoku" stands before it.
    for (const SearchReport& search : report.searches) {
        if (normalised(search.query) == wanted)
            return &search;
    }
    for (const SearchReport& search : report.searches) {
        const std::string own = normalised(search.query);
        if (own.find(wanted) != std::string::npos || wanted.find(own) != std::string::npos)
            return &search;
    }
    // An unmatched query still gets a brief; its headline names the query that was really
    // searched.
    return &report.searches.front();
}

} // namespace

std::string research_brief_text(const SearchReport& search, const std::vector<ProductReport>& products)
{
    std::string out = "Live Amazon check on " + search.domain + ", searching "
        + std::string(scope_words[static_cast<std::size_t>(search.scope)]) + " for " + quoted(search.query) + " in "
        + std::string(sort_words[static_cast<std::size_t>(search.sort)]) + ". " + std::to_string(search.pages_read)
        + (search.pages_read == 1 ? " page" : " pages") + " read, " + std::to_string(search.hits.size())
        + " listings, on " + std::string(date_part(search.fetched_at)) + ".\n\n";

    std::size_t titles = 0;
    for (const Hit& hit : search.hits) {
        // Skipped before the cap is tested, so advertisements take none of the 14 places.
        if (hit.sponsored)
            continue;
        if (titles == max_titles)
            break;
        // The first listed title brings the heading with it, so a search with only sponsored hits
        // gets no empty section.
        if (titles++ == 0)
            out += "Titles already selling here:\n";
        out += "  - " + std::string(trim_white_space(hit.title)) + " \u2014 "
            + (hit.price_text.empty() ? std::string("no price") : hit.price_text) + ", " + std::to_string(hit.reviews)
            + " reviews";
        // A rating of 0 counts as no rating and is left out.
        if (hit.rating > 0)
            out += ", rated " + shortest(hit.rating);
        out += '\n';
    }
    if (titles > 0)
        out += '\n';

    // These figures are taken as they come, and the limit of 50 reviews is only wording here: it
    // has to agree with how weak_rivals was counted.
    const Summary& summary = search.summary;
    out += "What this market expects: median price " + two_decimals(summary.median_price) + ", median rating "
        + shortest(summary.median_rating) + ", median " + std::to_string(summary.median_reviews)
        + " reviews (quietest listing " + std::to_string(summary.fewest_reviews) + "). "
        + std::to_string(summary.weak_rivals) + " of " + std::to_string(summary.organic)
        + " organic listings have under 50 reviews.\n";

    std::string lengths;
    for (const ProductReport& product : products) {
        // A length of 0 counts as unknown and would mislead in the list.
        if (product.print_length == 0)
            continue;
        lengths += (lengths.empty() ? "" : ", ") + std::to_string(product.print_length);
    }
    if (!lengths.empty())
        out += "Interior length of the listings inspected: " + lengths + " pages.\n";

    std::size_t described = 0;
    for (const ProductReport& product : products) {
        const std::string_view description = trim_white_space(product.description);
        // Products without a description use up none of the three places, so later ones can still
        // fill them.
        if (description.empty())
            continue;
        if (described == max_descriptions)
            break;
        if (described++ == 0)
            out += "\nHow these books describe themselves:\n";
        out += "  - " + quoted(trim_white_space(product.title)) + " \u2014 "
            + first_characters(description, description_characters) + '\n';
    }

    if (!search.themes.empty()) {
        out += "\nPhrases these titles keep using (how many titles use each):\n  ";
        // Each entry reads like "large print" x4, with commas between entries.
        for (std::size_t i = 0; i < search.themes.size(); ++i) {
            out += (i == 0 ? "" : ", ") + quoted(search.themes[i].phrase) + " x"
                + std::to_string(search.themes[i].count);
        }
        out += '\n';
    }

    if (!search.suggestions.empty()) {
        out += "\nRelated searches shoppers actually type: ";
        for (std::size_t i = 0; i < search.suggestions.size(); ++i)
            out += (i == 0 ? "" : ", ") + search.suggestions[i];
        out += ".\n";
    }

    out += '\n';
    out += closing;
    return out;
}

std::string idea_brief_text(const IdeaReport& report, std::string_view query)
{
    const SearchReport* search = pick_search(report, query);
    // A report without searches gives an empty text, which callers can tell from a brief because a
    // brief always has its headline. The products go in whole, not narrowed to the chosen search.
    return search ? research_brief_text(*search, report.products) : std::string();
}

} // namespace folvyn::research
