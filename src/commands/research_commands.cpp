/*
 * Turns research reports into brief texts and keeps saved research records in the app's data
 * folder. The brief commands work purely from the reports sent with the call, while the record
 * commands go to disk. Saving and deleting change the disk first and then answer with rows listed
 * afresh, so the reply shows the state after the change. The stop command sends a request to the
 * research run through the shared store.
 */
#include "app/state.hpp"
#include "base/error.hpp"
#include "base/own_message.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"
#include "platform/timestamps.hpp"
#include "research/brief.hpp"
#include "research/fields.hpp"
#include "research/stop.hpp"
#include "research/store.hpp"

#include <string>
#include <tuple>
#include <vector>

namespace folvyn::commands {

namespace {

struct SearchReportArgs {
    research::SearchReport report;
};

struct ResearchBriefArgs {
    research::SearchReport report;
    std::vector<research::ProductReport> details;
};

struct IdeaBriefArgs {
    research::IdeaReport report;
    std::string query;
};

// An ASIN is Amazon's identifier for a product.
struct AsinArgs {
    std::string asin;
};

// Used by both loading and deleting. The key "id" is not a book's here, which is why both are
// registered without the book check.
struct ResearchIdArgs {
    std::string id;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::SearchReportArgs> {
    using R = commands::SearchReportArgs;
    static constexpr std::string_view name = "SearchReportArgs";
    static constexpr auto fields = std::tuple{field("report", &R::report)};
};

template <>
struct RecordInfo<commands::ResearchBriefArgs> {
    using R = commands::ResearchBriefArgs;
    static constexpr std::string_view name = "ResearchBriefArgs";
    static constexpr auto fields = std::tuple{field("report", &R::report), field("details", &R::details)};
};

template <>
struct RecordInfo<commands::IdeaBriefArgs> {
    using R = commands::IdeaBriefArgs;
    static constexpr std::string_view name = "IdeaBriefArgs";
    static constexpr auto fields = std::tuple{field("report", &R::report), field("query", &R::query)};
};

template <>
struct RecordInfo<commands::AsinArgs> {
    using R = commands::AsinArgs;
    static constexpr std::string_view name = "AsinArgs";
    static constexpr auto fields = std::tuple{field("asin", &R::asin)};
};

template <>
struct RecordInfo<commands::ResearchIdArgs> {
    using R = commands::ResearchIdArgs;
    static constexpr std::string_view name = "ResearchIdArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

// The record commands answer a failure with its own sentence
// (own_message_only): each names what went wrong and where, and the readers'
// details behind "is corrupt" stay out of the window.

void stop_research(const StoreCall& call, const NoArgs&) { research::RunStop(*call.store).request(); }

// Takes a plain Call, not a StoreCall: the report and the product details arrive in the arguments,
// so a brief can be made of research that was not saved.
std::string research_brief(const Call&, const ResearchBriefArgs& args)
{
    return research::research_brief_text(args.report, args.details);
}

std::string idea_brief(const Call&, const IdeaBriefArgs& args)
{
    return research::idea_brief_text(args.report, args.query);
}

// The lookup sits inside the wrapper because it can fail on the given text; the caller then gets
// that failure's own sentence.
std::string reference_folder(const StoreCall& call, const AsinArgs& args)
{
    return own_message_only([&] { return research::reference_dir_for_asin(call.store->app_data, args.asin).string(); });
}

std::vector<research::ResearchItem> save_research(const StoreCall& call, const SearchReportArgs& args)
{
    // A copy, since the arguments are const and the time may have to be filled in below.
    research::SearchReport report = args.report;
    // The lambda runs at once, so capturing by reference is fine. The refusal below is thrown
    // inside it as well and leaves by the same route as a failed write.
    return own_message_only([&] {
        // Checked before anything is written, so a blocked search leaves no record behind.
        if (report.blocked)
            throw Error("nothing to save: Amazon blocked that search");
        // A report that already carries a time keeps it, so saving does not make an older search
        // look new. The time must be set before the id is worked out, because the id function and
        // the written record should see the same report.
        if (report.fetched_at.empty())
            report.fetched_at = platform::now_timestamp();
        const std::string id = research::search_record_id(call.store->app_data, report);
        research::write_research_record(call.store->app_data, id, report);
        return research::research_list_rows(call.store->app_data);
    });
}

std::vector<research::ResearchItem> list_research(const StoreCall& call, const NoArgs&)
{
    return own_message_only([&] { return research::research_list_rows(call.store->app_data); });
}

// The record's text is written by its own codec; the interface's type of it is declared by hand.
JsonText<research::Research> load_research(const StoreCall& call, const ResearchIdArgs& args)
{
    return {own_message_only(
        [&] { return research::research_text(research::load_research_record(call.store->app_data, args.id)); })};
}

std::vector<research::ResearchItem> delete_research(const StoreCall& call, const ResearchIdArgs& args)
{
    // The order matters: rows listed before the deletion would still include the removed record.
    // If the deletion throws, no list is answered.
    return own_message_only([&] {
        research::delete_research_record(call.store->app_data, args.id);
        return research::research_list_rows(call.store->app_data);
    });
}

} // namespace

// The synchronous commands here do short work on text or single records. Stopping belongs among
// them, since it only places a request and does not wait for the run to end.
void register_research_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "stop_research", Kind::synchronous, stop_research);
    add_command(dispatcher, "research_brief", Kind::synchronous, research_brief);
    add_command(dispatcher, "idea_brief", Kind::synchronous, idea_brief);
    add_command(dispatcher, "reference_folder", Kind::synchronous, reference_folder);
    add_command(dispatcher, "save_research", Kind::synchronous, save_research);
    // The first listing after a start may read whole records: it runs beside
    // the other commands, not on their thread.
    add_command(dispatcher, "list_research", Kind::task, list_research);
    // Their "id" names saved research.
    add_command(dispatcher, "load_research", Kind::synchronous, load_research, BookCheck::none);
    add_command(dispatcher, "delete_research", Kind::synchronous, delete_research, BookCheck::none);
}

} // namespace folvyn::commands
