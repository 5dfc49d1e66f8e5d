/*
 * Runs the model listing, key check and page description commands through a Harness, with JSON
 * arguments in and JSON answers or error sentences out. The fixture stores settings and projects
 * in a temporary directory and hands the same Store to the app, so a test changes what a command
 * sees by writing to disk first. Provider replies come from a ProviderStandIn queue, one for each
 * request a command is expected to make.
 */
#include "app/state.hpp"
#include "commands/harness.hpp"
#include "provider_standin.hpp"
#include "store/books.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::commands;
using folvyn::test::ProviderStandIn;

namespace {

// Members are built in declaration order and destroyed in reverse, so the temporary directory
// exists before the store's paths are set and outlives the harness that works in it.
class ModelCommands : public testing::Test {
protected:
    // The paths must be set before write_settings, which stores the settings under app_data.
    ModelCommands()
    {
        m_state->app_data = m_dir.path() / "data";
        m_state->projects = m_dir.path() / "projects";
        m_harness.app().manage(m_state);
        settings::write_settings(m_state->app_data, test::keyed_settings(settings::AiProvider::gemini));
    }
    Harness::Answer call(const std::string& command, const std::string& provider)
    {
        return m_harness.call(command, json_compact(Json{{"provider", provider}}));
    }
    // Reads the stored settings, replaces one key and writes everything back, so the other fields
    // keep their values. The conditional yields a reference to the chosen field, which is why it
    // can be assigned to; a provider other than open_ai selects the Gemini key.
    void set_key(settings::AiProvider provider, std::string key)
    {
        auto s = settings::read_settings(m_state->app_data);
        (provider == settings::AiProvider::open_ai ? s.openai_key : s.gemini_key) = std::move(key);
        settings::write_settings(m_state->app_data, s);
    }

    // A book whose page "p1" has a small picture as its art.
    void add_book()
    {
        model::Project book = model::default_project();
        book.id = "book-1";
        model::Page page;
        page.id = "p1";
        page.file = "a.png";
        book.pages.push_back(page);
        // The directory must match book.id and the file name must match page.file, or the page
        // would have no art to describe.
        test::write_png(m_state->projects / "book-1" / "art" / "a.png", imgops::solid_rgb_image(8, 8, imgops::white));
        store::persist_project(m_state->projects, book);
    }

    test::TempDir m_dir;
    std::shared_ptr<app::Store> m_state = std::make_shared<app::Store>();
    // The time-out is short so that the test with a late reply finishes quickly.
    ProviderStandIn stand_in{std::chrono::milliseconds(800)};
    Harness m_harness;
};

TEST_F(ModelCommands, OpenAiListIsSortedWithoutDuplicates)
{
    // Of six entries, the number and the one without an id are skipped and the second gpt-b is
    // dropped, leaving three. Capitals sort before small letters, so Zeta comes first.
    const char* reply = R"({"data":[{"id":"gpt-b"},{"id":"gpt-a"},{"id":"gpt-b"},{"id":7},{"id":"Zeta"},{"x":1}]})";
    stand_in.reply(200, reply).reply(200, reply);
    auto listed = call("list_models", "open-ai");
    ASSERT_TRUE(listed.ok) << listed.json;
    EXPECT_EQ(listed.json, R"(["Zeta","gpt-a","gpt-b"])");
    EXPECT_EQ(stand_in.last().target, "/v1/models");
    EXPECT_EQ(stand_in.last().header("Authorization"), std::string("Bearer ") + test::openai_key);
    auto tested = call("test_provider_key", "open-ai");
    // The key check counts the raw entries, so it says 6 where the list shows 3.
    EXPECT_EQ(tested.json, "\"OpenAI key works \u2014 6 models available\"");
}

TEST_F(ModelCommands, GeminiListKeepsGenerateContentModels)
{
    // The models/ prefix is removed as often as it occurs, and generateContent is matched with its
    // exact case, so aqa is left out. The name that is a number is skipped too, yet the key check
    // still counts all four entries.
    const char* reply = R"({"models":[
        {"name":"models/models/gemini-x","supportedGenerationMethods":["generateContent"]},
        {"name":"models/embed","supportedGenerationMethods":["embedContent"]},
        {"name":"models/aqa","supportedGenerationMethods":["GenerateContent"]},
        {"name":5,"supportedGenerationMethods":["generateContent"]}],"nextPageToken":"t"})";
    stand_in.reply(200, reply).reply(200, reply);
    EXPECT_EQ(call("list_models", "gemini").json, R"(["gemini-x"])");
    EXPECT_EQ(stand_in.last().target, "/v1beta/models?pageSize=200");
    EXPECT_EQ(stand_in.last().header("x-goog-api-key"), test::gemini_key);
    EXPECT_EQ(call("test_provider_key", "gemini").json, "\"Gemini key works \u2014 4 models available\"");
    EXPECT_EQ(stand_in.last().target, "/v1beta/models");
}

TEST_F(ModelCommands, RepliesWithoutAListAndFailures)
{
    // A data field that is not a list gives an empty list and a count of zero, not an error.
    stand_in.reply(200, R"({"data":"none"})").reply(200, R"({"data":"none"})");
    EXPECT_EQ(call("list_models", "open-ai").json, "[]");
    EXPECT_EQ(call("test_provider_key", "open-ai").json, "\"OpenAI key works \u2014 0 models available\"");

    // A success status with a body that is not JSON is no proof that the key works.
    stand_in.reply(200, "<html>login</html>").reply(200, "<html>login</html>");
    auto listed = call("list_models", "open-ai");
    EXPECT_FALSE(listed.ok);
    EXPECT_TRUE(listed.error().starts_with("unreadable OpenAI reply: ")) << listed.error();
    // The key check gives a fixed sentence, whereas list_models adds the parser's detail after a
    // colon.
    EXPECT_EQ(call("test_provider_key", "open-ai").error(), "unreadable OpenAI reply");

    // A 429 whose message contains "limit: 0" is reported as a key without entitlement, not as a
    // passing rate limit.
    stand_in.reply(401, R"({"error":{"message":"bad key"}})").reply(429, R"({"error":{"message":"limit: 0"}})");
    EXPECT_EQ(call("list_models", "gemini").error(),
        "Listing models failed (401 Unauthorized) \u2014 check the API key in Settings: bad key");
    EXPECT_TRUE(call("test_provider_key", "gemini")
                    .error()
                    .starts_with("Key check failed (429 Too Many Requests) \u2014 this key is not entitled"));

    // The reply is held for 1500 ms, longer than the fixture's 800 ms time-out, so the request
    // ends as unreachable.
    stand_in.reply_with({200, "{}", std::chrono::milliseconds(1500)});
    EXPECT_EQ(call("test_provider_key", "gemini").error(), "could not reach the Gemini API");

    // The count is taken before the refused calls; finding it unchanged at the end proves that
    // neither a blank key nor an unknown provider name causes a request.
    const auto sent = stand_in.seen().size();
    set_key(settings::AiProvider::gemini, "   ");
    EXPECT_EQ(call("list_models", "gemini").error(), "no key saved for this provider");
    EXPECT_EQ(call("test_provider_key", "gemini").error(), "no key saved for this provider");
    auto refused = call("list_models", "claude");
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error().starts_with("invalid args `provider` for command `list_models`")) << refused.error();
    EXPECT_EQ(stand_in.seen().size(), sent);
}

TEST_F(ModelCommands, DescribePageAnswersTheBookWithTheNewPrompt)
{
    add_book();
    // The extra braces wrap an object in a one-element array, so candidates and parts are lists as
    // in a real reply.
    stand_in.reply(Json{{"candidates", {{{"content", {{"parts", {{{"text", "A white square."}}}}}}}}}});
    auto answer = m_harness.call("describe_page", R"({"id":"book-1","pageId":"p1"})");
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(Json::parse(answer.json)["pages"][0]["prompt"], "A white square.");
    // No reply is queued for this call, because an unknown page has nothing to describe.
    EXPECT_EQ(m_harness.call("describe_page", R"({"id":"book-1","pageId":"p9"})").error(), "page not found");
}

} // namespace
