/*
 * Exposes the research agent to the interface: a whole run that suggests book ideas, the list of
 * tool definitions, and a single tool run by name. The full run reports each step through a
 * callback that becomes an app event while the command is still working. The single tool run reads
 * the saved profile first, because the tool needs its launch data and Amazon domain.
 */
#include "app/events.hpp"
#include "app/state.hpp"
#include "agentloop/fields.hpp"
#include "base/error.hpp"
#include "base/own_message.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"
#include "research/fields.hpp"
#include "research_agent/agent.hpp"
#include "research_tools/catalogue.hpp"
#include "research_tools/executor.hpp"
#include "settings/browser_launch.hpp"
#include "settings/first_profile.hpp"
#include "settings/settings.hpp"

#include <string>
#include <tuple>

namespace folvyn::commands {

namespace {

struct NicheArgs {
    std::string niche;
};

struct AgentToolArgs {
    std::string name;
    AnyJson args; // the tool's arguments as sent
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::NicheArgs> {
    using R = commands::NicheArgs;
    static constexpr std::string_view name = "NicheArgs";
    static constexpr auto fields = std::tuple{field("niche", &R::niche)};
};

template <>
struct RecordInfo<commands::AgentToolArgs> {
    using R = commands::AgentToolArgs;
    static constexpr std::string_view name = "AgentToolArgs";
    static constexpr auto fields = std::tuple{field("name", &R::name), field("args", &R::args)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

research::IdeaReport suggest_book_ideas(const StoreCall& call, const NicheArgs& args)
{
    // The callback captures this reference alone, so it does not depend on the call object itself.
    App& app = call.app;
    // Every window shows the run's progress, not only the one that started it.
    return research_agent::suggest_book_ideas(*call.store, args.niche,
        [&app](const research::Step& step) { app::emit(app, app::events::agent_step, step); });
}

std::vector<agentloop::ToolDescriptor> agent_tools(const Call&, const NoArgs&)
{
    return research_tools::research_tool_definitions();
}

Json run_agent_tool(const StoreCall& call, const AgentToolArgs& args)
{
    // The profile is read again on every call, so a changed setting counts from the next tool run.
    // The wrapper covers this read only; errors from the tool itself pass through unaltered.
    const settings::FirstProfile saved =
        own_message_only([&] { return settings::read_first_profile(call.store->app_data); });
    return research_tools::run_research_tool(saved.launch, saved.settings.amazon_domain, args.name, args.args.value);
}

} // namespace

// Listing the tools needs no store and answers at once. The other two are registered as tasks so
// that a long run does not hold up the synchronous commands.
void register_research_agent_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "suggest_book_ideas", Kind::task, suggest_book_ideas);
    add_command(dispatcher, "agent_tools", Kind::synchronous, agent_tools);
    add_command(dispatcher, "run_agent_tool", Kind::task, run_agent_tool);
}

} // namespace folvyn::commands
