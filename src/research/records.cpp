#include "research/records.hpp"

#include "json/json_messages.hpp"
#include "json/json_scan.hpp"
#include "json/record_text_reader.hpp"
#include "json/record_text_writer.hpp"
#include "research/fields.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace folvyn::research {

namespace {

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

enum class Kind { search, ideas };

// The value of "kind" at the reader's position: exactly "search" or "ideas".
Kind read_kind(JsonTextReader& reader)
{
    const std::string_view name = reader.read_string_view("variant identifier");
    if (name == JsonCodec<Research>::search_kind)
        return Kind::search;
    if (name == JsonCodec<Research>::ideas_kind)
        return Kind::ideas;
    throw JsonTextError(
        unknown_variant_message(name, {JsonCodec<Research>::search_kind, JsonCodec<Research>::ideas_kind}));
}

// The members after the tag of a record in array form, in declared order.
template <DescribedRecord R>
R read_fields_after_tag(JsonTextReader& reader, bool& first)
{
    R record = record_default<R>();
    for (std::size_t i = 0; i < field_count<R> && reader.next_element(first); ++i)
        record_text::read_member_at(reader, record, i, std::make_index_sequence<field_count<R>>{});
    reader.end_array();
    reader.expect_end();
    return record;
}

Research read_body(Kind kind, std::string_view text)
{
    if (kind == Kind::search)
        return from_json_text<SearchReport>(text);
    return from_json_text<IdeaRun>(text);
}

// The tagged reading: the tag anywhere among an object's members (the first
// pass finds it, the second reads the body by key with the tag skipped as an
// unknown member), or first in an array followed by the body's members.
Research read_tagged(std::string_view text)
{
    JsonTextReader reader(text);
    reader.peek_skipping_white_space();
    const JsonTextReader::Container form = reader.begin_record("struct Research");
    bool first = true;
    if (form == JsonTextReader::Container::array) {
        if (!reader.next_element(first))
            throw JsonTextError(invalid_length_message(0, "struct Research"));
        if (read_kind(reader) == Kind::search)
            return read_fields_after_tag<SearchReport>(reader, first);
        return read_fields_after_tag<IdeaRun>(reader, first);
    }
    std::optional<Kind> kind;
    while (const std::optional<std::string_view> key = reader.next_key(first)) {
        const bool is_tag = *key == "kind";
        reader.expect_colon();
        if (!is_tag) {
            reader.skip_value();
            continue;
        }
        if (kind)
            throw JsonTextError(duplicate_field_message("kind"));
        kind = read_kind(reader);
    }
    reader.end_object();
    reader.expect_end();
    if (!kind)
        throw JsonTextError(missing_field_message("kind"));
    return read_body(*kind, text);
}

} // namespace

Scope parse_scope(const std::optional<std::string>& text)
{
    if (!text)
        return Scope::books;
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
        return read_tagged(text);
    } catch (const Error&) {
        // Whatever the tagged reading met, the text is read again as a
        // plain search report, and only that reading's error is reported.
    }
    return from_json_text<SearchReport>(text);
}

} // namespace folvyn::research
