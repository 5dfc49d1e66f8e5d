/*
 * Turns the loose words of tool arguments into enum values, and saved records into list rows and
 * JSON text and back. The word and label arrays are indexed by enumerator value, and research_item
 * builds its row texts from them. Writing and reading go through the tables and the codec of
 * research/fields.hpp, which must be included before the templates are used here.
 */
#include "research/records.hpp"

#include "json/record_text_reader.hpp"
#include "json/record_text_writer.hpp"
#include "research/fields.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace folvyn::research {

namespace {

// These words become part of record ids and so of file names; another word would lead the same
// search to a new file. They must keep to ASCII letters, digits and hyphens, or is_research_id
// rejects the id.
constexpr std::array<std::string_view, 3> scope_id_words{"all", "books", "kindle"};
constexpr std::array<std::string_view, 6> sort_id_words{"rel", "top", "new", "cheap", "dear", "rated"};
constexpr std::array<std::string_view, 3> scope_labels{"All departments", "Print", "Kindle"};
constexpr std::array<std::string_view, 6> sort_labels{
    "Relevance", "Best selling", "Newest", "Cheapest", "Priciest", "Best rated"};

// " · " between the parts of a row's texts.
constexpr std::string_view dot = " \u00B7 ";

std::string plural(std::size_t count, std::string_view word)
{
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

} // namespace

Scope parse_scope(const std::optional<std::string>& text)
{
    if (!text)
        return Scope::books;
    // The comparison is exact, so "Kindle" with a capital falls through to books. "books" needs no
    // test of its own because it is the default.
    if (*text == "all" || *text == "aps")
        return Scope::all;
    if (*text == "kindle" || *text == "digital-text")
        return Scope::kindle;
    return Scope::books;
}

Sort parse_sort(const std::optional<std::string>& text)
{
    if (!text)
        return Sort::relevance;
    // Holds both the short and the JSON spelling where they differ. "relevance" is left out
    // because the fallback already gives it.
    static constexpr std::array<std::pair<std::string_view, Sort>, 7> words{{
        {"bestselling", Sort::best_selling},
        {"best-selling", Sort::best_selling},
        {"newest", Sort::newest_arrivals},
        {"newest-arrivals", Sort::newest_arrivals},
        {"price-low", Sort::price_low},
        {"price-high", Sort::price_high},
        {"rating", Sort::rating},
    }};
    for (const auto& [word, sort] : words) {
        if (*text == word)
            return sort;
    }
    return Sort::relevance;
}

// The enumerator's value is the index, with no range check, so each array needs one entry per
// enumerator in declaration order. The views point at string literals and stay valid for the life
// of the process.
std::string_view scope_id_word(Scope scope) { return scope_id_words[static_cast<std::size_t>(scope)]; }
std::string_view sort_id_word(Sort sort) { return sort_id_words[static_cast<std::size_t>(sort)]; }
std::string_view scope_label(Scope scope) { return scope_labels[static_cast<std::size_t>(scope)]; }
std::string_view sort_label(Sort sort) { return sort_labels[static_cast<std::size_t>(sort)]; }

ResearchItem research_item(std::string id, const Research& record)
{
    ResearchItem item;
    item.id = std::move(id);
    if (const auto* search = std::get_if<SearchReport>(&record)) {
        item.kind = JsonCodec<Research>::search_kind;
        item.label = search->query;
        item.domain = search->domain;
        item.qualifier = std::string(scope_label(search->scope)) + std::string(dot) + std::string(sort_label(search->sort));
        // With 48 hits, 3 pages, a median of 120 and 7 weak rivals this gives "48 listings over 3
        // pages · median 120 reviews · 7 under 50".
        item.detail = std::to_string(search->hits.size()) + " listings over " + plural(search->pages_read, "page")
            + std::string(dot) + "median " + std::to_string(search->summary.median_reviews) + " reviews"
            + std::string(dot) + std::to_string(search->summary.weak_rivals) + " under 50";
        item.saved_at = search->fetched_at;
    } else {
        const auto& run = std::get<IdeaRun>(record);
        item.kind = JsonCodec<Research>::ideas_kind;
        item.label = run.niche.empty() ? "Agent's own choice" : run.niche;
        item.domain = run.domain;
        item.qualifier = "Agent run";
        item.detail = plural(run.report.ideas.size(), "idea") + std::string(dot)
            + std::to_string(run.report.steps.size()) + " tool calls over " + std::to_string(run.report.rounds)
            + " rounds";
        item.saved_at = run.fetched_at;
    }
    return item;
}

void sort_research_items(std::vector<ResearchItem>& items)
{
    // Damaged rows have an empty saved_at, which is less than any other text, so they end up last.
    std::ranges::stable_sort(items, [](const ResearchItem& a, const ResearchItem& b) { return a.saved_at > b.saved_at; });
}

std::string research_file_text(const Research& record)
{
    std::string out;
    write_json_pretty(out, record);
    return out;
}

std::string research_text(const Research& record) { return to_json_compact(record); }

Research research_from_text(std::string_view text)
{
    try {
        return read_tagged_research(text);
    } catch (const Error&) {
        // Whatever the tagged reading met, the text is read again as a
        // plain search report, and only that reading's error is reported.
    }
    // Stands outside the try block so that its error reaches the caller: file_row makes a
    // "damaged" row of it, and load_research_record adds the record's id.
    return from_json_text<SearchReport>(text);
}

} // namespace folvyn::research
