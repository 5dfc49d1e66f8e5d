// The model's closing answer: the code fence it may add, and the strict
// reading of the ideas.
#include "research_agent/answer.hpp"

#include "support/errors.hpp"

#include <gtest/gtest.h>

namespace folvyn::research_agent {
namespace {

// Checks how a model's closing text becomes an IdeaReply. The text first goes through
// strip_code_fence, which trims it and removes an opening fence, and parse_idea_reply then reads
// the rest as JSON, throwing when it does not fit. Both tests build on the same small reply, so
// changing it moves their expected values too.
const std::string object = R"({"ideas":[{"topic":"t","title":"T"}],"notes":"n"})";

TEST(IdeaAnswer, CodeFenceIsCutOnlyAtTheVeryStart)
{
    struct Case {
        std::string text;
        std::string stripped;
    };
    // When a space rather than a line break follows json, the word stays in front of the object,
    // and the next test shows the parser refusing such text.
    for (const Case& c : std::initializer_list<Case>{
             {"```json\n" + object + "\n```", object},
             {"```\n" + object, object},
             {"\u00A0 ```json\n" + object + "\n```\u2003\n", object},
             {"```json " + object + "```", "json " + object},
             {"Here you go:\n```json\n" + object + "\n```", "Here you go:\n```json\n" + object + "\n```"},
             {"``", "``"},
             {"```", ""},
             {"  " + object + "  ", object},
         }) {
        EXPECT_EQ(strip_code_fence(c.text), c.stripped) << c.text;
    }
}

TEST(IdeaAnswer, ReadsIdeasStrictly)
{
    const IdeaReply read = parse_idea_reply(strip_code_fence("```json\n" + object + "\n```"));
    ASSERT_EQ(read.ideas.size(), 1u);
    EXPECT_EQ(read.ideas[0].title, "T");
    EXPECT_EQ(read.ideas[0].design_count, 0u);
    EXPECT_EQ(read.ideas[0].risk, "");
    EXPECT_EQ(read.notes, "n");
    EXPECT_EQ(parse_idea_reply("{}"), IdeaReply{});
    EXPECT_EQ(parse_idea_reply(" [] "), IdeaReply{});
    // The unknown summary key is skipped despite its nested value, and 4294967295 is the largest
    // 32-bit unsigned number.
    EXPECT_EQ(parse_idea_reply(R"({"summary":{"x":[1]},"ideas":[{"designCount":4294967295}]})").ideas[0].design_count,
        4294967295u);
    // Arrays are read by position: the outer one gives ideas then notes, the inner one topic then
    // title, so b becomes the title.
    EXPECT_EQ(parse_idea_reply(R"([[["a","b"]],"n"])").ideas[0].title, "b");

    for (const std::string& text : std::initializer_list<std::string>{"", "  ", R"({"ideas":[{"designCount":30.0}]})", R"({"ideas":[{"designCount":"30"}]})",
             R"({"ideas":[{"designCount":-1}]})", R"({"ideas":[{"designCount":null}]})", R"({"notes":null})",
             R"({"ideas":{}})", R"([[],"n",1])", R"({"notes":"a","notes":"b"})", "{}\nThat is all.", "\"ideas\"",
             "json " + object}) {
        EXPECT_NE(test::error_of([&] { parse_idea_reply(text); }), "(no error)") << text;
    }
    EXPECT_NE(test::error_of([&] { parse_idea_reply(R"({"notes":"a","notes":"b"})"); }).find("duplicate field `notes`"),
        std::string::npos);
    EXPECT_NE(test::error_of([&] { parse_idea_reply("5"); }).find("struct IdeaReply"), std::string::npos);
}

} // namespace
} // namespace folvyn::research_agent
