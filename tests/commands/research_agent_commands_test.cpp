// The research agent's commands through the dispatcher: the tool list, one
// tool run by name, and an idea run whose steps reach the window as events
// and whose record is saved.
#include "ai/provider_standin.hpp"
#include "app/state.hpp"
#include "commands/harness.hpp"
#include "json/json_parse.hpp"
#include "settings/settings.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace folvyn;
using folvyn::commands::Harness;

namespace {

// Registers a store whose app data is the temporary directory itself and saves settings that
// choose OpenAI. Tests go through ok or error, which check the outcome and unpack the reply, or
// use call when they need the raw answer.
class ResearchAgentCommands : public testing::Test {
protected:
    ResearchAgentCommands()
    {
        m_state->app_data = m_dir.path();
        m_state->projects = m_dir / "projects";
        m_harness.app().manage(m_state);
        settings::AppSettings s = test::keyed_settings(settings::AiProvider::open_ai);
        // Written to the settings file so that the last test can find the same domain in the saved
        // research record.
        s.amazon_domain = "www.amazon.co.uk";
        settings::write_settings(m_state->app_data, s);
    }

    Harness::Answer call(const std::string& command, const Json& args) { return m_harness.call(command, json_compact(args)); }

    // Returns the parsed reply, or a null value after recording a failure. A fatal check cannot be
    // used here, because those only work in functions that return void, so the test carries on
    // after a failure.
    Json ok(const std::string& command, const Json& args = Json::object())
    {
        const Harness::Answer answer = call(command, args);
        EXPECT_TRUE(answer.ok) << command << ": " << answer.json;
        return answer.ok ? parse_json_value(answer.json) : Json();
    }

    // The counterpart of ok for calls that must fail; an unexpected success is recorded along with
    // the reply.
    std::string error(const std::string& command, const Json& args)
    {
        const Harness::Answer answer = call(command, args);
        EXPECT_FALSE(answer.ok) << command << ": " << answer.json;
        return answer.error();
    }

    test::TempDir m_dir;
    std::shared_ptr<app::Store> m_state = std::make_shared<app::Store>();
    Harness m_harness;
};

TEST_F(ResearchAgentCommands, ListsTheFourResearchTools)
{
    const Harness::Answer answer = call("agent_tools", Json::object());
    ASSERT_TRUE(answer.ok) << answer.json;
    // Looks at the raw text because the order of the fields, name before description, is lost on a
    // parser that sorts keys.
    EXPECT_TRUE(answer.json.starts_with(R"([{"name":"amazon_search","description":"Search Amazon)")) << answer.json;
    const Json tools = parse_json_value(answer.json);
    ASSERT_EQ(tools.size(), 4u);
    for (const Json& tool : tools) {
        EXPECT_EQ(tool["usesBrowser"], true);
        EXPECT_EQ(tool["effect"], "costly");
    }
    EXPECT_EQ(tools[2]["name"], "amazon_listing");
    // The assistant's browse switch offers the same four, last.
    const Json browse = ok("book_agent_tools", {{"powers", {false, false, true}}});
    // Only the third switch is on, and the list still has 18 entries: 14 others followed by the 4
    // research tools. The size check is fatal, since stepping back 4 from the end needs at least
    // that many.
    ASSERT_EQ(browse.size(), 18u);
    EXPECT_EQ(Json(std::vector<Json>(browse.end() - 4, browse.end())), tools);
}

TEST_F(ResearchAgentCommands, RunsOneToolByName)
{
    // Leaving args out and sending null fail at different points. A missing key is refused with an
    // error about the command's arguments, while null counts as present and is refused with an
    // error that names the tool.
    EXPECT_EQ(error("run_agent_tool", {{"name", "amazon_search"}}),
        "invalid args `args` for command `run_agent_tool`: command run_agent_tool missing required key args");
    EXPECT_TRUE(error("run_agent_tool", {{"name", "amazon_search"}, {"args", nullptr}})
                    .starts_with("amazon_search arguments: "));
    // A misspelt name is not matched to the nearest tool; the error lists the available names
    // instead.
    EXPECT_TRUE(error("run_agent_tool", {{"name", "amazon_searc"}, {"args", Json::object()}})
                    .starts_with("no tool named amazon_searc. Available: amazon_search,"));
    // A blank prefix is not an error: it comes back untrimmed with an empty list of suggestions.
    EXPECT_EQ(ok("run_agent_tool", {{"name", "amazon_suggest"}, {"args", {"  "}}}),
        Json({{"prefix", "  "}, {"suggestions", Json::array()}}));
}

// Plays a whole idea run against two prepared provider replies. The first asks for a tool, the
// second gives the final ideas, and the test then follows the run through its report, its window
// events and its saved record.
TEST_F(ResearchAgentCommands, IdeaRunShowsItsStepsAndSavesItsRecord)
{
    test::ProviderStandIn provider;
    // The tool's arguments are JSON text inside a string, as the chat completions format has it,
    // and not a nested object. The prefix is a single space, so the tool finds nothing and its
    // outcome is "0 completions: ".
    provider.reply({{"choices", {{{"message", {{"role", "assistant"}, {"content", "Widening first."},
                                                  {"tool_calls", {{{"id", "c1"}, {"type", "function"},
                                                                     {"function", {{"name", "amazon_suggest"},
                                                                                      {"arguments", R"({"prefix":" "})"}}}}}}}}}}},
        {"usage", {{"prompt_tokens", 10}, {"completion_tokens", 2}}}});
    // This reply has no tool calls, so it ends the run. Its content is again JSON text, which must
    // be parsed to get the ideas.
    provider.reply({{"choices", {{{"message", {{"role", "assistant"},
                                                  {"content", R"({"ideas":[{"topic":"Owl colouring pages for adults",
        "title":"Night Owls","audience":"adult colourists","designCount":40,"evidence":"relevance: median 12 reviews",
        "query":"owl coloring book"}],"notes":"owls are open"})"}}}}}},
        {"usage", {{"prompt_tokens", 20}, {"completion_tokens", 4}}}});
    // Refused for the missing niche before the run starts. Had it used up a prepared reply, the
    // rounds and usage checked below would not add up.
    EXPECT_TRUE(call("suggest_book_ideas", Json::object()).error().starts_with("invalid args `niche`"));
    const Json report = ok("suggest_book_ideas", {{"niche", " owls "}});
    EXPECT_EQ(report["rounds"], 2);
    // Usage is summed over both rounds: 10 + 20 = 30 input tokens and 2 + 4 = 6 output tokens.
    EXPECT_EQ(report["usage"], Json({{"inputTokens", 30}, {"outputTokens", 6}}));
    EXPECT_EQ(report["ideas"][0]["title"], "Night Owls");

    std::vector<std::string> steps;
    for (const auto& event : m_harness.window().events()) {
        // Other window events are skipped, so the comparison below concerns the steps alone.
        if (event.name == "agent-step")
            steps.push_back(event.json);
    }
    const std::string running = R"({"round":1,"thinking":"Widening first.","tool":"amazon_suggest","args":"{\"prefix\":\" \"}","outcome":"","ok":false})";
    const std::string done = R"({"round":1,"thinking":"Widening first.","tool":"amazon_suggest","args":"{\"prefix\":\" \"}","outcome":"0 completions: ","ok":true})";
    // One tool call gives two events, one before it runs and one after. They differ only in
    // outcome and ok, so the window can match the second to the first. The final answer adds no
    // step of its own.
    EXPECT_EQ(steps, (std::vector<std::string>{running, done}));

    const Json rows = ok("list_research");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["kind"], "ideas");
    // The id ends in the trimmed niche: " owls " was sent, and neither the id nor the loaded
    // record keeps the spaces.
    EXPECT_TRUE(rows[0]["id"].get<std::string>().ends_with("-owls"));
    const Json loaded = ok("load_research", {{"id", rows[0]["id"]}});
    EXPECT_EQ(loaded["niche"], "owls");
    EXPECT_EQ(loaded["domain"], "www.amazon.co.uk");
    // The stored report must equal the one the command replied with, so reopening a run shows the
    // same result.
    EXPECT_EQ(loaded["report"], report);
}

} // namespace
