/*
 * These compile-time tables tie each JSON key to a struct member, so one generic reader and writer
 * can serve all the records below without code of their own. The tables nest as the structs do:
 * IdeaRun holds IdeaReport, which holds SearchReport and ProductReport, which in turn hold lists
 * such as Hit and Rank. The codec at the end walks the same tables to put a tag and a body into
 * one object. There is no run-time state, but the specialisations must be visible wherever a
 * record is read or written.
 */
#pragma once

// The JSON description of every research record (json/record.hpp): keys in
// written order, which is also the order of each record's array form. Every
// key may be absent (it takes the default); none accepts null. A saved
// Research record is one object tagged by "kind", written first, with the
// members of its search or run beside it (its JsonCodec); it is read back by
// research_from_text.

#include "agentloop/fields.hpp"
#include "json/enum_text.hpp"
#include "json/record.hpp"
#include "json/record_rules.hpp"
#include "research/records.hpp"
#include "settings/fields.hpp"

#include <array>
#include <string_view>
#include <tuple>
#include <variant>

namespace folvyn {

// The texts stand in the order of the enumerators: Scope::books has the value 1 and "books" is at
// index 1. Reordering the enum means reordering this list and the word and label arrays in
// records.cpp.
template <>
inline constexpr std::array<std::string_view, 3> enum_texts<research::Scope>{"all", "books", "kindle"};
// These are the texts in saved files, apart from the short words used in record ids:
// Sort::best_selling is "best-selling" here but "top" in an id. Changing a text here changes what
// older files must contain to be read.
template <>
inline constexpr std::array<std::string_view, 6> enum_texts<research::Sort>{
    "relevance", "best-selling", "newest-arrivals", "price-low", "price-high", "rating"};

// The same table serves the hits of a RawSearch and those of a saved SearchReport, so a renamed
// key affects both the page script's answer and the files on disk. An absent "price" or "rating"
// reads as 0, which already means that none was found.
template <>
struct RecordInfo<research::Hit> {
    static constexpr std::string_view name = "Hit";
    static constexpr auto fields = std::tuple{
        field("asin", &research::Hit::asin),
        field("position", &research::Hit::position),
        field("title", &research::Hit::title),
        field("author", &research::Hit::author),
        field("binding", &research::Hit::binding),
        field("published", &research::Hit::published),
        field("priceText", &research::Hit::price_text),
        field("price", &research::Hit::price),
        field("rating", &research::Hit::rating),
        field("reviews", &research::Hit::reviews),
        field("image", &research::Hit::image),
        field("sponsored", &research::Hit::sponsored),
        field("badge", &research::Hit::badge),
        field("url", &research::Hit::url),
    };
};

template <>
struct RecordInfo<research::Theme> {
    static constexpr std::string_view name = "Theme";
    static constexpr auto fields = std::tuple{
        field("phrase", &research::Theme::phrase),
        field("count", &research::Theme::count),
    };
};

// The figures are stored with the search, and research_item takes them from here without counting
// the hits again. A record without "summary" therefore still gets a row, showing a median of 0
// reviews and 0 under 50.
template <>
struct RecordInfo<research::Summary> {
    static constexpr std::string_view name = "Summary";
    static constexpr auto fields = std::tuple{
        field("organic", &research::Summary::organic),
        field("sponsored", &research::Summary::sponsored),
        field("medianPrice", &research::Summary::median_price),
        field("medianReviews", &research::Summary::median_reviews),
        field("fewestReviews", &research::Summary::fewest_reviews),
        field("weakRivals", &research::Summary::weak_rivals),
        field("medianRating", &research::Summary::median_rating),
    };
};

// In the tagged form these keys share one object with "kind", so no field may take that name. The
// floating-point figures sit inside Hit and Summary; a top-level one would break the assumption on
// which the codec writes each member unchanged. A new field belongs at the end, since one put in
// the middle shifts the later places of the array form.
template <>
struct RecordInfo<research::SearchReport> {
    static constexpr std::string_view name = "SearchReport";
    static constexpr auto fields = std::tuple{
        field("query", &research::SearchReport::query),
        field("scope", &research::SearchReport::scope),
        field("sort", &research::SearchReport::sort),
        field("domain", &research::SearchReport::domain),
        field("url", &research::SearchReport::url),
        field("pagesRead", &research::SearchReport::pages_read),
        field("hits", &research::SearchReport::hits),
        field("suggestions", &research::SearchReport::suggestions),
        field("themes", &research::SearchReport::themes),
        field("summary", &research::SearchReport::summary),
        field("blocked", &research::SearchReport::blocked),
        field("note", &research::SearchReport::note),
        field("fetchedAt", &research::SearchReport::fetched_at),
    };
};

template <>
struct RecordInfo<research::Rank> {
    static constexpr std::string_view name = "Rank";
    static constexpr auto fields = std::tuple{
        field("rank", &research::Rank::rank),
        field("category", &research::Rank::category),
    };
};

// Details are a list of pairs and not an object keyed by label, so their order survives and a
// repeated label keeps each of its values.
template <>
struct RecordInfo<research::Detail> {
    static constexpr std::string_view name = "Detail";
    static constexpr auto fields = std::tuple{
        field("label", &research::Detail::label),
        field("value", &research::Detail::value),
    };
};

// Compared with RawProduct this adds "asin", "url" and "fetchedAt". "blocked" and "note" come near
// the end here but first in RawProduct, so the array forms of the two are not interchangeable even
// though the shared keys are the same.
template <>
struct RecordInfo<research::ProductReport> {
    static constexpr std::string_view name = "ProductReport";
    static constexpr auto fields = std::tuple{
        field("asin", &research::ProductReport::asin),
        field("url", &research::ProductReport::url),
        field("title", &research::ProductReport::title),
        field("author", &research::ProductReport::author),
        field("binding", &research::ProductReport::binding),
        field("priceText", &research::ProductReport::price_text),
        field("price", &research::ProductReport::price),
        field("rating", &research::ProductReport::rating),
        field("reviews", &research::ProductReport::reviews),
        field("printLength", &research::ProductReport::print_length),
        field("publicationDate", &research::ProductReport::publication_date),
        field("publisher", &research::ProductReport::publisher),
        field("ranks", &research::ProductReport::ranks),
        field("details", &research::ProductReport::details),
        field("description", &research::ProductReport::description),
        field("coverImage", &research::ProductReport::cover_image),
        field("images", &research::ProductReport::images),
        field("blocked", &research::ProductReport::blocked),
        field("note", &research::ProductReport::note),
        field("fetchedAt", &research::ProductReport::fetched_at),
    };
};

// An idea is tied to its search only by the words in "query", not by an index into the run's
// searches. This is why idea_brief_text matches by text and has a fallback when no search is
// equal.
template <>
struct RecordInfo<research::BookIdea> {
    static constexpr std::string_view name = "BookIdea";
    static constexpr auto fields = std::tuple{
        field("topic", &research::BookIdea::topic),
        field("title", &research::BookIdea::title),
        field("subtitle", &research::BookIdea::subtitle),
        field("audience", &research::BookIdea::audience),
        field("designCount", &research::BookIdea::design_count),
        field("why", &research::BookIdea::why),
        field("evidence", &research::BookIdea::evidence),
        field("query", &research::BookIdea::query),
        field("risk", &research::BookIdea::risk),
    };
};

// Searches and products are embedded whole, so a saved run can be opened without any other record.
// The file grows with each page read, and write_research_record refuses a text above
// max_record_bytes.
template <>
struct RecordInfo<research::IdeaReport> {
    static constexpr std::string_view name = "IdeaReport";
    static constexpr auto fields = std::tuple{
        field("ideas", &research::IdeaReport::ideas),
        field("notes", &research::IdeaReport::notes),
        field("steps", &research::IdeaReport::steps),
        field("rounds", &research::IdeaReport::rounds),
        field("usage", &research::IdeaReport::usage),
        field("ms", &research::IdeaReport::ms),
        field("searches", &research::IdeaReport::searches),
        field("products", &research::IdeaReport::products),
    };
};

// "domain" and "fetchedAt" are also keys of SearchReport, so the "kind" tag and not the set of
// keys decides how a saved record is read. As with a search, no member at this level is a
// floating-point number.
template <>
struct RecordInfo<research::IdeaRun> {
    static constexpr std::string_view name = "IdeaRun";
    static constexpr auto fields = std::tuple{
        field("niche", &research::IdeaRun::niche),
        field("domain", &research::IdeaRun::domain),
        field("report", &research::IdeaRun::report),
        field("fetchedAt", &research::IdeaRun::fetched_at),
    };
};

// An answer that leaves out "blocked" counts as not blocked, and one without "hits" as an empty
// page, because absent keys take the defaults.
template <>
struct RecordInfo<research::RawSearch> {
    static constexpr std::string_view name = "RawSearch";
    static constexpr auto fields = std::tuple{
        field("blocked", &research::RawSearch::blocked),
        field("note", &research::RawSearch::note),
        field("hits", &research::RawSearch::hits),
    };
};

template <>
struct RecordInfo<research::RawProduct> {
    static constexpr std::string_view name = "RawProduct";
    static constexpr auto fields = std::tuple{
        field("blocked", &research::RawProduct::blocked),
        field("note", &research::RawProduct::note),
        field("title", &research::RawProduct::title),
        field("author", &research::RawProduct::author),
        field("binding", &research::RawProduct::binding),
        field("priceText", &research::RawProduct::price_text),
        field("price", &research::RawProduct::price),
        field("rating", &research::RawProduct::rating),
        field("reviews", &research::RawProduct::reviews),
        field("printLength", &research::RawProduct::print_length),
        field("publicationDate", &research::RawProduct::publication_date),
        field("publisher", &research::RawProduct::publisher),
        field("ranks", &research::RawProduct::ranks),
        field("details", &research::RawProduct::details),
        field("description", &research::RawProduct::description),
        field("coverImage", &research::RawProduct::cover_image),
        field("images", &research::RawProduct::images),
    };
};

// "kind" is a plain text and not an enum because a row can also be "damaged", which no saved
// record is tagged with. The row is also written to disk inside KeptRow, so these keys are part of
// a file format as well as of the list.
template <>
struct RecordInfo<research::ResearchItem> {
    static constexpr std::string_view name = "ResearchItem";
    static constexpr auto fields = std::tuple{
        field("id", &research::ResearchItem::id),
        field("kind", &research::ResearchItem::kind),
        field("label", &research::ResearchItem::label),
        field("domain", &research::ResearchItem::domain),
        field("qualifier", &research::ResearchItem::qualifier),
        field("detail", &research::ResearchItem::detail),
        field("savedAt", &research::ResearchItem::saved_at),
    };
};

// A saved record: "kind" first, then the members of the search or the run in
// their own order, in one object. Reading is research_from_text's: the tag
// may stand anywhere and an untagged text is a plain search report.
template <>
struct JsonCodec<research::Research> {
    // Shared with research_item, which puts these words in a row's kind, and with
    // search_record_id, which compares that kind with search_kind. Keeping them in one place keeps
    // tag, row and comparison equal.
    static constexpr std::string_view search_kind = "search";
    static constexpr std::string_view ideas_kind = "ideas";

    // The writer type is a parameter, so the pretty file text and the compact reply come from this
    // one routine and have the same members in the same order.
    template <class Writer>
    static void write(Writer& writer, const research::Research& record)
    {
        writer.open('{');
        // Carried through every member call and on to close, so the tag counts as the first member
        // and the body's fields follow it in the same object. A search for "cats" thus begins with
        // kind "search", then query "cats", with no inner object around the body.
        bool has_member = false;
        std::visit(
            [&](const auto& body) {
                using Body = std::decay_t<decltype(body)>;
                // Whatever is not a SearchReport is tagged "ideas", which is right while the
                // variant has two alternatives. A third one would need its own tag here and its
                // own branch in research_item.
                writer.member(has_member, "kind",
                    std::string(std::is_same_v<Body, research::SearchReport> ? search_kind : ideas_kind));
                // No top-level member of either body is a float, so each is
                // written as it is.
                for_each_field<Body>([&](const auto& each) { writer.member(has_member, each.key, body.*(each.member)); });
            },
            record);
        writer.close('}', has_member);
    }
};

} // namespace folvyn
