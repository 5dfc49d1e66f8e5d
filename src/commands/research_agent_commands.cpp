#include "app/args.hpp"
#include "app/events.hpp"
#include "app/state.hpp"
#include "assistant_turn/turn.hpp"
#include "base/error.hpp"
#include "base/own_message.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "json/record_text_writer.hpp"
#include "research/fields.hpp"
#include "research_agent/agent.hpp"
#include "research_tools/catalogue.hpp"
#include "research_tools/executor.hpp"
#include "settings/browser_launch.hpp"
#include "settings/first_profile.hpp"
#include "settings/settings.hpp"

namespace folvyn::commands {

namespace {

std::string suggest_book_ideas(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string niche = app::string_arg(message, "niche");
    // Every window shows the run's progress, not only the one that started it.
    const research::IdeaReport report = research_agent::suggest_book_ideas(
        *state, niche, [&app](const research::Step& step) { app::emit(app, app::events::agent_step, step); });
    return to_json_compact(report);
}

std::string agent_tools(App&, const CommandMessage&)
{
    return assistant_turn::tool_descriptors_to_value(research_tools::research_tool_definitions());
}

std::string run_agent_tool(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string name = app::string_arg(message, "name");
    Json args = app::value_arg(message, "args");
    const settings::FirstProfile saved =
        own_message_only([&] { return settings::read_first_profile(state->app_data); });
    return json_compact(
        research_tools::run_research_tool(saved.launch, saved.settings.amazon_domain, name, std::move(args)));
}

} // namespace

void register_research_agent_commands(Dispatcher& dispatcher)
{
    dispatcher.add("suggest_book_ideas", Kind::task, suggest_book_ideas);
    dispatcher.add("agent_tools", Kind::synchronous, agent_tools);
    dispatcher.add("run_agent_tool", Kind::task, run_agent_tool);
}

} // namespace folvyn::commands
