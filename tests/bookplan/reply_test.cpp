/*
 * Checks how a plan is dug out of a chat reply. `plan_json_candidates` proposes stretches of text
 * in the order to try them, `parse_plan_json` repairs and parses one stretch, `find_plan_json`
 * returns a JSON value found in a reply, and `parse_plan_reply` goes on to a checked `BookPlan`.
 * Much of the weight lies on the error texts, because they tell the user what to copy again or ask
 * the chat for.
 */
#include "bookplan/reply.hpp"

#include "support/errors.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::bookplan;

namespace {

const std::string plan_text = R"({"title": "Ocean Friends", "pages": [{"name": "Crab", "prompt": "a crab on sand"}]})";

// Copies each candidate into a string of its own so the list can be compared with the expected
// one.
std::vector<std::string> candidate_texts(std::string_view text)
{
    std::vector<std::string> out;
    for (std::string_view c : plan_json_candidates(text))
        out.emplace_back(c);
    return out;
}

} // namespace

TEST(PlanCandidates, FencesProseAndOrder)
{
    struct Case {
        std::string reply;
        std::vector<std::string> expected;
    };
    // Fenced blocks come first, the longest leading, and last the span from the first `{` to the
    // last `}` of the whole reply. A span equal to a block already listed is not repeated, which
    // is why the second case expects one entry.
    const std::vector<Case> cases{
        {"Here it is: {\"a\": 1} hope it helps.", {"{\"a\": 1}"}},
        {"Sure:\n```json\n{\"a\": 1}\n```\nDone.", {"{\"a\": 1}"}},
        // The whole reply's span differs from the block's: tried second.
        {"{x}\n```json\n{\"a\": 1}\n```", {"{\"a\": 1}", "{x}\n```json\n{\"a\": 1}"}},
        // A longer second block is tried first.
        {"e.g.\n```\n{\"a\":1}\n```\nplan:\n```json\n{\"title\":\"T\"}\n```",
            {"{\"title\":\"T\"}", "{\"a\":1}", "{\"a\":1}\n```\nplan:\n```json\n{\"title\":\"T\"}"}},
        // Unclosed fence: the block runs to the end.
        {"```json\n{\"a\": 1}", {"{\"a\": 1}"}},
        // Info word and object on one line: only the whole span finds it.
        {"```json {\"a\": 1}\n```", {"{\"a\": 1}"}},
        {"```json{\"a\": 1}```", {"{\"a\": 1}"}},
        {"no braces here", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(candidate_texts(c.reply), c.expected) << c.reply;
}

TEST(PlanJson, RepairsCommonFaults)
{
    struct Case {
        const char* text;
        Json expected;
    };
    // Curly quotes become plain ones where they delimit a string but stay where they are part of
    // its text, and `//` inside a string is no comment. A raw line feed or tab is kept, a carriage
    // return dropped, and of two equal names the last wins. The literals are split after `\x9C`
    // and `\x9D` because a following `a` or `b` would be read as another hex digit.
    const std::vector<Case> cases{
        {"{\"a\": [1, 2,], \"b\": 3,\n}", Json{{"a", {1, 2}}, {"b", 3}}},
        {"{\"a\": 1, // note\n \"u\": \"http://x.y\" /* gone */}", Json{{"a", 1}, {"u", "http://x.y"}}},
        {"{\xE2\x80\x9C"
         "a\xE2\x80\x9D: \xE2\x80\x9C"
         "b\xE2\x80\x9D}",
            Json{{"a", "b"}}},
        {"{\"a\": \"say \xE2\x80\x9Chi\xE2\x80\x9D\"}", Json{{"a", "say \xE2\x80\x9Chi\xE2\x80\x9D"}}},
        {"{\"a\": \"line\none\tx\r\"}", Json{{"a", "line\none\tx"}}},
        {"{\"a\": \"it\\'s\"}", Json{{"a", "it's"}}},
        {"{\"a\": 1, \"a\": 2}", Json{{"a", 2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_plan_json(c.text), c.expected) << c.text;
}

TEST(PlanJson, FaultMessagesNameLineColumnAndExcerpt)
{
    // Columns count from 1: in ` "b" 2}` the space is column 1 and the 2, found where the colon
    // belongs, is column 6. The excerpt starts a little earlier, at the name.
    EXPECT_EQ(test::error_of([] { parse_plan_json("{\"a\": 1,\n \"b\" 2}"); }),
        "the JSON is not valid at line 2, column 6: expected `:` — near: \"\"b\" 2}\"");
    // Cut off: the reader's end-of-input fault gets the stops-early tail.
    EXPECT_EQ(
        test::error_of([] { parse_plan_json("{\"a\": [1, 2}"); }).find("— the JSON stops early"), std::string::npos);
    const std::string cut = test::error_of([] { parse_plan_json("{\"a\": [1,\n{\"b\": 2}"); });
    EXPECT_TRUE(cut.starts_with("the JSON is not valid at line 2, column ")) << cut;
    EXPECT_TRUE(
        cut.ends_with(" — the JSON stops early; copy the whole reply, and if the chat cut it off ask for the rest"))
        << cut;
}

TEST(PlanJson, FindsTheFirstValueOrSaysWhy)
{
    EXPECT_EQ(find_plan_json("Topics:\n```json\n{\"topics\": []}\n```"), (Json{{"topics", Json::array()}}));
    EXPECT_EQ(test::error_of([] { find_plan_json("nothing here"); }), "no JSON object found in the reply");
    EXPECT_EQ(test::error_of([] { find_plan_json("{\"title\": \"cut"); }),
        "the JSON object is not closed — the reply stops early; copy the whole reply, and if the chat cut it off ask "
        "for the rest");
    // Both braces are present but in the wrong order, which counts as no object and not as an
    // unclosed one.
    EXPECT_EQ(test::error_of([] { find_plan_json("} then {"); }), "no JSON object found in the reply");
}

TEST(PlanReply, ReadsThePlanWhereverItStands)
{
    // In the second reply the plan's block is longer than the example's, so it is tried first; the
    // third has no closing fence.
    for (const std::string& reply : {
             "Here is your plan.\n" + plan_text + "\nEnjoy!",
             "Example:\n```json\n{\"name\": \"x\"}\n```\nThe plan:\n```json\n" + plan_text + "\n```\n",
             "```json\n" + plan_text,
         }) {
        const BookPlan plan = parse_plan_reply(reply);
        EXPECT_EQ(plan.title, "Ocean Friends") << reply;
        EXPECT_EQ(plan.pages.at(0).name, "Crab");
    }
}

// When several candidates fail, a plan-like object that breaks the shape check is reported ahead
// of text that is not JSON at all.
TEST(PlanReply, ReportsTheFailureThatMatters)
{
    // Prose line before: the fault is still on line 1 of the object.
    EXPECT_TRUE(test::error_of([] {
        parse_plan_reply("Plan below\n{\"title\" \"x\"}");
    }).starts_with("the JSON is not valid at line 1, column "));
    // First candidate not JSON, second a plan-like object failing the shape check.
    EXPECT_EQ(test::error_of([] { parse_plan_reply("```\n{nope}\n```\n```\n{\"title\": \"T\", \"pages\": []}\n```"); }),
        "Invalid book plan:\n- pages: expected at least one entry\nKeep unrelated content unchanged and return the "
        "complete corrected plan.");
    // A brace in the prose before the plan spoils the only candidate.
    EXPECT_TRUE(test::error_of([] {
        parse_plan_reply("Use {braces} like this: " + plan_text);
    }).starts_with("the JSON is not valid at line 1"));
    EXPECT_EQ(test::error_of([] { parse_plan_reply("no plan"); }), "no JSON object found in the reply");
    // Cut off inside the plan: line-and-column with the stops-early tail.
    const std::string cut = test::error_of([] {
        // The last `}` closes the second page, so the span ends there with the list and the plan
        // still open. That makes it a candidate with an end-of-input fault, unlike a reply that
        // has no `}` at all.
        parse_plan_reply("{\"title\": \"T\", \"pages\": [{\"prompt\": \"a\"}, {\"prompt\": \"b\"}, {\"name\": \"c");
    });
    EXPECT_TRUE(cut.ends_with("ask for the rest")) << cut;
    EXPECT_TRUE(cut.starts_with("the JSON is not valid at line 1, column ")) << cut;
}
