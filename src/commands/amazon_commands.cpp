#include "amazon/completions.hpp"
#include "amazon/product.hpp"
#include "amazon/references.hpp"
#include "amazon/search.hpp"
#include "app/args.hpp"
#include "app/state.hpp"
#include "base/own_message.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "json/record_text_writer.hpp"
#include "research/fields.hpp"
#include "settings/browser_launch.hpp"
#include "settings/first_profile.hpp"
#include "settings/settings.hpp"

namespace folvyn::commands {

namespace {

// The saved settings and the first profile's browser, the research screen's;
// a failure answers with its own message, without causes.
settings::FirstProfile research_settings(const app::Store& store)
{
    return own_message_only([&] { return settings::read_first_profile(store.app_data); });
}

template <class T>
T strict_arg(const CommandMessage& message, std::string_view key)
{
    return app::record_arg(message, key, [](const Json& value) { return from_json_value<T>(value); });
}

template <class T>
std::optional<T> optional_strict_arg(const CommandMessage& message, std::string_view key)
{
    return app::optional_record_arg(message, key, [](const Json& value) { return from_json_value<T>(value); });
}

std::string amazon_search(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string query = app::string_arg(message, "query");
    const auto scope = strict_arg<research::Scope>(message, "scope");
    const auto sort = optional_strict_arg<research::Sort>(message, "sort").value_or(research::Sort::relevance);
    const std::uint32_t pages = app::optional_u32_arg(message, "pages").value_or(1);
    const settings::FirstProfile saved = research_settings(*state);
    return to_json_compact(
        amazon::search_amazon(saved.launch, saved.settings.amazon_domain, query, scope, sort, pages));
}

std::string amazon_product(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string asin = app::string_arg(message, "asin");
    const settings::FirstProfile saved = research_settings(*state);
    return to_json_compact(amazon::read_product_page(saved.launch, saved.settings.amazon_domain, asin));
}

std::string amazon_suggest(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string prefix = app::string_arg(message, "prefix");
    const auto scope = strict_arg<research::Scope>(message, "scope");
    const settings::FirstProfile saved = research_settings(*state);
    return json_compact(Json(amazon::amazon_suggestions(saved.launch, saved.settings.amazon_domain, prefix, scope)));
}

std::string fetch_references(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string asin = app::string_arg(message, "asin");
    const std::vector<std::string> urls = app::string_list_arg(message, "urls");
    return amazon::serialize_reference_list(
        amazon::download_reference_images(state->app_data, asin, urls, "page", amazon::image_host_client()));
}

std::string idea_references(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const auto report = strict_arg<research::IdeaReport>(message, "report");
    return amazon::serialize_reference_list(
        amazon::idea_reference_images(state->app_data, report.products, amazon::image_host_client()));
}

} // namespace

void register_amazon_commands(Dispatcher& dispatcher)
{
    dispatcher.add("amazon_search", Kind::task, amazon_search);
    dispatcher.add("amazon_product", Kind::task, amazon_product);
    dispatcher.add("amazon_suggest", Kind::task, amazon_suggest);
    dispatcher.add("fetch_references", Kind::task, fetch_references);
    dispatcher.add("idea_references", Kind::task, idea_references);
}

} // namespace folvyn::commands
