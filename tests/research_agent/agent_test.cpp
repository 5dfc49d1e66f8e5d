// The research agent's rounds against a scripted tool-calling model on
// 127.0.0.1: budgets, the user's stop, failing tools, the closing answer,
// the log line and the saved record; and one run against the store
// stand-in in a real chromium.
#include "research_agent/agent.hpp"

#include "ai/provider_standin.hpp"
#include "json/record_text_writer.hpp"
#include "research/fields.hpp"
#include "research/store.hpp"
#include "settings/ai_log.hpp"
#include "support/amazon_store.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace folvyn::research_agent {
namespace {

using research::Step;

// An answer in the form the agent reads: one idea with 30 designs, plus notes.
const std::string ideas_json = R"({"ideas":[{"topic":"Cat mom journal pages","title":"Cat Mom Journal","designCount":30}],"notes":"searched cat mom"})";

// One reply asking for tools, in the shape of OpenAI's chat completions. The arguments travel as
// JSON text inside the JSON, so they are written out first. Call ids start again at "call-0" in
// each reply, so they are unique only within one round.
Json openai_calls(const std::vector<std::pair<std::string, Json>>& calls, const std::string& text = "")
{
    Json list = Json::array();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        list.push_back({{"id", "call-" + std::to_string(i)}, {"type", "function"},
            {"function", {{"name", calls[i].first}, {"arguments", json_compact(calls[i].second)}}}});
    }
    // A tool round costs 100 and 10 tokens and a text answer 50 and 5, so a sum shows which
    // replies were counted.
    return {{"choices", {{{"message", {{"role", "assistant"}, {"content", text}, {"tool_calls", list}}}}}},
        {"usage", {{"prompt_tokens", 100}, {"completion_tokens", 10}}}};
}

Json openai_text(const std::string& text)
{
    return {{"choices", {{{"message", {{"role", "assistant"}, {"content", text}}}}}},
        {"usage", {{"prompt_tokens", 50}, {"completion_tokens", 5}}}};
}

// A call that needs no browser: a blank prefix has no completions.
const std::pair<std::string, Json> blank_suggest{"amazon_suggest", {{"prefix", " "}}};

// Runs the real agent with scripted replies, which are served in the order they were queued, so a
// test queues them before it calls run(). Settings, log and saved records live under
// store.app_data; log() and saved() look there at the time of the call, so they follow a test that
// points it elsewhere.
class Agent : public testing::Test {
protected:
    test::TempDir dir;
    app::Store store;
    test::ProviderStandIn provider;
    // Grows over all runs of one test; clear it before counting the events of a later run.
    std::vector<Step> events;
    // Called after the step is added to events, so a hook that looks at events.size() counts the
    // current step too.
    std::function<void(const Step&)> on_event;

    Agent()
    {
        store.app_data = dir.path();
        store.projects = dir / "projects";
        // Written before any run, as the agent takes its provider and model from the settings on
        // disk.
        settings::write_settings(store.app_data, keyed());
    }

    static settings::AppSettings keyed()
    {
        settings::AppSettings s = test::keyed_settings(settings::AiProvider::open_ai);
        // The model is fixed because the expected cost is worked out from its prices.
        s.openai_text_model = "gpt-5.1";
        return s;
    }

    research::IdeaReport run(std::string_view niche)
    {
        return suggest_book_ideas(store, niche, [this](const Step& step) {
            events.push_back(step);
            if (on_event)
                on_event(step);
        });
    }

    // The sentence a failing run ends with; its report is lost, but its steps are still in events.
    std::string failure(std::string_view niche)
    {
        return test::error_of([&] { run(niche); });
    }

    std::vector<settings::AiLogEntry> log() const { return settings::read_ai_log(store.app_data, 100); }
    std::vector<research::ResearchItem> saved() const { return research::research_list_rows(store.app_data); }
};

TEST_F(Agent, AnswerInTheFirstRoundIsLoggedAndSaved)
{
    store.research_stop->store(true); // meant for an earlier run
    // The answer may come wrapped in a Markdown code fence; the ideas are read from inside it.
    provider.reply(openai_text("```json\n" + ideas_json + "\n```"));
    const research::IdeaReport report = run("  ");
    EXPECT_EQ(report.rounds, 1u);
    EXPECT_TRUE(report.steps.empty());
    ASSERT_EQ(report.ideas.size(), 1u);
    EXPECT_EQ(report.ideas[0].design_count, 30u);
    EXPECT_EQ(report.notes, "searched cat mom");
    EXPECT_EQ(report.usage.input_tokens, 50u);

    const Json body = provider.last().json();
    EXPECT_EQ(body["model"], "gpt-5.1");
    EXPECT_NE(body["messages"][0]["content"].get<std::string>().find("WHEN YOU ARE DONE"), std::string::npos);
    EXPECT_EQ(body["messages"][1]["content"],
        "Find me book ideas worth making on amazon.com. I have no particular subject in mind, so start from what is "
        "selling: probe a few broad areas with completions, follow whatever looks least crowded, and bring back the "
        "best three to five with the numbers behind them.");
    // Tools are offered in this first request, so the stop set above no longer counted when the
    // run began.
    ASSERT_EQ(body["tools"].size(), 4u);
    EXPECT_EQ(body["tools"][3]["function"]["name"], "amazon_suggest");

    const auto lines = log();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, settings::ModelKind::text);
    EXPECT_EQ(lines[0].model, "gpt-5.1");
    // The log keeps the niche as typed, here two blanks after the dash and its own blank, while
    // the saved record below holds it trimmed to nothing.
    EXPECT_EQ(lines[0].prompt, "agent: research book ideas \u2014   ");
    EXPECT_TRUE(lines[0].ok);
    EXPECT_EQ(lines[0].usage.output_tokens, 5u);
    // Prices are per million tokens: 50 at $1.25 and 5 at $10 make 0.0000625 + 0.00005 = 0.0001125
    // dollars.
    EXPECT_DOUBLE_EQ(lines[0].cost_usd, 50 * 1.25 / 1e6 + 5 * 10.0 / 1e6);

    const auto rows = saved();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].id.starts_with("r-")) << rows[0].id;
    EXPECT_TRUE(rows[0].id.ends_with("-open")) << rows[0].id;
    // The stamp comes from the clock, so only the length and both ends of the id can be checked.
    EXPECT_EQ(rows[0].id.size(), std::string("r-20261215041500-open").size());
    const auto run_record = std::get<research::IdeaRun>(research::load_research_record(store.app_data, rows[0].id));
    EXPECT_EQ(run_record.niche, "");
    EXPECT_EQ(run_record.domain, "amazon.com");
    EXPECT_EQ(run_record.report, report);

    // Prose in a round of its own is kept as the notes; punctuation is a
    // niche. A paid run whose answer holds notes but no ideas is filed with
    // its notes.
    provider.reply(openai_text("I could not find anything worth making."));
    // The niche reaches the model trimmed to "!!!", and since it is not blank the message is the
    // one for a given subject.
    const research::IdeaReport prose = run(" !!! ");
    EXPECT_TRUE(prose.ideas.empty());
    EXPECT_EQ(prose.notes, "I could not find anything worth making.");
    EXPECT_TRUE(provider.last().json()["messages"][1]["content"].get<std::string>().starts_with(
        "Find me book ideas around this on amazon.com: !!!\n\nCheck whether it is worth entering at all"));
    ASSERT_EQ(saved().size(), 2u);
    // Both runs can fall in the same second, so the new row is found by its id and not by its
    // place in the list.
    for (const research::ResearchItem& row : saved()) {
        if (row.id == rows[0].id)
            continue;
        const auto noted = std::get<research::IdeaRun>(research::load_research_record(store.app_data, row.id));
        EXPECT_TRUE(noted.report.ideas.empty());
        EXPECT_EQ(noted.report.notes, "I could not find anything worth making.");
    }
    EXPECT_EQ(log().size(), 2u);
}

TEST_F(Agent, TwelveRoundsAndTwentyFourCallsThenAClosingCallWithoutTools)
{
    // Three calls a round reach 24 after round 8, so the calls of rounds 9 to 12 are refused while
    // the rounds themselves still go on.
    for (int round = 0; round < 12; ++round)
        provider.reply(openai_calls({blank_suggest, blank_suggest, blank_suggest}, "round " + std::to_string(round + 1)));
    provider.reply(openai_text("{}"));
    const research::IdeaReport report = run("cat mom");

    // The closing call is not counted as a round, though its 50 and 5 tokens are part of the
    // usage.
    EXPECT_EQ(report.rounds, 12u);
    EXPECT_TRUE(report.ideas.empty());
    ASSERT_EQ(report.steps.size(), 36u);
    EXPECT_EQ(report.steps[0], (Step{1, "round 1", "amazon_suggest", R"({"prefix":" "})", "0 completions: ", true}));
    EXPECT_TRUE(report.steps[23].ok);
    // Steps count from 0, so index 24 is the 25th call and the first of round 9. Refused calls
    // stay in the report with ok false.
    EXPECT_EQ(report.steps[24], (Step{9, "round 9", "amazon_suggest", R"({"prefix":" "})", "budget spent", false}));
    EXPECT_EQ(report.steps[35].outcome, "budget spent");
    EXPECT_EQ(report.usage.input_tokens, 12 * 100u + 50u);
    EXPECT_EQ(report.usage.output_tokens, 12 * 10u + 5u);

    // Carried-out calls are shown running, then finished; the others once.
    ASSERT_EQ(events.size(), 24 * 2 + 12u);
    // A call is announced with an empty outcome and ok false; that is how a running step looks,
    // not a failed one.
    EXPECT_EQ(events[0], (Step{1, "round 1", "amazon_suggest", R"({"prefix":" "})", "", false}));
    EXPECT_EQ(events[1], report.steps[0]);
    EXPECT_EQ(events[48], report.steps[24]);

    const auto requests = provider.seen();
    // Twelve rounds and the closing call.
    ASSERT_EQ(requests.size(), 13u);
    const Json closing = requests.back().json();
    EXPECT_FALSE(closing.contains("tools"));
    // The closing request carries the whole conversation, so the results of all 36 calls can be
    // read from it.
    const std::vector<std::string> results = test::tool_results(closing);
    ASSERT_EQ(results.size(), 36u);
    EXPECT_EQ(results[23], R"({"prefix":" ","suggestions":[]})");
    EXPECT_EQ(results[24],
        "Tool budget spent (24 calls). Stop searching and answer now with the JSON, using only what you have already "
        "found.");
    // The notice about time is added to the last result of the last round, after the budget text,
    // so the model learns why it is offered no more tools.
    EXPECT_TRUE(results[35].ends_with("\n\n[No research time remains. Stop calling tools and answer now with the JSON, "
                                      "using only what you have already found.]"));
    // A run without ideas is no library entry.
    EXPECT_TRUE(saved().empty());
}

TEST_F(Agent, StopEndsTheRoundAndTheRunStillAnswersAndSaves)
{
    provider.reply(openai_calls({blank_suggest, blank_suggest, blank_suggest, blank_suggest, blank_suggest}));
    provider.reply(openai_text(ideas_json));
    // The user stops while the third call runs: it finishes, the rest do not run.
    on_event = [this](const Step&) {
        // Two calls give four events, so the fifth announces the third call. Stopping there lands
        // while a call is under way and not between two.
        if (events.size() == 5)
            store.research_stop->store(true);
    };
    const research::IdeaReport report = run("cats");
    ASSERT_EQ(report.steps.size(), 5u);
    EXPECT_TRUE(report.steps[2].ok);
    // Calls that were not run still get a step and a result, as the provider expects an answer to
    // each tool call it made.
    EXPECT_EQ(report.steps[3].outcome, "stopped");
    EXPECT_EQ(report.steps[4].outcome, "stopped");
    // Three calls announced and finished, and two shown once: 8 events.
    EXPECT_EQ(events.size(), 3 * 2 + 2u);
    EXPECT_EQ(report.rounds, 1u);
    EXPECT_EQ(report.ideas.size(), 1u);

    const Json closing = provider.last().json();
    EXPECT_FALSE(closing.contains("tools"));
    const std::vector<std::string> results = test::tool_results(closing);
    ASSERT_EQ(results.size(), 5u);
    const std::string stopped = "The user stopped the run. Do not call any more tools. Answer now with the JSON, "
                                "using only what you have already found.";
    EXPECT_EQ(results[3], stopped);
    // Both remaining calls get the stop sentence, and the last result of the round also carries
    // the closing notice.
    EXPECT_EQ(results[4], stopped + "\n\n[The user stopped the run. Answer now with the JSON, using only what you "
                                    "have already found.]");
    EXPECT_EQ(saved().size(), 1u);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_TRUE(log()[0].ok);
}

TEST_F(Agent, FailingToolsReachTheModelAsTheirSentence)
{
    // Each call fails on its name or its arguments: names are matched by case, an asin is put in
    // capitals before it is checked, and a query must be text.
    provider.reply(openai_calls({{"Amazon_search", {{"query", "cats"}}}, {"amazon_product", {{"asin", "x"}}},
        {"amazon_search", {{"query", 5}}}}));
    provider.reply(openai_text(ideas_json));
    const research::IdeaReport report = run("cats");
    ASSERT_EQ(report.steps.size(), 3u);
    const std::string unknown = "no tool named Amazon_search. Available: amazon_search, amazon_product, "
                                "amazon_listing, amazon_suggest";
    EXPECT_EQ(report.steps[0].outcome, unknown);
    EXPECT_FALSE(report.steps[0].ok);
    EXPECT_EQ(report.steps[1].outcome, "X does not look like an ASIN");
    // Only the start is compared, since the rest is the reader's own wording for a wrong type.
    EXPECT_TRUE(report.steps[2].outcome.starts_with("amazon_search arguments: ")) << report.steps[2].outcome;
    const std::vector<std::string> results = test::tool_results(provider.last().json());
    ASSERT_EQ(results.size(), 3u);
    // The model sees the sentence behind "ERROR: ", while the step shown to the user has the
    // sentence alone. Such a failure does not end the run.
    EXPECT_EQ(results[0], "ERROR: " + unknown);
    EXPECT_EQ(results[1], "ERROR: X does not look like an ASIN");
    EXPECT_EQ(report.ideas.size(), 1u);
    EXPECT_EQ(saved().size(), 1u);
}

TEST_F(Agent, FailuresAreLoggedOnceWithWhatTheRunSpentAndNothingIsSaved)
{
    // Refused before anything is spent: no log line.
    settings::AppSettings local = keyed();
    local.text_source = settings::TextSource::claude_code;
    settings::write_settings(store.app_data, local);
    // Refused before the provider is asked, which is why both the requests and the log are still
    // empty.
    EXPECT_EQ(failure("cats"), needs_provider_text);
    EXPECT_TRUE(provider.seen().empty());
    EXPECT_TRUE(log().empty());
    // Puts usable settings back; the runs below would otherwise be refused as well.
    settings::write_settings(store.app_data, keyed());

    // A request that fails after a round of tools.
    provider.reply(openai_calls({blank_suggest}));
    // The first reply was paid for, so the failed run must still log its tokens.
    provider.reply(500, R"({"error":{"message":"the model is overloaded"}})");
    const std::string failed = failure("cats");
    EXPECT_NE(failed.find("the model is overloaded"), std::string::npos) << failed;

    // Closing answers that cannot be read: prose, and tool calls again.
    on_event = [this](const Step&) { store.research_stop->store(true); };
    provider.reply(openai_calls({blank_suggest}));
    provider.reply(openai_text("Here are some ideas: cats."));
    // The same kind of prose is accepted as notes in an ordinary round, but a closing answer has
    // to be the JSON.
    EXPECT_TRUE(failure("cats").starts_with(std::string(unusable_answer_text) + ": "));
    provider.reply(openai_calls({blank_suggest}));
    provider.reply(openai_calls({blank_suggest}));
    // The run before left its own events here, and the count below is for this run alone.
    events.clear();
    EXPECT_TRUE(failure("cats").starts_with(std::string(unusable_answer_text) + ": "));
    // The one call of the first round is announced and finished; more events would come from the
    // calls in the closing answer.
    EXPECT_EQ(events.size(), 2u) << "the closing call's tool calls were carried out";

    const auto lines = log();
    // One line for each of the three runs that reached the provider, and none for the refused one.
    ASSERT_EQ(lines.size(), 3u);
    for (const settings::AiLogEntry& line : lines) {
        EXPECT_FALSE(line.ok);
        EXPECT_GT(line.usage.input_tokens, 0u);
        EXPECT_GT(line.cost_usd, 0);
    }
    EXPECT_TRUE(saved().empty());
}

TEST_F(Agent, StudiesTheStoreInTheBrowser)
{
    if (!test::chromium_installed())
        GTEST_SKIP() << "Debian's chromium is not installed";
    test::StoreStandIn amazon;
    test::HeadlessChromium chromium;
    const settings::BrowserLaunch launch = test::store_browser(chromium, amazon.port());
    // From here on the settings, log and library are those of the browser's folder, so the
    // settings have to be written after this line.
    store.app_data = chromium.app_data();
    settings::AppSettings s = keyed();
    s.browser_path = launch.browser_path;
    s.browser_port = launch.port;
    s.amazon_domain = "www.amazon.com";
    settings::write_settings(store.app_data, s);

    provider.reply(openai_calls({{"amazon_search", {{"query", "cat mom"}, {"pages", 2}}},
        {"amazon_listing", {{"asin", "B0AAA11111"}}}}, "Looking at cat mom books."));
    provider.reply(openai_calls({{"amazon_product", {{"asin", "B0AAA11111"}}}, {"amazon_search", {"cat mom"}}}));
    provider.reply(openai_text(ideas_json));
    const research::IdeaReport report = run("cat mom");

    ASSERT_EQ(report.steps.size(), 4u);
    EXPECT_EQ(report.steps[0].thinking, "Looking at cat mom books.");
    EXPECT_EQ(report.steps[0].outcome, "4 listings over 2 page(s) \u2014 median 1234 reviews, 1 under 50, median price $8.49");
    EXPECT_EQ(report.steps[1].outcome, "Cat Mom Journal: Lined Notebook \u2014 1110 pages, rank #1234");
    // The same search twice and the same listing twice are kept once.
    ASSERT_EQ(report.searches.size(), 1u);
    EXPECT_EQ(report.searches[0].pages_read, 2u);
    // The two tools read the same asin, and the report keeps one product for it.
    ASSERT_EQ(report.products.size(), 1u);
    EXPECT_EQ(report.products[0].images.size(), 2u);

    // The model reads the reports without pictures, addresses or detail rows.
    const std::vector<std::string> results = test::tool_results(provider.seen()[1].json());
    ASSERT_EQ(results.size(), 2u);
    const Json search = Json::parse(results[0]);
    EXPECT_FALSE(search["hits"][0].contains("image"));
    EXPECT_FALSE(search["hits"][0].contains("url"));
    const Json listing = Json::parse(results[1]);
    // Left out of what the model reads, while the report above still has both pictures.
    EXPECT_FALSE(listing.contains("images"));
    EXPECT_FALSE(listing.contains("details"));
    EXPECT_EQ(listing["printLength"], 1110);

    const auto rows = saved();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].id.ends_with("-cat-mom"));

    // Without network the first failing call ends the run: the calls after it
    // are not run, and the model answers once more, without tools.
    s.amazon_domain = "www.amazon.de"; // a host the test browser cannot resolve
    settings::write_settings(store.app_data, s);
    const std::size_t asked_before = provider.seen().size();
    provider.reply(openai_calls({{"amazon_search", {{"query", "owls"}}}, {"amazon_product", {{"asin", "B0AAA11111"}}}}));
    provider.reply(openai_text(R"({"ideas":[],"notes":"the store could not be reached"})"));
    const research::IdeaReport offline = run("owls");
    const std::string unreachable = "the store could not be reached \u2014 check the internet connection";
    ASSERT_EQ(offline.steps.size(), 2u);
    EXPECT_EQ(offline.steps[0].outcome, unreachable);
    // The second call was never run but is given the same sentence, so its step also says why it
    // brought nothing.
    EXPECT_EQ(offline.steps[1].outcome, unreachable);
    EXPECT_FALSE(offline.steps[1].ok);
    EXPECT_TRUE(offline.ideas.empty());
    // One tool round and one closing call; the run does not try further rounds.
    ASSERT_EQ(provider.seen().size(), asked_before + 2);
    EXPECT_FALSE(provider.last().json().contains("tools"));
    // Still just the cat mom run: the offline one ended with notes but without ideas.
    EXPECT_EQ(saved().size(), 1u);
}

// A store nobody answers for (a closed port on 127.0.0.1) ends the run, and
// a closing answer that is no list of ideas then fails it with the store's
// sentence: the model's last word is not what went wrong.
TEST_F(Agent, AStoreThatCannotBeReachedIsWhatTheFailedRunSays)
{
    if (!test::chromium_installed())
        GTEST_SKIP() << "Debian's chromium is not installed";
    test::HeadlessChromium chromium;
    // A free port has no listener, so the browser's connection is refused without any outside
    // network.
    const settings::BrowserLaunch launch = test::store_browser(chromium, test::free_port());
    store.app_data = chromium.app_data();
    settings::AppSettings s = keyed();
    s.browser_path = launch.browser_path;
    s.browser_port = launch.port;
    s.amazon_domain = "www.amazon.com";
    settings::write_settings(store.app_data, s);

    const std::string unreachable = "the store could not be reached \u2014 check the internet connection";
    provider.reply(openai_calls({{"amazon_search", {{"query", "owls"}}}}));
    provider.reply(openai_text("I could not reach Amazon, so I cannot suggest anything."));
    // With a store that answers, this prose would fail as an unusable answer; here the earlier
    // failure takes its place.
    EXPECT_EQ(failure("owls"), unreachable);
    ASSERT_EQ(events.size(), 2u);
    // The call is announced and then finished with the failure, so the user sees the reason before
    // the run ends.
    EXPECT_EQ(events[1].outcome, unreachable);
    EXPECT_FALSE(events[1].ok);
    EXPECT_FALSE(provider.last().json().contains("tools"));

    // A closing answer that asks for tools all the same says the same.
    provider.reply(openai_calls({{"amazon_suggest", {{"prefix", "owl"}}}}));
    provider.reply(openai_calls({{"amazon_search", {{"query", "owls"}}}}));
    EXPECT_EQ(failure("owls"), unreachable);

    const auto lines = log();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[0].ok);
    // The log carries the same sentence the user gets, not a complaint about the answer's form.
    EXPECT_EQ(lines[0].error, unreachable);
    EXPECT_TRUE(saved().empty());
}

} // namespace
} // namespace folvyn::research_agent
