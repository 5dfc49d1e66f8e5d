/*
 * Carries out one research tool call. The name selects a branch, which reads the JSON arguments
 * into that tool's own record, hands them with the launch settings and domain to a store reader,
 * and turns the result back into JSON. The RecordInfo specializations describe these records to
 * the JSON reader and writer; they must stand in the outer namespace and before the first use, so
 * the tool namespace is closed and opened again around them. No state is kept between calls.
 */
#include "research_tools/executor.hpp"

#include "amazon/completions.hpp"
#include "amazon/product.hpp"
#include "amazon/search.hpp"
#include "base/error.hpp"
#include "json/record_value_reader.hpp"
#include "json/record_value_writer.hpp"
#include "research/fields.hpp"
#include "research_tools/catalogue.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace folvyn::research_tools {

namespace {

// The optional members keep an argument that was left out apart from one that was given. The
// defaults are chosen later, in run_research_tool and the parse functions it calls.
struct SearchArgs {
    std::string query;
    std::optional<std::string> scope;
    std::optional<std::string> sort;
    std::optional<std::uint32_t> pages;
};

// Serves both amazon_product and amazon_listing.
struct ProductArgs {
    std::string asin;
};

struct SuggestArgs {
    std::string prefix;
    std::optional<std::string> scope;
};

// What amazon_suggest answers: the prefix asked and the store's completions.
struct Completions {
    std::string prefix;
    std::vector<std::string> suggestions;
};

} // namespace

} // namespace folvyn::research_tools

namespace folvyn {

// The first member of each is the one the tool cannot do without: the object
// form must hold it, and so must the array form (its first element).
template <>
struct RecordInfo<research_tools::SearchArgs> {
    using A = research_tools::SearchArgs;
    static constexpr std::string_view name = "SearchArgs";
    static constexpr auto fields = std::tuple{
        field("query", &A::query).required(),
        field("scope", &A::scope),
        field("sort", &A::sort),
        field("pages", &A::pages),
    };
};

template <>
struct RecordInfo<research_tools::ProductArgs> {
    using A = research_tools::ProductArgs;
    static constexpr std::string_view name = "ProductArgs";
    static constexpr auto fields = std::tuple{field("asin", &A::asin).required()};
};

template <>
struct RecordInfo<research_tools::SuggestArgs> {
    using A = research_tools::SuggestArgs;
    static constexpr std::string_view name = "SuggestArgs";
    static constexpr auto fields = std::tuple{
        field("prefix", &A::prefix).required(),
        field("scope", &A::scope),
    };
};

template <>
struct RecordInfo<research_tools::Completions> {
    using C = research_tools::Completions;
    static constexpr std::string_view name = "Completions";
    static constexpr auto fields = std::tuple{
        field("prefix", &C::prefix),
        field("suggestions", &C::suggestions),
    };
};

} // namespace folvyn

namespace folvyn::research_tools {

namespace {

// The caller picks the record type; the tool name serves only the message. An empty list for
// amazon_search ends as "amazon_search arguments: invalid length 0, expected struct SearchArgs",
// because the check throws inside the try block and gets the same prefix as a reader's failure.
template <class Args>
Args read_args(std::string_view tool, Json arguments)
{
    try {
        // An empty list has no first value, which every tool needs.
        if (arguments.is_array() && arguments.empty())
            throw Error("invalid length 0, expected struct " + std::string(RecordInfo<Args>::name));
        return from_json_value<Args>(std::move(arguments));
    } catch (const std::exception& error) {
        throw Error(std::string(tool) + " arguments: " + error.what());
    }
}

// Takes the names from the definitions, so the message follows the catalogue. Being marked
// noreturn, it lets run_research_tool end with this call and no return value.
[[noreturn]] void refuse_unknown(std::string_view name)
{
    std::string text = "no tool named " + std::string(name) + ". Available: ";
    const std::vector<ToolDescriptor> tools = research_tool_definitions();
    for (std::size_t i = 0; i < tools.size(); ++i)
        text += (i ? ", " : "") + tools[i].name;
    throw Error(text);
}

} // namespace

Json run_research_tool(const settings::BrowserLaunch& launch, std::string_view domain, std::string_view name, Json arguments)
{
    if (name == "amazon_search") {
        const auto args = read_args<SearchArgs>(name, std::move(arguments));
        return to_json_value(amazon::search_amazon(launch, domain, args.query, research::parse_scope(args.scope),
            research::parse_sort(args.sort), args.pages.value_or(1)));
    }
    // One branch for two names: both return the same full record, and they differ only in what the
    // catalogue tells the model about them.
    if (name == "amazon_product" || name == "amazon_listing") {
        const auto args = read_args<ProductArgs>(name, std::move(arguments));
        return to_json_value(amazon::read_product_page(launch, domain, args.asin));
    }
    if (name == "amazon_suggest") {
        auto args = read_args<SuggestArgs>(name, std::move(arguments));
        std::vector<std::string> found = amazon::amazon_suggestions(launch, domain, args.prefix, research::parse_scope(args.scope));
        // The prefix is moved into the answer only here, after the store reader has used it;
        // moving it earlier would send an emptied text to the search.
        return to_json_value(Completions{std::move(args.prefix), std::move(found)});
    }
    refuse_unknown(name);
}

} // namespace folvyn::research_tools
