/*
 * Checks how suggested book subjects are read from a JSON reply, and the wording of the request
 * that asks for them. The two readers differ in the wrapping they take: parse_topics_reply wants
 * the array of ideas itself, while read_topics_answer also finds it under a "topics" key or inside
 * one more array.
 */
#include "json/json_parse.hpp"
#include "planning/topics.hpp"

#include "support/errors.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::planning;

TEST(TopicsReply, ReadsIdeasInEitherForm)
{
    // An idea is an object or an array of one or two strings. Without a reason the second field
    // stays empty, and an unknown key such as "extra" is ignored.
    EXPECT_EQ(parse_topics_reply(parse_json_value(R"([{"topic": "Owls", "why": "Bird fans", "extra": 1},
        ["Cats", "Pets"], ["Dogs"], {"topic": "Bees"}])")),
        (std::vector<TopicIdea>{{"Owls", "Bird fans"}, {"Cats", "Pets"}, {"Dogs", ""}, {"Bees", ""}}));
    EXPECT_TRUE(parse_topics_reply(Json::array()).empty());
    for (const char* bad : {R"([{"topic": null}])", R"(["plain"])", R"([["a", "b", "c"]])", R"({"topic": "x"})"})
        EXPECT_NE(test::error_of([&] { parse_topics_reply(parse_json_value(bad)); }), "(no error)") << bad;
}

TEST(TopicsReply, AnswerShapes)
{
    EXPECT_EQ(read_topics_answer(parse_json_value(R"({"topics": [["A", "B"]], "note": 1})")),
        (std::vector<TopicIdea>{{"A", "B"}}));
    // An object without a "topics" key means no ideas, but a "topics" value that is not an array
    // is an error, as the list below shows.
    EXPECT_TRUE(read_topics_answer(parse_json_value(R"({"other": 1})")).empty());
    EXPECT_EQ(read_topics_answer(parse_json_value(R"([[{"topic": "A"}]])")), (std::vector<TopicIdea>{{"A", ""}}));
    EXPECT_TRUE(read_topics_answer(Json::array()).empty());
    for (const char* bad : {R"([[], []])", R"("topics")", R"({"topics": {"topic": "A"}})"})
        EXPECT_EQ(test::error_of([&] { read_topics_answer(parse_json_value(bad)); }), "that is not the expected JSON")
            << bad;
}

TEST(TopicsPrompt, CountAndNiche)
{
    // The count is held between 1 and 20: 0 becomes 1 here, and 50 becomes 20 below, where a blank
    // niche gets stock wording.
    EXPECT_EQ(topics_prompt("  cozy cats ", 0),
        "Suggest 1 distinct subjects for a printed colouring book in the niche: cozy cats.\n\n"
        "Favour subjects with a clear visual identity, enough variety to fill 20-40 pages, and genuine buyer\n"
        "appeal. Avoid anything that would need recognisable brands, characters or real people.\n\n"
        "Reply with ONLY this JSON, no prose and no code fence:\n\n"
        "{ \"topics\": [ { \"topic\": \"short subject\", \"why\": \"one sentence on who buys it and why\" } ] }");
    EXPECT_TRUE(topics_prompt("   ", 50).starts_with(
        "Suggest 20 distinct subjects for a printed colouring book in any niche that sells well as a printed "
        "colouring book.\n"));
}
