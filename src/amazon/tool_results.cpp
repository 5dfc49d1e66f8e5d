/*
 * Reads a tool's JSON value in three independent ways: as a line of text, as a typed report and as
 * a shortened text. The line is chosen by the shape of the value, while the report is chosen by
 * the tool's name. The functions keep no state of their own; collected reports go into lists that
 * the caller owns.
 */
#include "amazon/tool_results.hpp"

#include "base/unicode.hpp"
#include "json/record_value_reader.hpp"
#include "research/fields.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace folvyn::amazon {

namespace {

// Points into the object, so the result holds only while that object lives unchanged. A value that
// is not an object gives nullptr, as a missing key does.
const Json* member(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A non-negative JSON integer, or nothing.
std::optional<std::uint64_t> whole(const Json* value)
{
    if (value && value->is_number_unsigned())
        return value->get<std::uint64_t>();
    // A number built from a signed C++ integer is stored as signed even when it is positive, so
    // the unsigned test alone would miss it.
    if (value && value->is_number_integer() && value->get<std::int64_t>() >= 0)
        return std::uint64_t(value->get<std::int64_t>());
    return std::nullopt;
}

// Needs a value whose "hits" is known to be present, since operator[] on a const object must not
// be given a missing key; summarize_tool_value checks this first. Missing figures print as 0.
std::string search_outcome(const Json& value)
{
    const Json* summary = member(value, "summary");
    const Json* price = summary ? member(*summary, "medianPrice") : nullptr;
    char money[64];
    // A price of 12.5 prints as "12.50"; a missing or non-numeric one prints as "0.00".
    std::snprintf(money, sizeof money, "%.2f", price && price->is_number() ? price->get<double>() : 0.0);
    return std::to_string(value["hits"].size()) + " listings over " + std::to_string(whole(member(value, "pagesRead")).value_or(0))
        + " page(s) \u2014 median " + std::to_string(summary ? whole(member(*summary, "medianReviews")).value_or(0) : 0)
        + " reviews, " + std::to_string(summary ? whole(member(*summary, "weakRivals")).value_or(0) : 0)
        + " under 50, median price $" + money;
}

std::string completions_outcome(const Json& suggestions)
{
    std::string named;
    std::size_t shown = 0;
    for (const Json& text : suggestions) {
        if (shown == max_outcome_completions)
            break;
        if (!text.is_string())
            continue;
        // The count is still 0 for the first name, so only later names get a comma before them.
        // Elements that are not strings were skipped above and use up no place.
        named += (shown++ ? ", " : "") + text.get<std::string>();
    }
    // Counts the whole list, not just the names shown: ten strings give "10 completions: " and six
    // names.
    return std::to_string(suggestions.size()) + " completions: " + named;
}

std::string product_outcome(const Json& value)
{
    std::string out = first_characters(value["title"].get<std::string>(), max_outcome_title_characters);
    if (const auto pages = whole(member(value, "printLength")))
        out += " \u2014 " + std::to_string(*pages) + " pages";
    const Json* ranks = member(value, "ranks");
    if (ranks && ranks->is_array() && !ranks->empty()) {
        // Only the first rank is looked at; if it is not a whole number, the line ends without
        // one.
        if (const auto rank = whole(member(ranks->front(), "rank")))
            out += ", rank #" + std::to_string(*rank);
    }
    return out;
}

// Turns a failed read into an empty result, so a value that does not fit the record is left out
// instead of ending the caller's work.
template <class T>
std::optional<T> read_copy(const Json& value)
{
    try {
        return from_json_value<T>(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::string summarize_tool_value(const Json& value)
{
    if (!value.is_object())
        return "done";
    // Hits are tested before suggestions, so a value that holds both arrays is described as a
    // search.
    if (const Json* hits = member(value, "hits"); hits && hits->is_array()) {
        const Json* blocked = member(value, "blocked");
        if (blocked && blocked->is_boolean() && blocked->get<bool>())
            return "blocked: Amazon served a verification page";
        return search_outcome(value);
    }
    if (const Json* suggestions = member(value, "suggestions"); suggestions && suggestions->is_array())
        return completions_outcome(*suggestions);
    if (const Json* title = member(value, "title"); title && title->is_string())
        return product_outcome(value);
    return "done";
}

void collect_tool_value(std::string_view tool, const Json& value, std::vector<research::SearchReport>& searches,
    std::vector<research::ProductReport>& products)
{
    if (tool == "amazon_product" || tool == "amazon_listing") {
        std::optional<research::ProductReport> product = read_copy<research::ProductReport>(value);
        if (!product || product->blocked
            || std::ranges::any_of(products, [&](const research::ProductReport& p) { return p.asin == product->asin; }))
            return;
        products.push_back(std::move(*product));
    } else if (tool == "amazon_search") {
        // The first report of a query, scope and sort stays. A repeat that differs only in its
        // number of pages is dropped.
        std::optional<research::SearchReport> search = read_copy<research::SearchReport>(value);
        if (!search || search->blocked || std::ranges::any_of(searches, [&](const research::SearchReport& s) {
                return s.query == search->query && s.scope == search->scope && s.sort == search->sort;
            }))
            return;
        searches.push_back(std::move(*search));
    }
}

std::string tool_value_text(Json value)
{
    if (value.is_object()) {
        // The value was passed by copy, so these removals leave the caller's JSON whole.
        if (auto hits = value.find("hits"); hits != value.end() && hits->is_array()) {
            for (Json& hit : *hits) {
                if (hit.is_object()) {
                    hit.erase("image");
                    hit.erase("url");
                }
            }
        }
        value.erase("images");
        value.erase("details");
        if (auto description = value.find("description"); description != value.end() && description->is_string()) {
            const std::string& text = description->get_ref<const std::string&>();
            std::string cut = first_characters(text, max_tool_description_characters);
            // Both sizes are in bytes, so the ellipsis is added only when something was cut off.
            if (cut.size() < text.size())
                *description = cut + "\u2026";
        }
    }
    // The cut comes last, so the removed members take up none of the byte limit. It works on the
    // finished text, so a cut result is no longer complete JSON.
    return cut_utf8(json_compact(value), max_tool_text_bytes, tool_text_cut_note);
}

} // namespace folvyn::amazon
