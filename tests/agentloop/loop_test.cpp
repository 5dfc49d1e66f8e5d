// The shared tool-calling loop against a scripted OpenAI-shaped model on
// 127.0.0.1: the round and call budgets, the user's stop, the agent closing
// the run itself, the closing request without tools, the usage it counts and
// the failed requests it passes on.
#include "agentloop/fields.hpp"
#include "agentloop/loop.hpp"

#include "ai/provider_standin.hpp"
#include "json/record_text_writer.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

namespace folvyn::agentloop {
namespace {

// A reply asking for count calls, numbered from 0 in their arguments so that a result can be
// traced to its call. Numbering starts over with each reply.
Json openai_calls(std::size_t count, const std::string& text)
{
    Json list = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back({{"id", "call-" + std::to_string(i)}, {"type", "function"},
            {"function", {{"name", "look"}, {"arguments", R"({"n":)" + std::to_string(i) + "}"}}}});
    }
    return {{"choices", {{{"message", {{"role", "assistant"}, {"content", text}, {"tool_calls", list}}}}}},
        {"usage", {{"prompt_tokens", 100}, {"completion_tokens", 10}}}};
}

// A reply without tool calls. Its prompt count is half that of openai_calls, so the usage totals
// tell the two kinds of reply apart.
Json openai_text(const std::string& text)
{
    return {{"choices", {{{"message", {{"role", "assistant"}, {"content", text}}}}}},
        {"usage", {{"prompt_tokens", 50}, {"completion_tokens", 5}}}};
}

// Carries out every call it is given ("ok"), and can stop the run or close
// it after a given number of carried-out calls.
class ScriptedAgent : public Agent {
public:
    std::size_t stop_after = 0; // 0: never
    std::size_t close_after = 0; // 0: never
    std::vector<std::string> outcomes;
    std::vector<std::pair<std::uint32_t, std::string>> places; // round and thinking of each call

    bool stopped() const override { return m_stopped; }
    // Counts calls carried out, not refused ones, and stays true once the number is reached.
    bool closes() const override { return close_after && m_carried >= close_after; }
    // The two notes differ so that the last tool result shows whether the run closed after a stop
    // or for another reason.
    std::string closing_note() const override { return m_stopped ? " [stopped: answer]" : " [answer now]"; }
    std::string carry_out(const ai::ToolCall& call, const CallPlace& place) override
    {
        // carry_out and refused both add one entry to places and one to outcomes, so the two lists
        // stay in step and hold the calls in the order they were handled.
        places.emplace_back(place.round, place.thinking);
        outcomes.push_back("ok");
        ++m_carried;
        // Once set, the stop stays set. It takes effect within the call that reaches the number,
        // so the later calls of the same round already meet a stopped agent.
        m_stopped = m_stopped || (stop_after && m_carried >= stop_after);
        // The arguments are echoed so that the expected results can name the call they belong to.
        return "result of " + json_compact(call.args);
    }
    void refused(const ai::ToolCall&, const CallPlace& place, std::string_view outcome) override
    {
        places.emplace_back(place.round, place.thinking);
        // The loop's own wording for the refusal is kept, so the table can tell "stopped" from
        // "budget spent".
        outcomes.emplace_back(outcome);
    }

private:
    std::size_t m_carried = 0;
    bool m_stopped = false;
};

std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

std::string repeated(std::string_view word, std::size_t count)
{
    return joined(std::vector<std::string>(count, std::string(word)));
}

// The table fills this by position, so a new or moved field has to be matched in each row.
struct Case {
    std::string what;
    Rules rules;
    std::vector<std::size_t> rounds; // calls asked for in each round; then the model answers
    std::size_t stop_after = 0;
    std::size_t close_after = 0;
    bool closing_asks_for_tools = false;
    // Expected:
    std::string outcomes;
    // Counts requests that offered tools, including one answered with plain text; the closing
    // request is not among them.
    std::uint32_t tally_rounds = 0;
    bool closed = false;
    std::string last_result; // of the last request; empty: the first request carried none
};

Rules rules(std::uint32_t max_rounds, std::uint32_t max_calls)
{
    return Rules{max_rounds, max_calls, "The user stopped.", "Budget spent."};
}

TEST(AgentLoop, BudgetsStopAndTheClosingRequest)
{
    // The call budget is shared by all rounds: ten rounds of three ask for 30 calls, so 24 run and
    // 6 are refused; twelve rounds ask for 36 and 12 are refused. In the second row the model
    // answers in its third request, hence three rounds, and the last result is n = 0 because the
    // second round held a single call. In the closed rows the last result ends with the agent's
    // closing note.
    const std::vector<Case> cases{
        {"an answer in the first round", rules(10, 24), {}, 0, 0, false, "", 1, false, ""},
        {"the model answers on its own after two rounds", rules(10, 24), {2, 1}, 0, 0, false, "ok ok ok", 3, false,
            R"(result of {"n":0})"},
        {"ten rounds of three: the calls past 24 are refused, then one request without tools", rules(10, 24),
            std::vector<std::size_t>(10, 3), 0, 0, false, repeated("ok", 24) + " " + repeated("budget spent", 6), 10,
            true, "Budget spent. [answer now]"},
        {"twelve rounds of three under the same call budget", rules(12, 24), std::vector<std::size_t>(12, 3), 0, 0,
            false, repeated("ok", 24) + " " + repeated("budget spent", 12), 12, true, "Budget spent. [answer now]"},
        {"a stop during the round refuses its remaining calls and closes after it", rules(12, 24), {5}, 3, 0, false,
            "ok ok ok stopped stopped", 1, true, "The user stopped. [stopped: answer]"},
        {"a stop after the budget is spent is told as a stop", rules(12, 2), {4}, 2, 0, false, "ok ok stopped stopped",
            1, true, "The user stopped. [stopped: answer]"},
        {"the agent closes the run after the round, whose calls all ran", rules(12, 24), {3}, 0, 1, false, "ok ok ok",
            1, true, R"(result of {"n":2} [answer now])"},
        {"a closing reply that asks for tools again ends the run all the same", rules(1, 24), {1}, 0, 0, true, "ok", 1,
            true, R"(result of {"n":0} [answer now])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ProviderStandIn provider;
        // Replies are queued in the order the loop is expected to ask for them: one for each round
        // of calls, then the final one, which answers either a further round or the closing
        // request.
        for (std::size_t i = 0; i < c.rounds.size(); ++i)
            provider.reply(openai_calls(c.rounds[i], "round " + std::to_string(i + 1)));
        if (c.closing_asks_for_tools)
            provider.reply(openai_calls(2, "still looking"));
        else
            provider.reply(openai_text("the answer"));

        ScriptedAgent agent;
        agent.stop_after = c.stop_after;
        agent.close_after = c.close_after;
        Tally tally;
        std::vector<ai::ChatTurn> conversation{ai::UserText{"go"}};
        const Request request{test::keyed_settings(settings::AiProvider::open_ai), "system", "Testing",
            {{"look", "Looks.", Json::object()}}};
        const Answer answer = run_loop(c.rules, request, agent, tally, conversation);

        EXPECT_EQ(joined(agent.outcomes), c.outcomes);
        EXPECT_EQ(tally.rounds, c.tally_rounds);
        EXPECT_EQ(answer.closed, c.closed);
        // When the closing reply asks for tools again, its text is still taken as the answer and
        // the flag reports the calls; the outcomes checked above show that none of them was
        // carried out.
        EXPECT_EQ(answer.with_calls, c.closing_asks_for_tools);
        EXPECT_EQ(answer.text, c.closing_asks_for_tools ? "still looking" : "the answer");

        const auto seen = provider.seen();
        // A closed run sends one request more than its rounds. This is asserted because
        // seen.back() below needs at least one request.
        ASSERT_EQ(seen.size(), tally.rounds + (c.closed ? 1u : 0u));
        // Tools are offered in every request of a run that was not closed, and in all but the last
        // of one that was.
        for (std::size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i].json().contains("tools"), !c.closed || i + 1 < seen.size()) << "request " << i;
        // The last request carries the whole conversation, so the results of all earlier rounds
        // can be read from it.
        const std::vector<std::string> results = test::tool_results(seen.back().json());
        EXPECT_EQ(results.empty() ? std::string() : results.back(), c.last_result);
        // The rounds that asked for tools: every call they asked for is
        // answered, and each call knows its round and its round's text.
        const std::size_t call_rounds = std::min<std::size_t>(tally.rounds, c.rounds.size());
        std::size_t asked = 0;
        for (std::size_t i = 0; i < call_rounds; ++i)
            asked += c.rounds[i];
        // Refused calls are included: they too must get a result in the conversation.
        EXPECT_EQ(results.size(), asked);
        ASSERT_EQ(agent.places.size(), asked);
        if (asked) {
            EXPECT_EQ(agent.places.back().first, call_rounds);
            EXPECT_EQ(agent.places.back().second, "round " + std::to_string(call_rounds));
        }
        // Every request the model answered is counted; the largest prompt is
        // that of a round which offered tools.
        EXPECT_EQ(tally.usage.input_tokens, call_rounds * 100 + (c.closing_asks_for_tools ? 100 : 50));
        EXPECT_EQ(tally.context_tokens, c.rounds.empty() ? 50u : 100u);
    }
}

// A failing request is passed on with its label; what the answered requests
// used stays counted, and the conversation keeps the rounds before it.
TEST(AgentLoop, AFailedRequestIsPassedOnWithWhatWasUsed)
{
    struct Failure {
        std::string what;
        std::uint32_t max_rounds;
    };
    // The second request fails in both cases. With ten rounds allowed it is the second round; with
    // one allowed it is the closing request.
    for (const Failure& f : {Failure{"a round's request", 10}, Failure{"the closing request", 1}}) {
        SCOPED_TRACE(f.what);
        test::ProviderStandIn provider;
        provider.reply(openai_calls(1, "")).reply(500, R"({"error":{"message":"overloaded"}})");
        ScriptedAgent agent;
        Tally tally;
        std::vector<ai::ChatTurn> conversation{ai::UserText{"go"}};
        const Request request{test::keyed_settings(settings::AiProvider::open_ai), "system", "Testing",
            {{"look", "Looks.", Json::object()}}};
        const std::string error =
            test::error_of([&] { run_loop(rules(f.max_rounds, 24), request, agent, tally, conversation); });
        // The prefix comes from the label "Testing" in the request, and the provider's own message
        // has to survive in the text.
        EXPECT_TRUE(error.starts_with("Testing failed (500")) << error;
        EXPECT_NE(error.find("overloaded"), std::string::npos) << error;
        EXPECT_EQ(tally.usage.input_tokens, 100u);
        // A round is counted even when its request fails, so ten allowed rounds give 2; the failed
        // closing request adds none.
        EXPECT_EQ(tally.rounds, f.max_rounds == 1 ? 1u : 2u);
        // The opening user text and the two turns added by the round that succeeded; the failed
        // request leaves nothing behind.
        EXPECT_EQ(conversation.size(), 3u);
        // The request at index 1 is the one that failed; it offers tools only when it is a round.
        EXPECT_EQ(provider.seen()[1].json().contains("tools"), f.max_rounds != 1);
    }
}

TEST(AgentLoop, ToolsAreListedAsTheWindowReadsThem)
{
    const std::vector<ToolDescriptor> tools{
        {"look", "Looks \"closely\".", Json{{"type", "object"}, {"properties", Json::object()}}, true,
            ToolEffect::costly},
        {"read", "Reads.", Json::object(), false, ToolEffect::read}};
    // The text is compared exactly, so the order of the fields matters. Inside parameters the keys
    // come out sorted, "properties" before "type", although they were given the other way round.
    EXPECT_EQ(to_json_compact(tools),
        R"([{"name":"look","description":"Looks \"closely\".","parameters":{"properties":{},"type":"object"},)"
        R"("usesBrowser":true,"effect":"costly"},{"name":"read","description":"Reads.","parameters":{},)"
        R"("usesBrowser":false,"effect":"read"}])");
    // The list offered to the provider keeps the order of the tools and passes the parameter
    // schema on unchanged.
    const std::vector<ai::ToolDescriptor> offered = provider_tools(tools);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].name, "look");
    EXPECT_EQ(offered[0].parameters, tools[0].parameters);
}

} // namespace
} // namespace folvyn::agentloop
