#include "app/args.hpp"
#include "app/state.hpp"
#include "json/json_object.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "settings/ai_log.hpp"
#include "settings/prices.hpp"

#include <algorithm>

namespace folvyn::commands {

namespace {

// The listing is bounded; 0 still asks for the newest entry.
constexpr std::uint32_t min_listed_entries = 1;
constexpr std::uint32_t max_listed_entries = 5000;

std::string ai_log(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::uint32_t limit = app::u32_arg(message, "limit");
    // Prices first: an unreadable table fails the listing even for an empty log.
    const settings::Prices prices = settings::read_prices(state->app_data);
    const std::uint32_t clamped = std::clamp(limit, min_listed_entries, max_listed_entries);
    std::vector<settings::AiLogEntry> entries = settings::read_ai_log(state->app_data, clamped);
    std::string out;
    JsonArrayText list(out);
    for (settings::AiLogEntry& entry : entries) {
        // Shown costs always follow the current price table.
        entry.cost_usd = settings::ai_log_entry_cost(prices, entry);
        settings::append_ai_log_entry_json(list.next().out(), entry);
    }
    list.close();
    return out;
}

std::string clear_ai_log(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    settings::clear_ai_log(state->app_data);
    return "null";
}

std::string ai_totals(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string book_id = app::string_arg(message, "bookId");
    const settings::Prices prices = settings::read_prices(state->app_data);
    return settings::serialize_ai_totals(settings::compute_ai_totals(state->app_data, book_id, prices));
}

} // namespace

void register_ai_log_commands(Dispatcher& dispatcher)
{
    dispatcher.add("ai_log", Kind::synchronous, ai_log);
    dispatcher.add("clear_ai_log", Kind::synchronous, clear_ai_log);
    dispatcher.add("ai_totals", Kind::synchronous, ai_totals);
}

} // namespace folvyn::commands
