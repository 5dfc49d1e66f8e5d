#include "app/state.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"
#include "json/json_object.hpp"
#include "settings/ai_log.hpp"
#include "settings/fields.hpp"
#include "settings/prices.hpp"

#include <algorithm>
#include <tuple>
#include <vector>

namespace folvyn::commands {

namespace {

struct AiLogArgs {
    std::uint32_t limit = 0;
};

struct AiTotalsArgs {
    std::string book_id;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::AiLogArgs> {
    using R = commands::AiLogArgs;
    static constexpr std::string_view name = "AiLogArgs";
    static constexpr auto fields = std::tuple{field("limit", &R::limit)};
};

template <>
struct RecordInfo<commands::AiTotalsArgs> {
    using R = commands::AiTotalsArgs;
    static constexpr std::string_view name = "AiTotalsArgs";
    static constexpr auto fields = std::tuple{field("bookId", &R::book_id)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

// The listing is bounded; 0 still asks for the newest entry.
constexpr std::uint32_t min_listed_entries = 1;
constexpr std::uint32_t max_listed_entries = 5000;

// Written entry by entry as the log writes them, so a stray byte that is not
// UTF-8 is replaced.
JsonText<std::vector<settings::AiLogEntry>> ai_log(const StoreCall& call, const AiLogArgs& args)
{
    // Prices first: an unreadable table fails the listing even for an empty log.
    const settings::Prices prices = settings::read_prices(call.store->app_data);
    const std::uint32_t clamped = std::clamp(args.limit, min_listed_entries, max_listed_entries);
    std::vector<settings::AiLogEntry> entries = settings::read_ai_log(call.store->app_data, clamped);
    std::string out;
    JsonArrayText list(out);
    for (settings::AiLogEntry& entry : entries) {
        // Shown costs always follow the current price table.
        entry.cost_usd = settings::ai_log_entry_cost(prices, entry);
        settings::append_ai_log_entry_json(list.next().out(), entry);
    }
    list.close();
    return {std::move(out)};
}

void clear_ai_log(const StoreCall& call, const NoArgs&) { settings::clear_ai_log(call.store->app_data); }

settings::AiTotals ai_totals(const StoreCall& call, const AiTotalsArgs& args)
{
    const settings::Prices prices = settings::read_prices(call.store->app_data);
    return settings::compute_ai_totals(call.store->app_data, args.book_id, prices);
}

} // namespace

void register_ai_log_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "ai_log", Kind::synchronous, ai_log);
    add_command(dispatcher, "clear_ai_log", Kind::synchronous, clear_ai_log);
    // "bookId" filters the log, whose entries outlive their books; empty is all books.
    add_command(dispatcher, "ai_totals", Kind::synchronous, ai_totals, BookCheck::none);
}

} // namespace folvyn::commands
