#include "ai/provider_standin.hpp"
#include "base/error.hpp"
#include "cindral/relay_standin.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"
#include "textgen/generate.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using namespace folvyn;
using folvyn::test::error_of;
using folvyn::test::ProviderStandIn;

namespace {

// A fake Claude Code on a PATH of its own, answering "cli: " and its prompt.
class FakeClaude {
public:
    FakeClaude()
    {
        std::filesystem::create_directories(m_dir / "bin");
        std::ofstream(m_dir / "bin" / "claude") << "#!/bin/sh\nprintf 'cli: '\ncat\n";
        ::chmod((m_dir / "bin" / "claude").c_str(), 0755);
        m_old_path = std::getenv("PATH");
        m_old_home = std::getenv("HOME");
        ::setenv("PATH", ((m_dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
        ::setenv("HOME", m_dir.path().c_str(), 1);
    }
    ~FakeClaude()
    {
        ::setenv("PATH", m_old_path.c_str(), 1);
        ::setenv("HOME", m_old_home.c_str(), 1);
    }

private:
    test::TempDir m_dir;
    std::string m_old_path;
    std::string m_old_home;
};

} // namespace

TEST(GenerateText, ClaudeCodeSource)
{
    FakeClaude claude;
    settings::AppSettings s = settings::default_settings();
    s.text_source = settings::TextSource::claude_code;
    ai::TextReply reply = textgen::generate_text(s, "write a title");
    EXPECT_EQ(reply.text, "cli: write a title");
    EXPECT_EQ(reply.usage, settings::Usage{});
    // Without pictures the command line answers; with pictures the vision provider does.
    EXPECT_EQ(textgen::generate_text_with_pictures(s, "plain", {}).text, "cli: plain");
    s.claude_path = "/nowhere/claude";
    EXPECT_EQ(error_of([&] { textgen::generate_text(s, "p"); }),
        "no Claude Code CLI at /nowhere/claude \u2014 clear the path in Settings to search for it");
}

TEST(GenerateText, ProviderRouting)
{
    ProviderStandIn api;
    settings::AppSettings s = test::keyed_settings(settings::AiProvider::open_ai);
    s.text_provider.reset();
    s.openai_text_model = "gpt-test";
    s.gemini_text_model = "gem-test";
    api.reply(Json{{"choices", {{{"message", {{"content", "  an answer \n"}}}}}}, {"usage", {{"prompt_tokens", 5}}}});
    ai::TextReply reply = textgen::generate_text(s, "p");
    EXPECT_EQ(reply.text, "an answer");
    EXPECT_EQ(reply.usage.input_tokens, 5u);
    EXPECT_EQ(api.last().target, "/v1/chat/completions");
    EXPECT_EQ(api.last().header("Authorization"), "Bearer sk-openai-test-key-0123456789");
    EXPECT_EQ(api.last().json(),
        Json({{"model", "gpt-test"}, {"messages", Json::array({{{"role", "user"}, {"content", "p"}}})}}));

    s.text_provider = settings::AiProvider::gemini;
    api.reply(Json{{"candidates",
        {{{"content",
            {{"parts", {{{"text", "one "}}, {{"inline_data", {{"data", "AA=="}}}}, {{"text", "two\n"}}}}}}}}}});
    EXPECT_EQ(textgen::generate_text(s, "p").text, "one two");
    EXPECT_EQ(api.last().target, "/v1beta/models/gem-test:generateContent");
    EXPECT_EQ(api.last().json(), Json({{"contents", Json::array({{{"parts", Json::array({{{"text", "p"}}})}}})}}));

    api.reply(Json::object()); // no candidates: an empty answer, not an error
    EXPECT_EQ(textgen::generate_text(s, "p").text, "");

    const std::size_t sent = api.seen().size();
    s.gemini_key = "   ";
    EXPECT_EQ(error_of([&] { textgen::generate_text(s, "p"); }),
        "no API key for the selected provider \u2014 add one in Settings");
    EXPECT_EQ(api.seen().size(), sent);
}

TEST(GenerateTextWithPictures, RoutesBySource)
{
    ProviderStandIn api;
    settings::AppSettings s = test::keyed_settings(settings::AiProvider::open_ai);
    s.text_source = settings::TextSource::claude_code;
    const std::vector<ai::ImageAttachment> pictures{{{1, 2, 3}, "image/png"}};
    api.reply(Json{{"choices", {{{"message", {{"content", "seen"}}}}}}});
    EXPECT_EQ(textgen::generate_text_with_pictures(s, "look", pictures).text, "seen");
    EXPECT_EQ(api.last().json()["messages"][0]["content"][0]["image_url"]["url"], "data:image/png;base64,AQID");

    test::RelayStandIn relay;
    relay.waits({{200, R"({"id":"j","status":"done","result":{"text":"relayed"}})"}});
    relay.start();
    s.text_source = settings::TextSource::cindral;
    s.cindral_url = relay.url();
    EXPECT_EQ(textgen::generate_text_with_pictures(s, "look", pictures).text, "relayed");
    EXPECT_EQ(Json::parse(relay.submitted().at(0))["images"][0]["name"], "reference-1.png");
    // generate_text never hands pictures to the relay.
    EXPECT_EQ(textgen::generate_text(s, "plain").text, "relayed");
    EXPECT_EQ(Json::parse(relay.submitted().at(1))["images"], Json::array());
}
