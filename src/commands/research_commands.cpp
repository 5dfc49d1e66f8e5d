#include "app/args.hpp"
#include "app/state.hpp"
#include "base/error.hpp"
#include "base/own_message.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "json/record_text_writer.hpp"
#include "json/record_value_reader.hpp"
#include "platform/timestamps.hpp"
#include "research/brief.hpp"
#include "research/fields.hpp"
#include "research/stop.hpp"
#include "research/store.hpp"

namespace folvyn::commands {

namespace {

// The record commands answer a failure with its own sentence
// (own_message_only): each names what went wrong and where, and the readers'
// details behind "is corrupt" stay out of the window.

research::SearchReport search_report_arg(const CommandMessage& message)
{
    return app::record_arg(
        message, "report", [](const Json& value) { return from_json_value<research::SearchReport>(value); });
}

std::string stop_research(App& app, const CommandMessage& message)
{
    research::RunStop(*app::store_state(app, message)).request();
    return "null";
}

std::string research_brief(App&, const CommandMessage& message)
{
    const research::SearchReport report = search_report_arg(message);
    const auto details = app::record_arg(message, "details",
        [](const Json& value) { return from_json_value<std::vector<research::ProductReport>>(value); });
    return to_json_compact(research::research_brief_text(report, details));
}

std::string idea_brief(App&, const CommandMessage& message)
{
    const auto report = app::record_arg(
        message, "report", [](const Json& value) { return from_json_value<research::IdeaReport>(value); });
    const std::string query = app::string_arg(message, "query");
    return to_json_compact(research::idea_brief_text(report, query));
}

std::string reference_folder(App& app, const CommandMessage& message)
{
    const auto state = app::store_state(app, message);
    const std::string asin = app::string_arg(message, "asin");
    return own_message_only(
        [&] { return to_json_compact(research::reference_dir_for_asin(state->app_data, asin).string()); });
}

std::string save_research(App& app, const CommandMessage& message)
{
    const auto state = app::store_state(app, message);
    research::SearchReport report = search_report_arg(message);
    return own_message_only([&] {
        if (report.blocked)
            throw Error("nothing to save: Amazon blocked that search");
        if (report.fetched_at.empty())
            report.fetched_at = platform::now_timestamp();
        const std::string id = research::search_record_id(report);
        research::write_research_record(state->app_data, id, report);
        return to_json_compact(research::research_list_rows(state->app_data));
    });
}

std::string list_research(App& app, const CommandMessage& message)
{
    const auto state = app::store_state(app, message);
    return own_message_only([&] { return to_json_compact(research::research_list_rows(state->app_data)); });
}

std::string load_research(App& app, const CommandMessage& message)
{
    const auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    return own_message_only(
        [&] { return research::research_text(research::load_research_record(state->app_data, id)); });
}

std::string delete_research(App& app, const CommandMessage& message)
{
    const auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    return own_message_only([&] {
        research::delete_research_record(state->app_data, id);
        return to_json_compact(research::research_list_rows(state->app_data));
    });
}

} // namespace

void register_research_commands(Dispatcher& dispatcher)
{
    dispatcher.add("stop_research", Kind::synchronous, stop_research);
    dispatcher.add("research_brief", Kind::synchronous, research_brief);
    dispatcher.add("idea_brief", Kind::synchronous, idea_brief);
    dispatcher.add("reference_folder", Kind::synchronous, reference_folder);
    dispatcher.add("save_research", Kind::synchronous, save_research);
    dispatcher.add("list_research", Kind::synchronous, list_research);
    dispatcher.add("load_research", Kind::synchronous, load_research);
    dispatcher.add("delete_research", Kind::synchronous, delete_research);
}

} // namespace folvyn::commands
