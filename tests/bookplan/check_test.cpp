/*
 * Tests the check that a book plan, given as JSON, passes before it is used, and the schema
 * helpers that go with it. Most tests start from a small valid plan, put one change into it and
 * compare the complete error text, so a change of wording in the checker needs the same change
 * here. Serious faults end in an error that tells the sender how to repair the plan. Milder ones,
 * such as an unknown word for a cover setting, let the plan through and are listed in its
 * warnings.
 */
#include "json/json_parse.hpp"
#include "bookplan/check.hpp"

#include "support/errors.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::bookplan;

namespace {

// These three texts are shared endings of the expected messages: the hint for a wrong overall
// shape, the example for wrong dimensions and the closing line after a list of field errors.
const std::string hint = "ask for the Folvyn plan JSON exactly as the skill's JSON contract shows it";
const std::string example =
    "\"setup\": { \"trim\": { \"width\": 8.5, \"height\": 11 }, \"paper\": \"<keep your paper>\", \"artMode\": \"<keep "
    "your art mode>\", \"blankPageBetween\": <keep your value> } (keep your other setup values unchanged)";
const std::string closing = "\nKeep unrelated content unchanged and return the complete corrected plan.";

// A valid plan with the given members added (or replaced) at the top level.
Json crab_plan_with(const Json& members)
{
    // The base plan has just a title and one page. A member of the same name replaces the whole
    // value and is not merged, so a test that gives pages loses the Crab page.
    Json plan = {{"title", "Ocean Friends"}, {"pages", {{{"name", "Crab"}, {"prompt", "a crab"}}}}};
    for (auto it = members.begin(); it != members.end(); ++it)
        plan[it.key()] = it.value();
    return plan;
}

// Returns the message of the error thrown by the check, which is what the tests compare.
std::string check_error(Json plan)
{
    return test::error_of([&] { plan_shape_check(std::move(plan)); });
}

// The entries without a prompt come first and have only a name. With 24 and 2, entries 0 and 1
// lack a prompt and the other 22 have one.
Json pages(std::size_t count, std::size_t without_prompt)
{
    Json list = Json::array();
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(i < without_prompt ? Json{{"name", "p"}} : Json{{"prompt", "x"}});
    return list;
}

} // namespace

TEST(PlanShapeCheck, ShapeFailuresWithRepairHints)
{
    // The whole message is compared, not a part of it, so order, punctuation and endings count
    // too.
    struct Case {
        Json plan;
        std::string error;
    };
    // Message text counts pages from 1, so the second entry is "page 2", while field paths count
    // from 0, as in textStyles[0]. A title or prompt of blanks counts as missing, but a prompt of
    // the wrong type does not: with " " and 7 the message says 1 of 2. An integer field refuses
    // 2.0 although its value is whole. The last case fails because lettering and coverLettering
    // name the same field, so giving both is a duplicate.
    const std::vector<Case> cases{
        {Json::array({1}), "the plan is not a JSON object — " + hint},
        {crab_plan_with({{"pages", {{{"prompt", "a"}}, "b"}}}), "page 2 is not a JSON object — " + hint},
        {crab_plan_with({{"setup", {{"width", 8.5}, {"height", 11}}}}),
            "Invalid setup dimensions: width and height belong inside setup.trim, not directly inside setup. Example "
            "(use your requested dimensions): " +
                example},
        {crab_plan_with({{"setup", {{"trim", {{"widthIn", 8.5}, {"heightIn", 11}}}}}}),
            "Invalid setup.trim: use setup.trim.width and setup.trim.height, not widthIn or heightIn. Keep the trim "
            "object nested inside setup. Example (use your requested dimensions): " +
                example},
        {crab_plan_with({{"setup", {{"trim", "8.5x11"}}}}),
            "Invalid setup.trim.width: expected a positive number in inches. Example (use your requested "
            "dimensions): " +
                example},
        {crab_plan_with({{"setup", {{"trim", {{"width", 8.5}}}}}}),
            "Invalid setup.trim.height: expected a positive number in inches. Example (use your requested "
            "dimensions): " +
                example},
        {crab_plan_with({{"setup", {{"trim", {{"width", -1}, {"height", 11}}}}}}),
            "Invalid setup.trim.width: expected a positive number in inches. Example (use your requested "
            "dimensions): " +
                example},
        {crab_plan_with({{"pages", pages(24, 2)}}),
            "2 of 24 pages have no \"prompt\" — each page needs a full drawing brief in pages[i].prompt; use the "
            "skill's JSON contract"},
        {crab_plan_with({{"title", "   "}}),
            "the plan has no \"title\" at the top level — use the skill's JSON contract"},
        {crab_plan_with({{"title", 5}}), "Invalid book plan:\n- title: expected string, got number" + closing},
        {crab_plan_with({{"setup", {{"paper", "glossy"}}}}),
            "Invalid book plan:\n- setup.paper: expected one of white, cream, standard-color, premium-color; got "
            "\"glossy\"" +
                closing},
        {crab_plan_with({{"cover", {{"samples", {{"rows", 300}}}}}}),
            "Invalid book plan:\n- cover.samples.rows: expected a number at most 255" + closing},
        {crab_plan_with({{"cover", {{"samples", {{"rows", 2.0}}}}}}),
            "Invalid book plan:\n- cover.samples.rows: expected integer, got number" + closing},
        {crab_plan_with({{"textStyles", {{{"weight", -1}}}}}),
            "Invalid book plan:\n- textStyles[0].weight: expected a number at least 0" + closing},
        {crab_plan_with({{"author", {{"id", "a1"}, {"nick", "x"}}}}),
            "Invalid book plan:\n- author.nick: unknown field" + closing},
        {crab_plan_with({{"coverTexts", {{{"weight", true}}}}}),
            "Invalid book plan:\n- coverTexts[0].weight: expected number, got boolean" + closing},
        {crab_plan_with({{"pages", {{{"prompt", " "}}, {{"prompt", 7}}}}}),
            "1 of 2 pages have no \"prompt\" — each page needs a full drawing brief in pages[i].prompt; use the "
            "skill's JSON contract"},
        {crab_plan_with({{"pages", Json::array()}}),
            "Invalid book plan:\n- pages: expected at least one entry" + closing},
        {crab_plan_with({{"cover", {{"lettering", "x"}, {"coverLettering", "y"}}}}),
            "a field in the plan has the wrong type (duplicate field `lettering`) — check it against the skill's "
            "JSON contract and send the whole plan again"},
    };
    // The plan is printed on failure because the cases have no names of their own.
    for (const Case& c : cases)
        EXPECT_EQ(check_error(c.plan), c.error) << c.plan.dump();
}

TEST(PlanShapeCheck, ErrorsStopAtTheCapInKeyOrder)
{
    Json styles = Json::array();
    // The word "middle" is an error in textStyles, where just left, center and right are allowed,
    // but the next test's messages show it as an accepted word for align in coverTexts.
    for (int i = 0; i < 30; ++i)
        styles.push_back({{"align", "middle"}});
    const std::string error = check_error(crab_plan_with({{"textStyles", styles}}));
    std::string expected = "Invalid book plan:";
    // Thirty entries are wrong but the list ends after index 11, with no line about the other 18.
    // Entries go by number, so 10 follows 9 and not 1.
    for (int i = 0; i < 12; ++i)
        expected +=
            "\n- textStyles[" + std::to_string(i) + "].align: expected one of left, center, right; got \"middle\"";
    EXPECT_EQ(error, expected + closing);
}

TEST(PlanShapeCheck, LenientWordsAndUnknownKeysBecomeWarnings)
{
    // The first cover text is loosely written, with blanks around a word, an underscore and
    // capitals, and must give no warning. A null trim is taken as not given, so it does not lead
    // to the error about dimensions.
    const BookPlan plan = plan_shape_check(crab_plan_with({
        {"coverTexts",
            {{{"align", " Centre "}, {"anchor", "bottom_left"}, {"shape", "ROUNDED TAG"}}, {{"align", "justify"}}}},
        {"coverLettering", {{"position", "sideways"}}},
        {"mood", "happy"},
        {"setup", {{"trim", nullptr}}},
    }));
    // Warnings come in key order: coverLettering is reported before coverTexts, although the plan
    // above names them the other way round. Each one gives the full path, so the second cover text
    // appears as coverTexts[1].
    EXPECT_EQ(plan.warnings,
        (std::vector<std::string>{
            "coverLettering.position: expected one of top, middle, center, centre, bottom; got \"sideways\". The app "
            "will use its default.",
            "coverTexts[1].align: expected one of left, center, centre, middle, right; got \"justify\". The app will "
            "use its default.",
            "mood: unknown key; the app ignores it. Check the plan contract if you intended this setting.",
        }));
    // The rest of the plan must survive when a setting is only warned about.
    EXPECT_EQ(plan.title, "Ocean Friends");
}

TEST(PlanSchema, AdmitsKindsThroughRefsAndAnyOf)
{
    const Json& schema = book_plan_schema();
    // Both calls must return the same object, so a reference into the schema stays usable and the
    // schema is not built again for each caller.
    EXPECT_EQ(&schema, &book_plan_schema());
    const Json& cover = schema["$defs"]["cover"]["properties"];
    // The field may be left null or hold an object, so the answer has to come from all its
    // alternatives and not from the first one alone.
    EXPECT_TRUE(schema_admits_kind(cover["samples"], JsonKind::null));
    EXPECT_TRUE(schema_admits_kind(cover["samples"], JsonKind::object));
    EXPECT_FALSE(schema_admits_kind(cover["samples"], JsonKind::string));
    EXPECT_TRUE(schema_admits_kind(cover["lettering"], JsonKind::string));
    // A reference to a definition that cannot be found admits nothing and does not throw.
    EXPECT_FALSE(schema_admits_kind(Json{{"$ref", "#/$defs/none"}}, JsonKind::object));
    // The kinds do not set integers apart, so a schema for integers has to admit the number kind.
    EXPECT_TRUE(schema_admits_kind(Json{{"type", "integer"}}, JsonKind::number));
    // The root sign is dropped from paths, which is why messages say "title" and not "$.title".
    EXPECT_EQ(schema_child_path("$", "title"), "title");
    EXPECT_EQ(schema_child_path("setup", "trim"), "setup.trim");
}
