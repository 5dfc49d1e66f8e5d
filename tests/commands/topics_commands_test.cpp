#include "ai/provider_standin.hpp"
#include "app/state.hpp"
#include "commands/harness.hpp"
#include "settings/ai_log.hpp"
#include "settings/settings.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using folvyn::commands::Harness;
using folvyn::test::ProviderStandIn;

namespace {

// suggest_topics through the real dispatcher against an OpenAI-shaped
// stand-in: text provider OpenAI, vision provider Gemini.
class TopicCommands : public testing::Test {
protected:
    TopicCommands()
    {
        m_state->app_data = m_dir.path() / "app";
        m_state->projects = m_state->app_data / "projects";
        std::filesystem::create_directories(m_state->projects);
        // Text and vision get different providers, so a topic request sent by the vision setting
        // would show up in the logged provider and model.
        settings::AppSettings s = test::keyed_settings(settings::AiProvider::gemini);
        s.text_provider = settings::AiProvider::open_ai;
        s.openai_text_model = "gpt-5.1";
        settings::write_settings(m_state->app_data, s);
        m_harness.app().manage(m_state);
    }

    static Json answer_with(const std::string& content)
    {
        // The usage counts are fixed so that the cost of a call can be worked out by hand.
        return Json{{"choices", {{{"message", {{"content", content}}}}}},
            {"usage", {{"prompt_tokens", 1000}, {"completion_tokens", 500}}}};
    }

    Harness::Answer suggest(const Json& args) { return m_harness.call("suggest_topics", json_compact(args)); }

    // Reads at most ten entries, newest first, which is more than a test here writes.
    std::vector<settings::AiLogEntry> log() const { return settings::read_ai_log(m_state->app_data, 10); }

    test::TempDir m_dir;
    std::shared_ptr<app::Store> m_state = std::make_shared<app::Store>();
    Harness m_harness;
};

TEST_F(TopicCommands, RepliesTheIdeasAndLogsThePaidCall)
{
    ProviderStandIn api;
    // The JSON comes wrapped in chatter and a code fence, and the second topic is a bare array
    // without a reason. Both are accepted, and the missing reason becomes an empty string.
    api.reply(answer_with("Sure!\n```json\n{\"topics\": [{\"topic\": \"Owls\", \"why\": \"Bird lovers\"}, "
                          "[\"Cats\"]]}\n```"));
    const Harness::Answer answer = suggest({{"niche", "  cozy animals "}, {"count", 50}});
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer.json, R"([{"topic":"Owls","why":"Bird lovers"},{"topic":"Cats","why":""}])");
    const std::string sent = api.last().json()["messages"][0]["content"];
    // The 50 asked for is lowered to 20 in the prompt, and the niche loses its blanks.
    EXPECT_TRUE(sent.starts_with("Suggest 20 distinct subjects for a printed colouring book in the niche: cozy "
                                 "animals.\n"))
        << sent;
    const std::vector<settings::AiLogEntry> entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].ok);
    EXPECT_EQ(entries[0].kind, settings::ModelKind::text);
    EXPECT_EQ(entries[0].provider, settings::AiProvider::open_ai);
    EXPECT_EQ(entries[0].model, "gpt-5.1");
    EXPECT_EQ(entries[0].prompt, sent);
    EXPECT_EQ(entries[0].usage.input_tokens, 1000u);
    // 1000 input tokens at 1.25 and 500 output tokens at 10 dollars per million: 1250 + 5000 =
    // 6250, divided by a million is 0.00625 dollars.
    EXPECT_DOUBLE_EQ(entries[0].cost_usd, (1000 * 1.25 + 500 * 10.0) / 1e6);
}

TEST_F(TopicCommands, FailuresAnswerOneSentence)
{
    struct Case {
        std::string content;
        std::string error;
    };
    const std::vector<Case> cases{
        {"{\"topics\": []}", "the reply contained no topics"},
        {"{\"ideas\": [1]}", "the reply contained no topics"},
        {"I cannot help with that.", "no JSON object found in the reply"},
        {"{\"topics\": [{\"topic\": 5}]}", "that is not the expected JSON"},
    };
    ProviderStandIn api;
    // The answers are queued up front and used in order, so this loop and the next must walk the
    // cases in the same sequence.
    for (const Case& c : cases)
        api.reply(answer_with(c.content));
    for (const Case& c : cases)
        EXPECT_EQ(suggest({{"niche", ""}, {"count", 0}}).error(), c.error) << c.content;
    // Each answered call is logged as successful and paid.
    EXPECT_EQ(log().size(), cases.size());
    EXPECT_TRUE(log()[0].ok);

    api.reply(401, R"({"error": {"message": "bad key"}})");
    const std::string failure = suggest({{"niche", ""}, {"count", 3}}).error();
    EXPECT_FALSE(failure.empty());
    // Entry 0 is the newest, hence the refused call and not one of the four before it. Its error
    // is the sentence the caller received, and it costs nothing.
    const settings::AiLogEntry failed = log().at(0);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, failure);
    EXPECT_EQ(failed.cost_usd, 0);
}

} // namespace
