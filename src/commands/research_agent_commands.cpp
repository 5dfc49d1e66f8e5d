#include "app/args.hpp"
#include "app/state.hpp"
#include "assistant_turn/turn.hpp"
#include "base/error.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"
#include "json/record_text_writer.hpp"
#include "research/fields.hpp"
#include "research_agent/agent.hpp"
#include "research_tools/catalogue.hpp"
#include "research_tools/executor.hpp"
#include "settings/browser_launch.hpp"
#include "settings/settings.hpp"

#include <string>
#include <tuple>

namespace folvyn::commands {

namespace {

struct NicheArgs {
    std::string niche;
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

} // namespace folvyn

namespace folvyn::commands {

namespace {

research::IdeaReport suggest_book_ideas(const StoreCall& call, const NicheArgs& args)
{
    App& app = call.app;
    // Every window shows the run's progress, not only the one that started it.
    return research_agent::suggest_book_ideas(*call.store, args.niche,
        [&app](const research::Step& step) { app.emit("agent-step", to_json_compact(step)); });
}

// The tool list and a tool's run are registered untyped until the tools'
// descriptions and a record member holding any JSON value are records.
std::string agent_tools(App&, const CommandMessage&)
{
    return assistant_turn::tool_descriptors_to_value(research_tools::research_tool_definitions());
}

std::string run_agent_tool(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string name = app::string_arg(message, "name");
    Json args = app::value_arg(message, "args");
    settings::AppSettings saved;
    try {
        saved = settings::read_settings(state->app_data);
    } catch (const std::exception& error) {
        throw Error(error.what());
    }
    return json_compact(research_tools::run_research_tool(
        settings::browser_launch_config(saved, state->app_data, 0), saved.amazon_domain, name, std::move(args)));
}

} // namespace

void register_research_agent_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "suggest_book_ideas", Kind::task, suggest_book_ideas);
    dispatcher.add("agent_tools", Kind::synchronous, agent_tools);
    dispatcher.add("run_agent_tool", Kind::task, run_agent_tool);
}

} // namespace folvyn::commands
