#pragma once

// The records of market research: what one Amazon search, one product page
// and one research-agent run found, the saved research record that holds a
// search or a run, and the rows of the research list. Plain data; every
// record owns its texts and lists. Their JSON forms are described once in
// research/fields.hpp.

#include "agentloop/records.hpp"
#include "settings/ai_log.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace folvyn::research {

// Which Amazon index a search uses.
enum class Scope : std::uint8_t { all, books, kindle };

// The order of the search results.
enum class Sort : std::uint8_t { relevance, best_selling, newest_arrivals, price_low, price_high, rating };

// One listing of a search result page.
struct Hit {
    std::string asin;
    std::uint32_t position = 0; // place in the report's hits, from 1
    std::string title;
    std::string author;
    std::string binding;
    std::string published;
    std::string price_text;
    double price = 0; // 0 when none was read
    double rating = 0; // 0 when none
    std::uint32_t reviews = 0;
    std::string image;
    bool sponsored = false;
    std::string badge;
    std::string url;

    bool operator==(const Hit&) const = default;
};

// A title phrase that recurs among the hits.
struct Theme {
    std::string phrase;
    std::uint32_t count = 0;

    bool operator==(const Theme&) const = default;
};

// Figures over the organic (not sponsored) hits of one search.
struct Summary {
    std::uint32_t organic = 0;
    std::uint32_t sponsored = 0;
    double median_price = 0;
    std::uint32_t median_reviews = 0;
    std::uint32_t fewest_reviews = 0;
    std::uint32_t weak_rivals = 0; // organic hits with under 50 ratings
    double median_rating = 0;

    bool operator==(const Summary&) const = default;
};

// One Amazon search as read.
struct SearchReport {
    std::string query;
    Scope scope = Scope::books;
    Sort sort = Sort::relevance;
    std::string domain; // the store host searched
    std::string url; // the first result page
    std::uint32_t pages_read = 0;
    std::vector<Hit> hits;
    std::vector<std::string> suggestions;
    std::vector<Theme> themes;
    Summary summary;
    bool blocked = false; // Amazon showed its verification page
    std::string note;
    std::string fetched_at; // UTC time stamp

    bool operator==(const SearchReport&) const = default;
};

struct Rank {
    std::uint64_t rank = 0;
    std::string category;

    bool operator==(const Rank&) const = default;
};

struct Detail {
    std::string label;
    std::string value;

    bool operator==(const Detail&) const = default;
};

// One product page as read.
struct ProductReport {
    std::string asin;
    std::string url;
    std::string title;
    std::string author;
    std::string binding;
    std::string price_text;
    double price = 0;
    double rating = 0;
    std::uint32_t reviews = 0;
    std::uint32_t print_length = 0; // pages
    std::string publication_date;
    std::string publisher;
    std::vector<Rank> ranks;
    std::vector<Detail> details;
    std::string description;
    std::string cover_image;
    std::vector<std::string> images;
    bool blocked = false;
    std::string note;
    std::string fetched_at;

    bool operator==(const ProductReport&) const = default;
};

// One book the research agent proposes.
struct BookIdea {
    std::string topic; // phrased as an instruction to the book planner
    std::string title;
    std::string subtitle;
    std::string audience;
    std::uint32_t design_count = 0;
    std::string why;
    std::string evidence;
    std::string query; // the search words that found it
    std::string risk;

    bool operator==(const BookIdea&) const = default;
};

// One tool call of an agent run (also the payload of "agent-step").
using Step = agentloop::Step;

// Token counts, the same record as the AI call log's.
using Usage = settings::Usage;

// What one research-agent run found and proposes.
struct IdeaReport {
    std::vector<BookIdea> ideas;
    std::string notes;
    std::vector<Step> steps;
    std::uint32_t rounds = 0;
    Usage usage;
    std::uint64_t ms = 0;
    std::vector<SearchReport> searches;
    std::vector<ProductReport> products;

    bool operator==(const IdeaReport&) const = default;
};

// A saved agent run.
struct IdeaRun {
    std::string niche; // trimmed; empty when the agent chose its own
    std::string domain;
    IdeaReport report;
    std::string fetched_at;

    bool operator==(const IdeaRun&) const = default;
};

// A saved research record: a search or an agent run, tagged in its JSON by
// "kind" ("search" or "ideas").
using Research = std::variant<SearchReport, IdeaRun>;

// What the search-page script answers for one result page.
struct RawSearch {
    bool blocked = false;
    std::string note;
    std::vector<Hit> hits;
};

// What the product-page script answers.
struct RawProduct {
    bool blocked = false;
    std::string note;
    std::string title;
    std::string author;
    std::string binding;
    std::string price_text;
    double price = 0;
    double rating = 0;
    std::uint32_t reviews = 0;
    std::uint32_t print_length = 0;
    std::string publication_date;
    std::string publisher;
    std::vector<Rank> ranks;
    std::vector<Detail> details;
    std::string description;
    std::string cover_image;
    std::vector<std::string> images;
};

// One row of the research list.
struct ResearchItem {
    std::string id;
    std::string kind; // "search", "ideas", or "damaged" for a file that does not read
    std::string label;
    std::string domain;
    std::string qualifier;
    std::string detail;
    std::string saved_at;

    bool operator==(const ResearchItem&) const = default;
};

// The lenient readings of the tools' "scope" and "sort" arguments: Amazon's
// own index and order words are accepted too, and anything unknown (or
// absent) is the default. Never fail.
Scope parse_scope(const std::optional<std::string>& text);
Sort parse_sort(const std::optional<std::string>& text);

// The short words of a scope and a sort in search record ids ("books",
// "rel") and their labels in list rows ("Print", "Relevance").
std::string_view scope_id_word(Scope scope);
std::string_view sort_id_word(Sort sort);
std::string_view scope_label(Scope scope);
std::string_view sort_label(Sort sort);

// The list row of a saved record under its id.
ResearchItem research_item(std::string id, const Research& record);

// Newest first: by saved_at compared byte by byte, greatest first; stable,
// so rows saved at the same second keep their listed order.
void sort_research_items(std::vector<ResearchItem>& items);

// The saved file's text (pretty, "kind" first) and the compact text of a
// record (the reply of load_research).
std::string research_file_text(const Research& record);
std::string research_text(const Research& record);

// Reads the text of a saved record. A record tagged "search" or "ideas" (the
// tag anywhere among the members, or first in the array form) reads as that
// kind; any other text is read as a plain search report, so older files
// without a tag still open, and the error is that reading's, placed
// " at line L column C".
Research research_from_text(std::string_view text);

// The first of those readings alone, with its own error: a record tagged by
// "kind", whose every array and object (skipped members included) nests at
// most 127 levels; a record in array form longer than its fields fails with
// "invalid length N, expected M elements in sequence"; a sort or scope may
// also be a one-member object holding an empty object.
Research read_tagged_research(std::string_view text);

} // namespace folvyn::research
