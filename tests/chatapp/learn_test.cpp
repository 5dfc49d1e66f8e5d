// Reading the text model's proposal of selectors for a changed chat page,
// and the question it is asked. Learning on a live page is tested through
// chat_ask in the commands' tests.

#include "chatapp/learn.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

namespace folvyn::chatapp {
namespace {

using Texts = std::vector<std::string>;
using test::error_of;

TEST(SelectorLearning, ProposalsAreReadAndCleaned)
{
    // Prose around the object; keys it does not know are skipped.
    Selectors read = read_selector_proposal(
        "Here you go:\n{\"composer\": [\" #box \"], \"send\": [\"#go\"], \"colour\": \"red\"}\nGood luck.");
    EXPECT_EQ(read.composer, Texts{"#box"});
    EXPECT_EQ(read.send, Texts{"#go"});
    EXPECT_TRUE(read.stop.empty());
    EXPECT_EQ(read.min_image, 0u); // learning never changes the smallest picture size
    EXPECT_TRUE(read.dismiss.empty());

    // Only an object is looked for: a bare array of lists is no answer.
    EXPECT_EQ(error_of([] { read_selector_proposal("[[\"#c\"], [], [], [\"img.r\"], [], [\"/logo\"]]"); }),
        "the model did not return JSON: [[\"#c\"], [], [], [\"img.r\"], [], [\"/logo\"]]");

    // Eight usable composer selectors: the first six are kept, each once.
    read = read_selector_proposal(
        R"({"composer": ["#a1", "", "#a2", " #a1", "#a3", "#a4", "#a2", "#a5", "#a6", "#a7", "#a8"]})");
    EXPECT_EQ(read.composer, (Texts{"#a1", "#a2", "#a3", "#a4", "#a5", "#a6"}));

    // Exclude entries are pieces of a lower-case picture address: a CSS
    // selector with a space or a capital could never match one.
    read = read_selector_proposal(R"({"composer": ["#c"], "reply": ["main", "main"],
        "exclude": ["/avatar", " logo-icon ", "img[alt*=Logo]", "img.logo img", "/avatar", "s=64&fit=crop"]})");
    EXPECT_EQ(read.reply, Texts{"main"});
    EXPECT_EQ(read.exclude, (Texts{"/avatar", "logo-icon", "s=64&fit=crop"}));
}

TEST(SelectorLearning, RefusedProposals)
{
    const std::string long_reply = "Sorry, " + std::string(300, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {long_reply, "the model did not return JSON: Sorry, " + std::string(193, 'x')},
        {"} nothing {", "the model did not return JSON: } nothing {"},
        {"no braces at all", "the model did not return JSON: no braces at all"},
        {R"({"composer": ["", ")" + std::string(250, 'a') + R"(", "div</x"], "send": ["#s"]})",
            "the model found nowhere to type on this page"},
        {R"({"composer": []})", "the model found nowhere to type on this page"},
        {R"({"composer": "#box"})", "unreadable reply: {\"composer\": \"#box\"}"},
    };
    for (const auto& [reply, start] : cases)
        EXPECT_EQ(error_of([&] { read_selector_proposal(reply); }).rfind(start, 0), 0u)
            << error_of([&] { read_selector_proposal(reply); });
    // A key given twice makes the answer unreadable, its cause naming the key.
    const std::string twice = error_of([] { read_selector_proposal(R"({"composer": ["#a"], "composer": ["#b"]})"); });
    EXPECT_EQ(twice.rfind("unreadable reply: {\"composer\": [\"#a\"], \"composer\": [\"#b\"]}: ", 0), 0u) << twice;
    EXPECT_NE(twice.find("composer"), twice.rfind("composer")) << twice;
}

TEST(SelectorLearning, TheQuestionNamesTheKeysTheRulesAndTheInventory)
{
    const std::string prompt = selector_learning_prompt("ChatGPT", "{\"url\":\"https://x.test/\"}");
    EXPECT_TRUE(prompt.starts_with("You are working out how to drive the chat web app at ChatGPT programmatically"));
    EXPECT_NE(prompt.find("most stable first:\ncomposer  where the user's message is typed"), std::string::npos);
    EXPECT_NE(prompt.find("\nsend      the control that submits the message\nstop      "), std::string::npos);
    EXPECT_NE(prompt.find("static site artwork)\n\nRules:\n- Prefer a stable id"), std::string::npos);
    EXPECT_NE(prompt.find("guessing.\n\nPAGE INVENTORY:\n{\"url\":\"https://x.test/\"}"), std::string::npos);
    EXPECT_TRUE(prompt.ends_with("}"));
}

} // namespace
} // namespace folvyn::chatapp
