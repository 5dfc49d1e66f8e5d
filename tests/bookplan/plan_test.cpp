/*
 * Checks how JSON text becomes a `BookPlan`, and that the carried schema text equals the schema
 * file in the source tree. Each reader test sends a literal through `read`, which parses the text
 * and then deserializes the value, so an error from either step reaches the test. The cases cover
 * defaults, second spellings of a name, null against absent, and input that must be refused.
 */
#include "json/json_parse.hpp"
#include "base/files.hpp"
#include "bookplan/plan.hpp"

#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <variant>

using namespace folvyn;
using namespace folvyn::bookplan;

namespace {

BookPlan read(std::string_view text) { return deserialize_book_plan(parse_json_value(text)); }

} // namespace

TEST(PlanSchemaText, IsTheCarriedFileByteForByteWithCrLf)
{
    const std::string_view text = book_plan_schema_text();
    // An edited schema or converted line ends change the byte count, so this number has to move
    // together with the asset.
    EXPECT_EQ(text.size(), 19744u);
    EXPECT_EQ(text, read_file_text(std::string(FOLVYN_SOURCE_DIR) + "/assets/planning/book-plan.schema.json"));
    std::size_t feeds = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++feeds;
            // `i > 0` is tested first so that a line feed as the very first byte does not read
            // before the text.
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at byte " << i;
        }
    }
    // A text without line feeds would pass the loop unchecked; this lower bound rules that out.
    EXPECT_GT(feeds, 100u);
    const Json schema = parse_json_value(text);
    EXPECT_EQ(schema["title"], "Folvyn book plan");
    EXPECT_TRUE(schema["$id"].get<std::string>().ends_with("/book-plan.schema.json"));
}

TEST(BookPlanReader, MinimalPlanTakesEveryDefault)
{
    // `extra` stands for a name the plan does not know: reading must neither fail on it nor add to
    // `warnings`.
    const BookPlan plan = read(R"({"title": "Bugs", "pages": [{"prompt": "a beetle"}], "extra": {"x": 1}})");
    EXPECT_EQ(plan.title, "Bugs");
    ASSERT_EQ(plan.pages.size(), 1u);
    EXPECT_EQ(plan.pages[0], (PlannedPage{.prompt = "a beetle"}));
    EXPECT_EQ(plan.setup, PlanSetup{});
    EXPECT_EQ(plan.cover, PlannedCover{});
    EXPECT_EQ(plan.listing, model::Listing{});
    EXPECT_FALSE(plan.author);
    EXPECT_FALSE(plan.cover_lettering);
    EXPECT_TRUE(plan.warnings.empty());
}

TEST(BookPlanReader, AuthorForms)
{
    EXPECT_FALSE(read(R"({"author": null})").author);
    EXPECT_EQ(std::get<store::LegacyAuthor>(*read(R"({"author": "Ann"})").author).name, "Ann");
    EXPECT_EQ(std::get<store::NamedAuthor>(*read(R"({"author": {"name": "Bo"}})").author).name, "Bo");
    EXPECT_EQ(std::get<store::ExistingAuthor>(*read(R"({"author": {"id": "a1"}})").author).id, "a1");
    // An object with both `id` and `name` fits no form, just like a number or an empty object, so
    // the three share one message.
    for (const char* bad : {R"({"author": {"id": "a", "name": "b"}})", R"({"author": 5})", R"({"author": {}})"})
        EXPECT_EQ(test::error_of([&] { read(bad); }), "data did not match any variant of untagged enum Choice") << bad;
}

TEST(BookPlanReader, SetupCoverAndSamples)
{
    const BookPlan plan = read(R"({
        "setup": {"trim": null, "paper": "cream"},
        "cover": {"coverTexts": [{"text": "Hi"}], "samples": {"positions": [4, 7], "rows": 2}},
        "coverTexts": [], "coverLettering": "drawn"})");
    EXPECT_FALSE(plan.setup.trim);
    EXPECT_EQ(plan.setup.paper, model::Paper::cream);
    ASSERT_TRUE(plan.cover.texts);
    EXPECT_EQ((*plan.cover.texts)[0]["text"], "Hi");
    // Lettering given at the top level stays in `plan.cover_lettering` and is not carried into the
    // cover.
    EXPECT_FALSE(plan.cover.lettering);
    EXPECT_EQ(plan.cover.samples->pages, (std::vector<std::uint32_t>{4, 7}));
    EXPECT_EQ(plan.cover.samples->rows, 2);
    // An empty list is kept as a value, distinct from an absent one.
    EXPECT_EQ(*plan.cover_texts, Json::array());
    EXPECT_EQ(*plan.cover_lettering, "drawn");
    EXPECT_FALSE(read(R"({"cover": {"samples": null}})").cover.samples);
    EXPECT_EQ(read(R"({"setup": {}})").setup, PlanSetup{});
}

TEST(BookPlanReader, RefusesWrongKindsAndDoubledNames)
{
    // An empty `error` still demands a refusal but leaves its wording open.
    struct Case {
        const char* plan;
        const char* error;
    };
    // Two spellings of one field count as a duplicate. `rows` takes no fraction, not even 2.0, and
    // 4294967296 is one more than a `uint32_t` page can hold.
    for (const Case& c : std::initializer_list<Case>{
             {R"({"cover": {"lettering": "a", "coverLettering": "b"}})", "duplicate field `lettering`"},
             {R"({"cover": {"texts": [], "coverTexts": []}})", "duplicate field `texts`"},
             {R"({"cover": {"samples": {"pages": [1], "pageNumbers": [2]}}})", "duplicate field `pages`"},
             {R"({"setup": null})", ""},
             {R"({"setup": {"trim": {"width": 8}}})", "missing field `height`"},
             {R"({"cover": {"samples": {"rows": 2.5}}})", ""},
             {R"({"cover": {"samples": {"rows": 2.0}}})", ""},
             {R"({"cover": {"samples": {"rows": 300}}})", ""},
             {R"({"cover": {"samples": {"pages": [4294967296]}}})", ""},
             {R"({"title": 5})", ""},
         }) {
        const std::string error = test::error_of([&] { read(c.plan); });
        EXPECT_NE(error, "(no error)") << c.plan;
        if (*c.error) {
            EXPECT_EQ(error, c.error) << c.plan;
        }
    }
}
