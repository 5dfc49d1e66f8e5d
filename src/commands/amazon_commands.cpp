/*
 * Runs the research requests against Amazon and fetches reference pictures. Search, product and
 * suggestion requests first load the saved settings together with the first profile's browser
 * launch, then pass that launch, the saved domain and the request's own fields on. The two picture
 * requests skip that step and work from the app data folder and an image host client. Nothing is
 * kept here between calls.
 */
#include "amazon/completions.hpp"
#include "amazon/product.hpp"
#include "amazon/references.hpp"
#include "amazon/search.hpp"
#include "app/state.hpp"
#include "base/own_message.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"
#include "research/fields.hpp"
#include "settings/browser_launch.hpp"
#include "settings/first_profile.hpp"
#include "settings/settings.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace folvyn::commands {

namespace {

// The two optional fields stay empty when the caller leaves them out; amazon_search fills in their
// defaults, so the record itself does not show which values a search will run with.
struct SearchArgs {
    std::string query;
    research::Scope scope = research::Scope::books;
    std::optional<research::Sort> sort; // relevance when absent
    std::optional<std::uint32_t> pages; // 1 when absent
};

struct AsinArgs {
    std::string asin;
};

struct SuggestArgs {
    std::string prefix;
    research::Scope scope = research::Scope::books;
};

struct ReferenceArgs {
    std::string asin;
    std::vector<std::string> urls;
};

// Takes a whole idea report although idea_references reads only its products, so a caller can send
// back the report it holds without picking it apart.
struct IdeaReportArgs {
    research::IdeaReport report;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::SearchArgs> {
    using R = commands::SearchArgs;
    static constexpr std::string_view name = "SearchArgs";
    // The quoted names are the keys callers send, tied here to the members that receive them.
    // Renaming a member is harmless, but changing a quoted name breaks the callers that use it.
    static constexpr auto fields = std::tuple{
        field("query", &R::query),
        field("scope", &R::scope),
        field("sort", &R::sort),
        field("pages", &R::pages),
    };
};

template <>
struct RecordInfo<commands::AsinArgs> {
    using R = commands::AsinArgs;
    static constexpr std::string_view name = "AsinArgs";
    static constexpr auto fields = std::tuple{field("asin", &R::asin)};
};

template <>
struct RecordInfo<commands::SuggestArgs> {
    using R = commands::SuggestArgs;
    static constexpr std::string_view name = "SuggestArgs";
    static constexpr auto fields = std::tuple{field("prefix", &R::prefix), field("scope", &R::scope)};
};

template <>
struct RecordInfo<commands::ReferenceArgs> {
    using R = commands::ReferenceArgs;
    static constexpr std::string_view name = "ReferenceArgs";
    static constexpr auto fields = std::tuple{field("asin", &R::asin), field("urls", &R::urls)};
};

template <>
struct RecordInfo<commands::IdeaReportArgs> {
    using R = commands::IdeaReportArgs;
    static constexpr std::string_view name = "IdeaReportArgs";
    static constexpr auto fields = std::tuple{field("report", &R::report)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

// The saved settings and the first profile's browser, the research screen's;
// a failure answers with its own message, without causes.
settings::FirstProfile research_settings(const app::Store& store)
{
    // One read yields both the launch and the settings, so the browser and the domain a request
    // uses come from the same result.
    return own_message_only([&] { return settings::read_first_profile(store.app_data); });
}

research::SearchReport amazon_search(const StoreCall& call, const SearchArgs& args)
{
    const settings::FirstProfile saved = research_settings(*call.store);
    // A request with only a query and a scope runs sorted by relevance over 1 page; one with pages
    // 3 and no sort runs by relevance over 3. The page count is passed on as received, with no
    // upper or lower bound applied here.
    return amazon::search_amazon(saved.launch, saved.settings.amazon_domain, args.query, args.scope, args.sort.value_or(research::Sort::relevance),
        args.pages.value_or(1));
}

research::ProductReport amazon_product(const StoreCall& call, const AsinArgs& args)
{
    const settings::FirstProfile saved = research_settings(*call.store);
    return amazon::read_product_page(saved.launch, saved.settings.amazon_domain, args.asin);
}

std::vector<std::string> amazon_suggest(const StoreCall& call, const SuggestArgs& args)
{
    const settings::FirstProfile saved = research_settings(*call.store);
    return amazon::amazon_suggestions(saved.launch, saved.settings.amazon_domain, args.prefix, args.scope);
}

std::vector<amazon::ReferenceImage> fetch_references(const StoreCall& call, const ReferenceArgs& args)
{
    // The addresses come from the caller, and no browser launch or saved domain is involved, so
    // this does not depend on the research settings being readable.
    return amazon::download_reference_images(
        call.store->app_data, args.asin, args.urls, "page", amazon::image_host_client());
}

std::vector<amazon::ReferenceImage> idea_references(const StoreCall& call, const IdeaReportArgs& args)
{
    // The rest of the report plays no part in which pictures are fetched.
    return amazon::idea_reference_images(call.store->app_data, args.report.products, amazon::image_host_client());
}

} // namespace

void register_amazon_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "amazon_search", Kind::task, amazon_search);
    add_command(dispatcher, "amazon_product", Kind::task, amazon_product);
    add_command(dispatcher, "amazon_suggest", Kind::task, amazon_suggest);
    add_command(dispatcher, "fetch_references", Kind::task, fetch_references);
    add_command(dispatcher, "idea_references", Kind::task, idea_references);
}

} // namespace folvyn::commands
